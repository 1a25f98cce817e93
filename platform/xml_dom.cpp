#include "platform/xml_dom.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/com.h"
#include "platform/xml_dom_records.h"
#include "platform/xml_text_encoding.h"

namespace platform {
namespace {

// Nodes stay small: a text node is its two links, its kind and its length.
static_assert(sizeof(XmlText) == 16, "a text node should reuse the tail padding of its base");
static_assert(sizeof(XmlElement) == 48);
static_assert(sizeof(XmlAttribute) == 32);

constexpr std::u16string_view kXmlns = u"xmlns";
constexpr std::u16string_view kXml = u"xml";

[[noreturn]] void Fail(HRESULT hr) { throw ComError(hr); }

// Lengths are stored in 32 bits; a longer text throws here instead of being cut short.
std::uint32_t CheckedLength(std::size_t units) {
  if (units > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  return static_cast<std::uint32_t>(units);
}

// Hashes whole UTF-16 units. Mixing in the kind gives the same text a different hash as a prefix,
// a name or a URI.
std::uint32_t HashOf(std::u16string_view text, std::uint8_t kind) {
  std::uint32_t hash = 2166136261u ^ kind;
  for (const char16_t c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// The ASCII digits of a number as UTF-16.
class WideDigits {
 public:
  WideDigits(const char* digits, std::size_t length) : length_(length) {
    for (std::size_t i = 0; i < length; ++i) text_[i] = static_cast<unsigned char>(digits[i]);
  }
  // The view points into this object, so it must not outlive it. The callers use a temporary,
  // which lasts until the call it is passed to returns.
  std::u16string_view View() const { return {text_, length_}; }

 private:
  char16_t text_[kXmlNumberRoom];
  std::size_t length_;
};

// Text that is the symbol's own, such as a view handed out earlier, is recognised by its address
// without comparing characters.
bool SameText(const XmlSymbol* symbol, std::u16string_view text) {
  return symbol->length == text.size() &&
         (symbol->text == text.data() || std::memcmp(symbol->text, text.data(), text.size() * 2) == 0);
}

}  // namespace

std::u16string_view XmlElement::QualifiedName() const { return {name_->name->text, name_->name->length}; }

std::u16string_view XmlElement::NamespaceUri() const {
  const XmlSymbol* uri = name_->uri;
  return uri ? std::u16string_view(uri->text, uri->length) : std::u16string_view();
}

// Both tables must have a power of two as their size, because probing masks the hash with size -
// 1; growth by doubling keeps this true.
XmlDocument::XmlDocument() : symbols_(64, nullptr), element_names_(64, nullptr) {}

XmlDocument::~XmlDocument() = default;

const char16_t* XmlDocument::CopyString(std::u16string_view text, Arena& arena) {
  const std::uint32_t length = CheckedLength(text.size());
  if (length == 0) return u"";
  auto* copy = static_cast<char16_t*>(arena.Allocate(std::size_t{length} * 2, alignof(char16_t)));
  std::memcpy(copy, text.data(), std::size_t{length} * 2);
  return copy;
}

XmlSymbol* XmlDocument::NewSymbol(std::u16string_view text, SymbolKind kind, std::uint32_t hash) {
  XmlSymbol symbol{};
  symbol.length = CheckedLength(text.size());
  symbol.hash = hash;
  symbol.kind = static_cast<std::uint8_t>(kind);
  symbol.declares = -1;

  std::size_t prefix_units = 0;
  if (kind == SymbolKind::kPrefix) {
    symbol.prefix_slot = prefix_count_++;
  } else if (kind == SymbolKind::kName) {
    const std::size_t colon = text.find(u':');
    if (colon != std::u16string_view::npos && colon > 0) {
      prefix_units = colon;
      const std::u16string_view prefix = text.substr(0, colon);
      const std::u16string_view local = text.substr(colon + 1);
      symbol.prefix_slot = Intern(prefix, SymbolKind::kPrefix)->prefix_slot;
      if (prefix == kXmlns && !local.empty())
        symbol.declares = static_cast<std::int32_t>(Intern(local, SymbolKind::kPrefix)->prefix_slot);
    } else if (text == kXmlns) {
      symbol.declares = 0;
    }
  }

  if (kind != SymbolKind::kPrefix) {
    // The UTF-8 form that saving copies out as it is.
    const XmlEscape mode = kind == SymbolKind::kUri ? XmlEscape::kAttribute : XmlEscape::kName;
    scratch_.resize(text.size() * kXmlBytesPerUnit);
    std::uint8_t* const start = scratch_.data();
    std::uint8_t* end = EncodeXml(text.substr(0, prefix_units), mode, start);
    symbol.prefix_utf8_length = static_cast<std::uint32_t>(end - start);
    end = EncodeXml(text.substr(prefix_units), mode, end);
    symbol.utf8_length = CheckedLength(static_cast<std::size_t>(end - start));
    if (symbol.utf8_length) {
      auto* utf8 = static_cast<std::uint8_t*>(arena_.Allocate(symbol.utf8_length, 1));
      std::memcpy(utf8, start, symbol.utf8_length);
      symbol.utf8 = utf8;
    }
  }
  symbol.text = CopyString(text, arena_);
  return ::new (arena_.Allocate(sizeof(XmlSymbol), alignof(XmlSymbol))) XmlSymbol(symbol);
}

// Only the table of pointers is replaced. The symbols stay where they are, so names held by
// elements, attributes and callers remain valid.
void XmlDocument::Rehash() {
  std::vector<XmlSymbol*> grown(symbols_.size() * 2, nullptr);
  const std::size_t mask = grown.size() - 1;
  for (XmlSymbol* symbol : symbols_) {
    if (!symbol) continue;
    // The stored hash saves reading the text again, and no comparison is needed because the
    // entries are already distinct.
    std::size_t i = symbol->hash & mask;
    while (grown[i]) i = (i + 1) & mask;
    grown[i] = symbol;
  }
  symbols_.swap(grown);
}

// Looks the text up by linear probing and adds it when it is missing. The search ends at an empty
// slot, which exists because the table is kept at most half full.
const XmlSymbol* XmlDocument::Intern(std::u16string_view text, SymbolKind kind) {
  const auto kind_byte = static_cast<std::uint8_t>(kind);
  const std::uint32_t hash = HashOf(text, kind_byte);
  std::size_t mask = symbols_.size() - 1;
  for (std::size_t i = hash & mask; symbols_[i]; i = (i + 1) & mask) {
    const XmlSymbol* symbol = symbols_[i];
    if (symbol->hash == hash && symbol->kind == kind_byte && SameText(symbol, text)) return symbol;
  }
  // Made before it is filed: making a name may file its prefix first.
  XmlSymbol* symbol = NewSymbol(text, kind, hash);
  // With 64 slots, the 33rd symbol triggers the doubling, since 33 * 2 exceeds 64.
  if ((symbol_count_ + 1) * 2 > symbols_.size()) Rehash();
  // The slot where the search ended cannot be reused: NewSymbol may have filed prefixes in the
  // meantime, and either call may have replaced the table.
  mask = symbols_.size() - 1;
  std::size_t i = hash & mask;
  while (symbols_[i]) i = (i + 1) & mask;
  symbols_[i] = symbol;
  ++symbol_count_;
  return symbol;
}

const XmlSymbol* XmlDocument::InternUri(std::u16string_view uri) {
  // Null is the form for "no namespace" throughout; NamespaceUri turns it back into an empty view.
  if (uri.empty()) return nullptr;
  // Most elements take the namespace of the one made before them, often as
  // the view of that element's own URI.
  if (last_uri_ && ((uri.data() == last_uri_->text && uri.size() == last_uri_->length) || SameText(last_uri_, uri)))
    return last_uri_;
  last_uri_ = Intern(uri, SymbolKind::kUri);
  return last_uri_;
}

XmlElement* XmlDocument::CreateElement(std::u16string_view qualified_name, std::u16string_view namespace_uri) {
  return CreateElement(InternName(qualified_name), namespace_uri);
}

XmlDocument::Name XmlDocument::InternName(std::u16string_view qualified_name) {
  if (qualified_name.empty()) Fail(E_INVALIDARG);
  return Intern(qualified_name, SymbolKind::kName);
}

namespace {
// Symbol addresses are aligned, so their low bits are alike and would crowd the table. The upper
// half of the products is better mixed.
std::size_t PairHash(const XmlSymbol* name, const XmlSymbol* uri) {
  const std::uint64_t h = reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ull ^
                          reinterpret_cast<std::uintptr_t>(uri) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::size_t>(h >> 32);
}
}  // namespace

// Returns the one record for this name and URI. Comparing addresses is enough because both are
// interned, and `uri` may be null.
const XmlElementName* XmlDocument::InternElementName(const XmlSymbol* name, const XmlSymbol* uri) {
  // Runs of elements of one name are common (paragraphs, runs, tab stops).
  if (last_element_name_ && last_element_name_->name == name && last_element_name_->uri == uri)
    return last_element_name_;
  std::size_t mask = element_names_.size() - 1;
  std::size_t i = PairHash(name, uri) & mask;
  for (; element_names_[i]; i = (i + 1) & mask) {
    if (element_names_[i]->name == name && element_names_[i]->uri == uri) return last_element_name_ = element_names_[i];
  }
  auto* pair = ::new (arena_.Allocate(sizeof(XmlElementName), alignof(XmlElementName))) XmlElementName{name, uri};
  // The same rule as in Intern: at most half full, so probing always meets an empty slot.
  if ((element_name_count_ + 1) * 2 > element_names_.size()) {
    std::vector<XmlElementName*> grown(element_names_.size() * 2, nullptr);
    mask = grown.size() - 1;
    for (XmlElementName* held : element_names_) {
      if (!held) continue;
      std::size_t j = PairHash(held->name, held->uri) & mask;
      while (grown[j]) j = (j + 1) & mask;
      grown[j] = held;
    }
    element_names_.swap(grown);
    // The slot found before the growth belongs to the old table, so it is looked for again.
    i = PairHash(name, uri) & mask;
    while (element_names_[i]) i = (i + 1) & mask;
  }
  element_names_[i] = pair;
  ++element_name_count_;
  return last_element_name_ = pair;
}

XmlElement* XmlDocument::CreateElement(Name name, std::u16string_view namespace_uri) {
  return CreateElement(InternElementKind(name, namespace_uri));
}

XmlDocument::ElementKind XmlDocument::InternElementKind(Name name, std::u16string_view namespace_uri) {
  if (!name) Fail(E_INVALIDARG);
  return InternElementName(name, InternUri(namespace_uri));
}

XmlElement* XmlDocument::CreateElement(ElementKind kind) {
  if (!kind) Fail(E_INVALIDARG);
  return ::new (nodes_->Allocate(sizeof(XmlElement), alignof(XmlElement))) XmlElement(kind);
}

XmlText* XmlDocument::CreateTextNode(std::u16string_view text) {
  const std::uint32_t length = CheckedLength(text.size());
  void* block = nodes_->Allocate(sizeof(XmlText) + std::size_t{length} * 2, alignof(XmlText));
  auto* node = ::new (block) XmlText(length);
  if (length) std::memcpy(static_cast<char*>(block) + sizeof(XmlText), text.data(), std::size_t{length} * 2);
  return node;
}

XmlProcessingInstruction* XmlDocument::CreateProcessingInstruction(std::u16string_view target,
                                                                   std::u16string_view data) {
  if (target.empty()) Fail(E_INVALIDARG);
  const char16_t* target_copy = CopyString(target, *nodes_);
  const char16_t* data_copy = CopyString(data, *nodes_);
  auto* node = ::new (nodes_->Allocate(sizeof(XmlProcessingInstruction), alignof(XmlProcessingInstruction)))
      XmlProcessingInstruction();
  node->target_ = target_copy;
  node->target_length_ = static_cast<std::uint32_t>(target.size());
  node->data_ = data_copy;
  node->data_length_ = static_cast<std::uint32_t>(data.size());
  return node;
}

// Links the child in at the end without any checks; callers must have made sure that it is
// detached. Indent marks from an earlier place are cleared.
void XmlDocument::Append(XmlParentNode* parent, XmlNode* child) {
  child->attached_ = 1;
  child->next_ = nullptr;
  child->indent_before_ = 0;
  child->indent_after_ = 0;
  if (parent->last_child_) {
    parent->last_child_->next_ = child;
  } else {
    parent->first_child_ = child;
  }
  parent->last_child_ = child;
}

// Whether `node` lies in the subtree below `top`; without parent links the
// subtree is searched.
bool XmlDocument::Holds(const XmlNode* top, const XmlNode* node) {
  // An explicit stack replaces recursion, so a deep tree does not use up the call stack. `top`
  // itself is not tested, and it must be an element or the document node, as the cast is
  // unchecked.
  std::vector<const XmlNode*> pending;
  for (const XmlNode* child = static_cast<const XmlParentNode*>(top)->first_child_; child; child = child->next_)
    pending.push_back(child);
  while (!pending.empty()) {
    const XmlNode* at = pending.back();
    pending.pop_back();
    if (at == node) return true;
    if (at->kind_ != XmlNodeKind::kElement) continue;
    for (const XmlNode* child = static_cast<const XmlElement*>(at)->first_child_; child; child = child->next_)
      pending.push_back(child);
  }
  return false;
}

void XmlDocument::AppendChild(XmlElement* parent, XmlNode* child) {
  if (!parent || !child) Fail(E_INVALIDARG);
  // An attached node has to be removed first, since its single next_ link cannot serve two lists.
  // Processing instructions are accepted only directly below the document.
  if (child->attached_ || (child->kind_ != XmlNodeKind::kElement && child->kind_ != XmlNodeKind::kText)) Fail(E_FAIL);
  // Holds looks only below the child, so the child itself needs this test of its own.
  if (child == parent) Fail(E_FAIL);
  // Only an element with children can hold `parent`; a fresh leaf needs no
  // search of its subtree.
  if (child->kind_ == XmlNodeKind::kElement && static_cast<XmlElement*>(child)->first_child_ && Holds(child, parent))
    Fail(E_FAIL);
  Append(parent, child);
}

namespace {
// 0 means no indentation, so counts are stored one higher: an indent of no tabs is 1. Larger
// counts are cut to kMaxIndentTabs.
std::uint8_t IndentMark(std::uint32_t tabs) {
  return static_cast<std::uint8_t>(1 + std::min(tabs, XmlDocument::kMaxIndentTabs));
}
}  // namespace

void XmlDocument::AppendIndented(XmlElement* parent, XmlNode* child, std::uint32_t tabs) {
  AppendChild(parent, child);
  // Must come after AppendChild, which clears the mark.
  child->indent_before_ = IndentMark(tabs);
}

void XmlDocument::AppendNewElement(XmlElement* parent, XmlElement* child, std::uint32_t tabs,
                                   std::uint32_t parent_tabs) {
  if (!parent || !child) Fail(E_INVALIDARG);
  if (child->attached_ || child->first_child_ || child == parent) Fail(E_FAIL);
  if (parent->last_child_) parent->last_child_->indent_after_ = 0;
  Append(parent, child);
  child->indent_before_ = IndentMark(tabs);
  child->indent_after_ = IndentMark(parent_tabs);
}

void XmlDocument::SetIndentAfter(XmlNode* node, std::uint32_t tabs) {
  // A mark on a detached node would be lost, because appending resets it.
  if (!node || !node->attached_) Fail(E_INVALIDARG);
  node->indent_after_ = IndentMark(tabs);
}

void XmlDocument::ClearIndentAfter(XmlNode* node) {
  if (!node) Fail(E_INVALIDARG);
  node->indent_after_ = 0;
}

// Unlinks the child and returns the sibling before it, or null for the first. `previous` is only a
// guess that can save a walk: after B is removed from A, B, C, the returned A is the right guess
// for C.
XmlNode* XmlDocument::RemoveChild(XmlElement* parent, XmlNode* child, XmlNode* previous) {
  if (!parent || !child) Fail(E_INVALIDARG);
  if (!child->attached_) Fail(E_FAIL);
  // A right guess links to the child, which then is in the guessed node's
  // list; a last child must be the parent's own.
  if (parent->first_child_ == child) {
    previous = nullptr;
  } else if (!previous || !previous->attached_ || previous->next_ != child) {
    // A wrong guess costs a walk from the first child. Not finding the child there means that it
    // has another parent.
    previous = parent->first_child_;
    while (previous && previous->next_ != child) previous = previous->next_;
    if (!previous) Fail(E_FAIL);
  }
  // If the child ended another parent's list, that parent's last_child_ would be left pointing at
  // it. The test therefore comes before any link is changed.
  if (!child->next_ && parent->last_child_ != child) Fail(E_FAIL);
  if (previous) {
    previous->next_ = child->next_;
  } else {
    parent->first_child_ = child->next_;
  }
  // When the only child goes, `previous` is null and both ends of the list become null.
  if (parent->last_child_ == child) parent->last_child_ = previous;
  // The node keeps its memory and its own children, and can be appended again.
  child->attached_ = 0;
  child->next_ = nullptr;
  child->indent_before_ = child->indent_after_ = 0;
  return previous;
}

// Appends at the top level, where one element and processing instructions are allowed, but no
// text.
void XmlDocument::AppendChild(XmlNode* child) {
  if (!child) Fail(E_INVALIDARG);
  if (child->attached_) Fail(E_FAIL);
  if (child->kind_ == XmlNodeKind::kElement) {
    if (root_) Fail(E_FAIL);
    root_ = static_cast<XmlElement*>(child);
  } else if (child->kind_ == XmlNodeKind::kProcessingInstruction) {
    // An instruction with the target "xml" is the XML declaration, which may only open the
    // document.
    if (node_.first_child_ && static_cast<XmlProcessingInstruction*>(child)->Target() == kXml) Fail(E_FAIL);
  } else {
    Fail(E_FAIL);
  }
  Append(&node_, child);
}

const XmlSymbol* XmlDocument::AttributeName(XmlElement* element, std::u16string_view qualified_name) {
  if (!element || qualified_name.empty()) Fail(E_INVALIDARG);
  return Intern(qualified_name, SymbolKind::kName);
}

XmlAttribute* XmlDocument::AttributeFor(XmlElement* element, const XmlSymbol* name) {
  XmlAttribute** link = &element->first_attribute_;
  for (; *link; link = &(*link)->next)
    if ((*link)->name == name) return *link;
  auto* attribute = ::new (nodes_->Allocate(sizeof(XmlAttribute), alignof(XmlAttribute))) XmlAttribute{};
  attribute->name = name;
  *link = attribute;
  return attribute;
}

void XmlDocument::SetAttribute(XmlElement* element, std::u16string_view qualified_name, std::u16string_view value) {
  SetAttribute(element, AttributeName(element, qualified_name), value);
}

void XmlDocument::SetAttribute(XmlElement* element, Name name, std::u16string_view value) {
  if (!element || !name) Fail(E_INVALIDARG);
  // Everything that can fail comes before the element is touched.
  const bool declares = name->declares >= 0;
  const XmlSymbol* uri = declares ? InternUri(value) : nullptr;
  const char16_t* text = declares ? nullptr : CopyString(value, *nodes_);
  XmlAttribute* attribute = AttributeFor(element, name);
  if (declares) {
    attribute->kind = XmlValueKind::kNamespace;
    attribute->uri = uri;
  } else {
    attribute->kind = XmlValueKind::kString;
    attribute->text = text;
    attribute->length = static_cast<std::uint32_t>(value.size());
  }
}

void XmlDocument::SetAttributeInt(XmlElement* element, std::u16string_view qualified_name, std::int32_t value) {
  SetAttributeInt(element, AttributeName(element, qualified_name), value);
}

void XmlDocument::SetAttributeInt(XmlElement* element, Name name, std::int32_t value) {
  if (!element || !name) Fail(E_INVALIDARG);
  if (name->declares >= 0) {
    // A namespace declaration keeps its value as text, like any URI.
    char digits[kXmlNumberRoom];
    // The digits are interned as a URI by the call, so the temporary may end with this statement.
    return SetAttribute(element, name, WideDigits(digits, FormatXmlInt(value, digits)).View());
  }
  XmlAttribute* attribute = AttributeFor(element, name);
  // The number itself is kept, so no digits are written to the arena.
  attribute->kind = XmlValueKind::kInt;
  attribute->int_value = value;
}

void XmlDocument::SetAttributeFloat(XmlElement* element, std::u16string_view qualified_name, float value) {
  const XmlSymbol* name = AttributeName(element, qualified_name);
  // Declarations go through text here as well, because their attribute holds a URI symbol and not
  // a number.
  if (name->declares >= 0) {
    char digits[kXmlNumberRoom];
    return SetAttribute(element, qualified_name, WideDigits(digits, FormatXmlFloat(value, digits)).View());
  }
  XmlAttribute* attribute = AttributeFor(element, name);
  attribute->kind = XmlValueKind::kFloat;
  attribute->float_value = value;
}

void XmlDocument::SetText(XmlElement* element, std::u16string_view text) {
  if (!element) Fail(E_INVALIDARG);
  // The new node is made before the old children are let go, so running out of memory leaves the
  // element as it was.
  XmlText* node = text.empty() ? nullptr : CreateTextNode(text);
  for (XmlNode* child = element->first_child_; child;) {
    // Read first, because the link is cleared two lines on. The old children become detached one
    // by one and may be appended elsewhere.
    XmlNode* next = child->next_;
    child->attached_ = 0;
    child->next_ = nullptr;
    child = next;
  }
  element->first_child_ = element->last_child_ = nullptr;
  // Empty text leaves the element without children rather than with an empty text node.
  if (node) Append(element, node);
}

}  // namespace platform
