// Fields, hyperlinks, bookmarks and form fields: the markup of the marks of
// a text block. The body loop calls BeginField when its runs enter a mark
// and EndField when they leave it. A field becomes complex-field markup,
// each part in a run of its own with the current character format:
//   w:fldChar begin (with w:ffData for a form field), w:instrText,
//   w:fldChar separate, the result runs, w:fldChar end.
// Hyperlinks are HYPERLINK fields; bookmarks are w:bookmarkStart and
// w:bookmarkEnd with ids from the package-wide counter.
#include <algorithm>
#include <string>
#include <string_view>

#include "export/export_filter.h"
#include "export/form_field_parser.h"
#include "foundation/entry/error.h"
#include "foundation/util/le_bytes.h"
#include "foundation/vocabulary/field_keywords.h"
#include "foundation/vocabulary/markup_names.h"

namespace {

// Turns the marks of a text block into field markup and rewrites link targets relative to the
// document. CollectFieldRecords has to run before BeginField, which finds a mark only through the
// sorted index and then picks a writer by kind. Most writers build their text in the shared
// instruction_ buffer and hand it to WriteFieldCode. kFieldCodeOpen in flags_ ties the two ends
// together: a writer sets it with the begin, and EndField writes the closing part only while it is
// set. Hyperlinks pass through MakeRelativeLinkTarget first, which compares the parsed roots and
// paths of link and document.
constexpr char16_t kW[] = u"w";
constexpr char16_t kXml[] = u"xml";

// Packs both numbers into one sortable key, the kind in the low 8 bits: id 3 with kind 2 gives
// 0x302. The id must fit in 24 bits, or its top bits are shifted out and two marks could share a
// key.
std::uint32_t FieldKey(std::uint32_t id, std::uint8_t kind) { return id << 8 | kind; }

// The first `count` characters of a mark's data (fewer when the data holds
// fewer), up to the first NUL.
void ReadMarkText(MARK_ENTRY<const std::uint8_t> entry, std::size_t count, std::u16string& out) {
  out.clear();
  // Halving the byte length drops an odd last byte, so the loop cannot read past the data.
  count = std::min<std::size_t>(count, entry.DataLength() / 2);
  const std::uint8_t* data = entry.Data();
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t c = le::U16(data, i * 2);
    if (c == 0) break;
    out.push_back(c);
  }
}

// `text` with every backslash doubled, after `out`.
void AppendEscaped(std::u16string& out, std::u16string_view text) {
  for (const char16_t c : text) {
    out.push_back(c);
    if (c == u'\\') out.push_back(u'\\');
  }
}

void AppendQuoted(std::u16string& out, std::u16string_view text) {
  out.push_back(u'"');
  AppendEscaped(out, text);
  out.push_back(u'"');
}

// Folds only A to Z; other letters, accented ones included, compare by exact code unit.
constexpr char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// --- link targets --------------------------------------------------------

// What a parsed path or URI stands on: its root (a drive letter, a server,
// or a scheme URI's host) and its path from the "/" that starts it.
struct LinkRoot {
  enum Kind { kNone, kDrive, kServer, kUriHost } kind = kNone;
  bool file_uri = false;  // for kUriHost: the scheme is "file"
  // A view into the text given to RootOf, valid only while that text is neither changed nor freed.
  std::u16string_view root;
  std::size_t path = 0;  // where the path starts (at its "/")
};

// The server of a UNC path in `s` from `from`, up to the next "/".
std::u16string_view ServerAt(std::u16string_view s, std::size_t from, std::size_t end, std::size_t* path) {
  from = std::min(from, end);
  // A search without a hit yields npos, which the minimum turns into `end`. For "//srv/share" from
  // 2 the slash is at 5, so the server is "srv" and the path starts at 5; without a slash the path
  // starts at `end` and is empty.
  const std::size_t slash = std::min(s.find(u'/', from), end);
  *path = slash;
  return s.substr(from, slash - from);
}

LinkRoot RootOf(std::u16string_view s, const URI_PARTS& p) {
  LinkRoot r;
  // A negative path_end counts as an empty path; without the max, the cast would turn it into a
  // huge offset.
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(std::max(p.path_end, 0)), s.size());
  switch (p.kind) {
    case kUriDrivePath:
      r.kind = LinkRoot::kDrive;
      r.root = s.substr(0, 1);
      r.path = std::min<std::size_t>(2, end);
      break;
    case kUriUncPath:
      r.kind = LinkRoot::kServer;
      r.root = ServerAt(s, 2, end, &r.path);
      break;
    case kUriScheme:
      if (p.file_kind == kUriFileDrive && end >= 10) {  // "file:///C:"
        r.kind = LinkRoot::kDrive;
        r.root = s.substr(8, 1);
        r.path = 10;
      } else if (p.file_kind == kUriFileShare) {  // "file://///server"
        r.kind = LinkRoot::kServer;
        r.root = ServerAt(s, 10, end, &r.path);
      } else {
        r.kind = LinkRoot::kUriHost;
        r.file_uri = (p.flags & kUriFileScheme) != 0;
        if (p.authority_start > 0)
          r.root = s.substr(std::min<std::size_t>(p.authority_start + 1, end),
                            static_cast<std::size_t>(std::max(p.authority_length, 0)));
        // path_start counts from one here, with 0 for no path, so one less is the index of the
        // slash. Without a path the offset is `end`, and PathOf later supplies a lone "/".
        r.path = p.path_start > 0 ? std::min<std::size_t>(p.path_start - 1, end) : end;
      }
      break;
    default:
      break;
  }
  return r;
}

// A text without a root matches nothing, not even another one without a root, so an unsaved or
// unparsed document path never yields a relative link.
bool SameRoot(const LinkRoot& a, const LinkRoot& b) {
  if (a.kind == LinkRoot::kNone || a.kind != b.kind) return false;
  if (a.kind == LinkRoot::kUriHost && a.file_uri != b.file_uri) return false;
  return EqualNoCase(a.root, b.root);
}

// The path of a parsed text from its root on, as the comparison needs it:
// the rest of a file URI unescaped.
void PathOf(std::u16string_view s, const URI_PARTS& p, const LinkRoot& r, std::u16string& out) {
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(std::max(p.path_end, 0)), s.size());
  out.assign(s.substr(r.path, end - std::min(r.path, end)));
  // Escapes must be gone before the comparison: "my%20docs" in a file URI has to equal "my docs"
  // in a plain path.
  if (p.kind == kUriScheme && (p.file_kind == kUriFileDrive || p.file_kind == kUriFileShare)) UnescapeUri(out);
  // The result always starts with "/", which lets the caller treat index 0 as a shared slash
  // without testing for it.
  if (out.empty() || out[0] != u'/') out.insert(out.begin(), u'/');
}

}  // namespace

// --- the mark records ------------------------------------------------------

void CFExport::CollectFieldRecords() {
  field_records_.clear();
  field_index_.clear();
  for (const MARK_ENTRY<const std::uint8_t> entry : block_.Marks()) {
    field_index_.emplace_back(FieldKey(entry.Id(), entry.Kind()), static_cast<std::uint32_t>(field_records_.size()));
    field_records_.push_back(entry);
  }
  // Pairs sort by key and then by record number, so marks with equal keys stay in block order.
  std::sort(field_index_.begin(), field_index_.end());
}

void CFExport::BeginField(CFElementWriter* paragraph) {
  if (!paragraph || field_id_ == 0) return;
  const std::uint32_t key = FieldKey(field_id_, field_kind_);
  // Searching with record number 0 lands on the first entry of the key, so the earliest mark wins
  // among duplicates.
  const auto at = std::lower_bound(field_index_.begin(), field_index_.end(), std::make_pair(key, std::uint32_t{0}));
  if (at == field_index_.end() || at->first != key) return;
  const MARK_ENTRY<const std::uint8_t> entry = field_records_[at->second];
  switch (entry.Kind()) {
    case kMarkHyperlink:
    case kMarkLocalLink:
      WriteHyperlinkField(paragraph, entry);
      break;
    case kMarkPageNumber:
      WritePageField(paragraph, entry);
      break;
    case kMarkBookmark:
      WriteBookmarkStart(paragraph, entry);
      break;
    case kMarkHostField:
      WriteGeneralField(paragraph, entry);
      break;
    case kMarkRawField:
      WriteRawField(paragraph, entry);
      break;
    default:
      break;
  }
}

// Goes by field_kind_ and flags_, not by the record, so field_kind_ must still hold the kind of
// the mark being left when this is called.
void CFExport::EndField(CFElementWriter* paragraph) {
  if (paragraph) {
    if (field_kind_ == kMarkBookmark) {
      std::int32_t& counter = Root().bookmark_counter_;
      paragraph->AddChild(EL_bookmarkEnd, NS_w)->SetAttrInt(AT_id, kW, counter);
      // The counter moves on only here, after WriteBookmarkStart has used the same value, which
      // gives start and end one id. The sum is unsigned because signed overflow would be
      // undefined.
      counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1);
    } else if (flags_ & kFieldCodeOpen) {
      flags_ &= ~kFieldCodeOpen;
      OpenRun(paragraph)->AddChild(EL_fldChar, NS_w)->SetAttr(AT_fldCharType, kW, u"end");
    }
  }
  // Runs even without a paragraph, so that an open code or a suppressed result does not leak into
  // the next field.
  flags_ &= ~(kFieldResultSuppressed | kFieldCodeOpen);
}

// --- the parts of a complex field -------------------------------------------

namespace {

// Returns the new element so that a form field can hang its data under the begin.
CFElementWriter* WriteFieldChar(CFExport& e, CFElementWriter* paragraph, std::u16string_view type) {
  CFElementWriter* field_char = e.OpenRun(paragraph)->AddChild(EL_fldChar, NS_w);
  field_char->SetAttr(AT_fldCharType, kW, type);
  return field_char;
}

}  // namespace

bool CFExport::WriteInstrText(CFElementWriter* paragraph, std::u16string_view instruction) {
  if (!paragraph || instruction.empty()) return false;
  CFElementWriter* text = OpenRun(paragraph)->AddChild(EL_instrText, NS_w);
  // Without this attribute an XML reader may strip the blanks added around the instruction.
  text->SetAttr(AT_space, kXml, u"preserve");
  std::u16string padded;
  padded.reserve(instruction.size() + 2);
  padded.push_back(u' ');
  padded.append(instruction);
  padded.push_back(u' ');
  text->SetText(padded);
  return true;
}

// Begin, instruction and (with `separate`) separate; a field code that is
// still open gets the separate.
void CFExport::WriteFieldCode(CFElementWriter* paragraph, std::u16string_view instruction, bool separate) {
  flags_ |= kFieldCodeOpen;
  WriteFieldChar(*this, paragraph, u"begin");
  // An instruction is required once the begin is out; an empty one aborts the export as an
  // internal error.
  if (!WriteInstrText(paragraph, instruction)) ThrowFilterError(FILTER_INTERNAL);
  if (separate) WriteFieldSeparate(paragraph);
}

void CFExport::WriteFieldSeparate(CFElementWriter* paragraph) {
  // Does nothing when no code is open, so WriteGeneralField can call it without having written a
  // begin itself.
  if (flags_ & kFieldCodeOpen) WriteFieldChar(*this, paragraph, u"separate");
}

// --- one writer per kind ------------------------------------------------------

void CFExport::WriteBookmarkStart(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry) {
  const std::uint32_t length = entry.DataLength();
  if (length == 0) return;
  ReadMarkText(entry, length / 2, instruction_);
  // Exactly one name and its NUL.
  if (instruction_.size() != length / 2 - 1) return;
  CFElementWriter* start = paragraph->AddChild(EL_bookmarkStart, NS_w);
  start->SetAttrInt(AT_id, kW, Root().bookmark_counter_);
  start->SetAttr(AT_name, kW, instruction_);
}

void CFExport::WriteHyperlinkField(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry) {
  const std::size_t n = entry.DataLength() / 2;
  if (n == 0) return;
  std::u16string target;
  ReadMarkText(entry, n, target);
  bool local = entry.Kind() == kMarkLocalLink;
  // A leading "#" means a place in this document, so the link is treated as local and skips the
  // path rewriting.
  if (!local && !target.empty() && target[0] == u'#') {
    target.erase(0, 1);
    local = true;
  }
  if (target.empty()) return;
  // Rewrites the target in place. When nothing is left, no field is begun and the text of the link
  // stays as ordinary runs.
  if (!local && MakeRelativeLinkTarget(target, 0) == 0) return;

  std::u16string& instruction = instruction_;
  instruction.assign(u"HYPERLINK ");
  if (local) {
    instruction.append(u"\\l ");
    AppendQuoted(instruction, target);
  } else {
    // Searched only after the rewriting, which moves the position. "a.htm#s1" gives HYPERLINK
    // "a.htm" \l "s1"; a "#" at the very end is dropped without an \l switch.
    const std::size_t hash = target.find(u'#');
    const std::u16string_view whole = target;
    AppendQuoted(instruction, whole.substr(0, hash));
    if (hash != std::u16string::npos && hash + 1 < target.size()) {
      instruction.append(u" \\l ");
      AppendQuoted(instruction, whole.substr(hash + 1));
    }
  }
  WriteFieldCode(paragraph, instruction, true);
}

void CFExport::WritePageField(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry) {
  const std::uint32_t value = entry.Value();
  if (value == 0) return;
  std::u16string_view format;
  // The upper 16 bits of the value choose the number format: 0x00050001 gives 5, capital letters.
  // The case of the format word matters, as it selects the case of the letters or numerals shown.
  switch (value >> 16) {
    case 4:
      format = u"alphabetic";
      break;
    case 5:
      format = u"ALPHABETIC";
      break;
    case 6:
      format = u"ROMAN";
      break;
    case 7:
      format = u"roman";
      break;
    default:
      format = u"Arabic";
      break;
  }
  instruction_.assign(u"PAGE \\* ");
  instruction_.append(format);
  // MERGEFORMAT keeps the formatting of the present result when the field is updated.
  instruction_.append(u" \\* MERGEFORMAT");
  WriteFieldCode(paragraph, instruction_, true);
}

void CFExport::WriteRawField(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry) {
  const std::uint32_t length = entry.DataLength();
  if (length == 0) return;
  if (length % 2 != 0) {
    // The field stays open, without an instruction, until its end.
    flags_ |= kFieldCodeOpen;
    WriteFieldChar(*this, paragraph, u"begin");
    return;
  }
  ReadMarkText(entry, length / 2, instruction_);
  WriteFieldCode(paragraph, instruction_, true);
}

void CFExport::WriteGeneralField(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry) {
  const std::uint32_t length = entry.DataLength() & ~std::uint32_t{1};
  const std::uint8_t* data = entry.Data();
  // At least three characters are needed, so the count computed further down, length / 2 - 2, is
  // at least 1 and the instruction is never empty.
  if (length <= 5 || le::U16(data, 0) == 0) return;

  // The leading keyword, up to a NUL or a blank; none is longer than this.
  constexpr std::size_t kLongestKeyword = 16;
  char16_t keyword[kLongestKeyword];
  std::size_t size = 0;
  bool too_long = false;
  for (std::size_t i = 0; i < length / 2; ++i) {
    const char16_t c = le::U16(data, i * 2);
    if (c == 0 || c == u' ') break;
    // Reached only by a seventeenth character that is neither NUL nor blank; a keyword of exactly
    // 16 still passes.
    if (size == kLongestKeyword) {
      too_long = true;
      break;
    }
    keyword[size++] = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  }
  // Kept in a member because the form field writers read it to choose the keyword and the
  // elements.
  field_type_ = too_long ? FT_NONE : GetFieldType(std::u16string_view(keyword, size));

  switch (field_type_) {
    case FT_NONE:
      return;
    case 1:
    case FT_EMBED:
    case FT_SHAPE:
      // No begin is written for these types; they only add the separate to a code that is already
      // open, such as one left by WriteRawField.
      WriteFieldSeparate(paragraph);
      return;
    case FT_FORMTEXT:
    case FT_FORMCHECKBOX:
    case FT_FORMDROPDOWN:
      WriteFormField(paragraph, data, entry.DataLength());
      return;
    default:
      break;
  }
  // The payload less its last two characters (the terminators of the last
  // string and of the list), its NULs read as blanks.
  const std::size_t count = length / 2 - 2;
  instruction_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t c = le::U16(data, i * 2);
    instruction_[i] = c == 0 ? u' ' : c;
  }
  // These three types show no result, so their code goes straight from the instruction to the end.
  const bool has_result = field_type_ != FT_XE && field_type_ != FT_TC && field_type_ != FT_PRIVATE;
  WriteFieldCode(paragraph, instruction_, has_result);
}

// --- form fields ----------------------------------------------------------

void CFExport::WriteFormField(CFElementWriter* paragraph, const std::uint8_t* payload, std::uint32_t length) {
  if (!paragraph || !payload || length <= 2) return;
  flags_ |= kFieldCodeOpen;
  CFElementWriter* field_char = WriteFieldChar(*this, paragraph, u"begin");
  // The data has to sit inside the begin element, which is why that element is kept from the call
  // above.
  WriteFormFieldData(field_char, payload, length);
  // The instruction is the bare keyword of the type; the settings travel in the form field data
  // instead of in switches.
  if (!WriteInstrText(paragraph, kFieldKeywords[field_type_])) ThrowFilterError(FILTER_INTERNAL);
  if (field_type_ == FT_FORMTEXT) {
    WriteFieldSeparate(paragraph);
  } else {
    // No separate: the result characters are skipped up to the end.
    flags_ |= kFieldResultSuppressed | kFieldCodeOpen;
  }
}

void CFExport::WriteFormFieldData(CFElementWriter* field_char, const std::uint8_t* payload, std::uint32_t length) {
  FORM_FIELD_PROPS& props = form_field_;
  ParseFormFieldProps(props, field_type_, payload, payload + length);
  CFElementWriter* data = field_char->AddChild(EL_ffData, NS_w);
  data->AddChild(EL_name, NS_w)->SetAttr(AT_val, kW, props.name);
  auto on_off = [&](ELEMENT_ID element, bool on) {
    CFElementWriter* child = data->AddChild(element, NS_w);
    if (!on) child->SetAttr(AT_val, kW, u"0");
    return child;
  };
  on_off(EL_enabled, (props.flags & kFormFieldEnabled) != 0);
  on_off(EL_calcOnExit, (props.flags & kFormFieldCalculateOnExit) != 0);

  switch (field_type_) {
    // The children of each kind of field data in the order the schema gives
    // them.
    case FT_FORMTEXT: {
      CFElementWriter* input = data->AddChild(EL_textInput, NS_w);
      const std::u16string_view type = FormFieldTextTypeName(props.text_input_type);
      if (props.text_input_type != 0 && !type.empty()) input->AddChild(EL_type, NS_w)->SetAttr(AT_val, kW, type);
      if (!props.default_text.empty()) input->AddChild(EL_default, NS_w)->SetAttr(AT_val, kW, props.default_text);
      if (props.max_length != 0) input->AddChild(EL_maxLength, NS_w)->SetAttrInt(AT_val, kW, props.max_length);
      if (!props.format.empty()) input->AddChild(EL_format, NS_w)->SetAttr(AT_val, kW, props.format);
      break;
    }
    case FT_FORMCHECKBOX: {
      // A size of its own, or the automatic size: one of the two.
      CFElementWriter* box = data->AddChild(EL_checkBox, NS_w);
      if (props.flags & kFormFieldAutoCheckBoxSize) {
        box->AddChild(EL_sizeAuto, NS_w);
      } else {
        box->AddChild(EL_size, NS_w)->SetAttrInt(AT_val, kW, props.check_box_size);
      }
      box->AddChild(EL_default, NS_w)->SetAttr(AT_val, kW, props.default_value != 0 ? u"1" : u"0");
      if (props.value != kFormFieldNoValue) {
        CFElementWriter* checked = box->AddChild(EL_checked, NS_w);
        if (props.value == 0) checked->SetAttr(AT_val, kW, u"0");
      }
      break;
    }
    case FT_FORMDROPDOWN: {
      CFElementWriter* list = data->AddChild(EL_ddList, NS_w);
      if (props.value != kFormFieldNoValue) list->AddChild(EL_result, NS_w)->SetAttrInt(AT_val, kW, props.value);
      if (props.default_value != 0) list->AddChild(EL_default, NS_w)->SetAttrInt(AT_val, kW, props.default_value);
      for (const std::u16string& entry : props.entries)
        list->AddChild(EL_listEntry, NS_w)->SetAttr(AT_val, kW, entry);
      break;
    }
    default:
      ThrowFilterError(FILTER_INTERNAL);
  }
}

// --- link targets relative to the document -------------------------------

std::uint32_t CFExport::MakeRelativeLinkTarget(std::u16string& target, unsigned parse_options) {
  const CFExport& root = Root();
  const std::u16string_view document = root.document_path_;
  const URI_PARTS& doc = root.document_path_parts_;
  URI_PARTS parts;
  ParseUri(target, parts, parse_options);
  if (parts.kind == kUriNone) {
    target.clear();
    return 0;
  }

  // A scheme URI that stays absolute keeps its "/".
  bool keeps_slashes = false;
  if (parts.kind != kUriRelative) {
    const LinkRoot to = RootOf(target, parts);
    const LinkRoot from = RootOf(document, doc);
    if (SameRoot(to, from)) {
      std::u16string target_path;
      std::u16string document_path;
      PathOf(target, parts, to, target_path);
      PathOf(document, doc, from, document_path);
      // Paths in a URI are compared with case; for a document on a drive or share, case is
      // ignored.
      const bool exact = doc.kind == kUriScheme;
      std::size_t shared = 0;
      const std::size_t common = std::min(target_path.size(), document_path.size());
      for (std::size_t i = 1; i < common; ++i) {
        const char16_t a = target_path[i];
        const char16_t b = document_path[i];
        if (exact ? a != b : AsciiLower(a) != AsciiLower(b)) break;
        // Moves only at a slash, so "/docs1/" and "/docs2/" share just the first "/" and not the
        // letters they have in common.
        if (a == u'/') shared = i;
      }
      std::u16string relative;
      relative.reserve(target.size());
      // Each slash left in the document's path is one folder to climb; the file name after the
      // last one adds nothing.
      for (std::size_t i = shared + 1; i < document_path.size(); ++i)
        if (document_path[i] == u'/') relative.append(u"../");
      relative.append(target_path, shared + 1);
      // The path ends before the query and the fragment, so both are copied over from the old text
      // behind a fresh "?" or "#".
      if (parts.query_start > 0) {
        relative.push_back(u'?');
        relative.append(target, static_cast<std::size_t>(parts.query_start),
                        static_cast<std::size_t>(std::max(parts.query_length, 0)));
      }
      if (parts.fragment_start > 0) {
        relative.push_back(u'#');
        relative.append(target, static_cast<std::size_t>(parts.fragment_start), std::u16string::npos);
      }
      target = std::move(relative);
    } else {
      // On different roots the link stays absolute; if it is still a scheme URI afterwards, its
      // slashes must survive the replacement below.
      keeps_slashes = MakeLocalPath(target, parts) == kUriScheme;
    }
  }
  // Also reached by targets that were relative from the start. A document that is itself a URI
  // keeps "/", since its links are resolved as URIs.
  if (doc.kind != kUriScheme && !keeps_slashes) std::replace(target.begin(), target.end(), u'/', u'\\');
  return static_cast<std::uint32_t>(target.size());
}
