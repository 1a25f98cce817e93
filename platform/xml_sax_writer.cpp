/*
 * Turns document events into escaped markup, gathered in one UTF-16 string. A start tag is left
 * without its '>' until a later event shows whether the element has content, and start_tag_open_
 * carries that between calls. Nesting is not checked, so the caller must send balanced events. The
 * attribute list packs its fields into a single string and hands out views of it, which
 * startElement reads through the SaxAttributes interface.
 */
#include "platform/xml_sax_writer.h"

#include <algorithm>

namespace platform {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

enum class Context { kText, kAttribute };

// What stands in the output for `c`: null when it is written as it is, an
// empty string when it is left out, otherwise its replacement.
const char16_t* Replacement(char16_t c, Context context) {
  switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    // XML forbids a literal "]]>" in text, so '>' is escaped there wherever it occurs.
    case u'>': return context == Context::kText ? u"&gt;" : nullptr;
    case u'"': return context == Context::kAttribute ? u"&quot;" : nullptr;
    // A parser turns literal white space in an attribute value into spaces; a character reference
    // keeps it.
    case u'\t': return context == Context::kAttribute ? u"&#9;" : nullptr;
    case u'\n': return context == Context::kAttribute ? u"&#10;" : nullptr;
    case u'\r': return u"&#13;";  // a parser would turn a bare CR into LF
    case 0xFFFE:
    case 0xFFFF: return u"";
    default: return c < 0x20 ? u"" : nullptr;
  }
}

// Copies whole runs between replacements. For "a&b", the run "a" and the replacement are appended
// at i = 1, run becomes 2, and the last line appends "b".
void AppendEscaped(std::u16string_view text, Context context, std::u16string* out) {
  const std::size_t n = text.size();
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    const char16_t* replacement;
    // Both halves of a valid pair stay in the run; a half met alone would be replaced below.
    if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      ++i;
      continue;
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      replacement = u"\uFFFD";
    } else if (c >= 0x3F && c < 0xD800) {
      // The range starts just above '>' (0x3E) and ends below the surrogates; units from 0xE000 up
      // still need the switch, for U+FFFE and U+FFFF.
      continue;  // the common case: nothing to escape
    } else {
      replacement = Replacement(c, context);
      if (replacement == nullptr) continue;
    }
    out->append(text.substr(run, i - run));
    out->append(replacement);
    run = i + 1;
  }
  out->append(text.substr(run));
}

}  // namespace

void SaxAttributeList::clear() {
  text_.clear();
  entries_.clear();
}

void SaxAttributeList::addAttribute(std::u16string_view uri, std::u16string_view local_name,
                                    std::u16string_view qname, std::u16string_view, std::u16string_view value) {
  const std::u16string_view fields[kFields] = {uri, local_name, qname, value};
  std::size_t added = 0;
  for (std::u16string_view field : fields) added += field.size();
  // Room for the entry is secured before anything changes, so a failed allocation leaves the
  // list's contents as they were.
  entries_.reserve(entries_.size() + 1);

  // The fields may be views of text_ itself: when it has to grow, the new
  // storage is filled while the old one is still there.
  auto append_all = [&](std::u16string* text) {
    Entry entry;
    for (int f = 0; f < kFields; ++f) {
      // Positions, not views, because text_ may move later. After 10 units of text, a URI of 3
      // starts at 10 and the local name at 13.
      entry.start[f] = text->size();
      entry.size[f] = fields[f].size();
      text->append(fields[f]);
    }
    entries_.push_back(entry);
  };
  if (text_.size() + added > text_.capacity()) {
    std::u16string grown;
    grown.reserve(std::max(text_.size() + added, 2 * text_.capacity()));
    grown.append(text_);
    append_all(&grown);
    text_.swap(grown);
  } else {
    // The capacity suffices, so the text does not move while fields that point into it are copied.
    append_all(&text_);
  }
}

// An index out of range gives an empty view, just as an empty field does.
std::u16string_view SaxAttributeList::Field(int index, int field) const {
  if (index < 0 || index >= getLength()) return {};
  const Entry& entry = entries_[static_cast<std::size_t>(index)];
  return std::u16string_view(text_).substr(entry.start[field], entry.size[field]);
}

void SaxXmlWriter::Reset() {
  output_.clear();
  start_tag_open_ = false;
}

std::u16string SaxXmlWriter::TakeOutput() {
  // Completes a pending start tag, but writes no end tags for elements still open.
  CloseStartTag();
  std::u16string output;
  output.swap(output_);
  Reset();
  return output;
}

void SaxXmlWriter::CloseStartTag() {
  if (!start_tag_open_) return;
  output_.push_back(u'>');
  start_tag_open_ = false;
}

// Keeps the markup gathered so far; only Reset and TakeOutput empty it.
HRESULT SaxXmlWriter::startDocument() {
  start_tag_open_ = false;
  return S_OK;
}

HRESULT SaxXmlWriter::endDocument() {
  CloseStartTag();
  return S_OK;
}

HRESULT SaxXmlWriter::startElement(std::u16string_view, std::u16string_view local_name, std::u16string_view qname,
                                   const SaxAttributes& attributes) {
  CloseStartTag();
  output_.push_back(u'<');
  output_.append(qname.empty() ? local_name : qname);
  const int count = attributes.getLength();
  for (int i = 0; i < count; ++i) {
    std::u16string_view name = attributes.getQName(i);
    if (name.empty()) name = attributes.getLocalName(i);
    // Without either name the attribute is dropped together with its value.
    if (name.empty()) continue;
    output_.push_back(u' ');
    output_.append(name);
    output_.append(u"=\"");
    AppendEscaped(attributes.getValue(i), Context::kAttribute, &output_);
    output_.push_back(u'"');
  }
  start_tag_open_ = true;
  return S_OK;
}

HRESULT SaxXmlWriter::endElement(std::u16string_view, std::u16string_view local_name, std::u16string_view qname) {
  // Nothing came since the start tag, so it is this element's own. In "<a><b/></a>" the end of b
  // adds "/>" and clears the flag, so the end of a writes "</a>".
  if (start_tag_open_) {
    output_.append(u"/>");
    start_tag_open_ = false;
    return S_OK;
  }
  output_.append(u"</");
  output_.append(qname.empty() ? local_name : qname);
  output_.push_back(u'>');
  return S_OK;
}

HRESULT SaxXmlWriter::characters(std::u16string_view text) {
  // Empty text must not close the start tag, or "<a/>" would become "<a></a>".
  if (text.empty()) return S_OK;
  CloseStartTag();
  // Each call is escaped on its own, so a surrogate pair must arrive within one call; split, both
  // halves become U+FFFD.
  AppendEscaped(text, Context::kText, &output_);
  return S_OK;
}

}  // namespace platform
