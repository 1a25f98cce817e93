/*
 * Builds an XML document tree through small writer objects and saves it whole or streams it in
 * pieces. AddChild turns an id and a prefix or namespace into a document handle, creates the node,
 * takes a writer from a pool and attaches the node with its indentation. The document writer holds
 * what the others share: the DOM, the remembered handles, the writer arenas and the list of free
 * writers. CreateRoot must come before AddChild, and Finish before a save, because the root joins
 * the document only then. While streaming, writers live in separate arenas that are dropped once
 * their elements are written.
 */
#include "foundation/xml/xml_writer.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"
#include "platform/com.h"
#include "platform/xml_text_encoding.h"

namespace {

// With 8-byte pointers this is four pointers (32 bytes), the 32-bit depth and one 32-bit word
// shared by the child count and the closed flag. A new field breaks the build here.
static_assert(sizeof(CFElementWriter) == 40, "keep an element's writer small");

constexpr std::u16string_view kDeclarationTarget = u"xml";
constexpr std::u16string_view kDeclarationData = u"version='1.0' encoding='UTF-8' standalone='yes'";
constexpr std::u16string_view kXmlnsPrefix = u"xmlns:";
constexpr std::u16string_view kOpacity = u"opacity";

// Indentation stops growing at this many TABs.
constexpr std::uint32_t kMaxIndent = 254;
static_assert(kMaxIndent <= platform::XmlDocument::kMaxIndentTabs);

// The TABs of an indentation at `depth`.
std::uint32_t IndentTabs(std::int32_t depth) {
  // The sign is tested before the cast, since a negative depth would turn into a huge unsigned
  // count. Depth 3 gives 3 TABs, depth 300 gives 254.
  return depth <= 0 ? 0 : std::min(static_cast<std::uint32_t>(depth), kMaxIndent);
}

// Runs a document operation; its COM error becomes the filter's code.
template <class Operation>
auto OnDom(Operation&& operation) {
  // Only ComError is translated; std::bad_alloc and the filter's own errors pass through
  // unchanged. Callers change their own state after this returns, so a failed operation skips
  // those changes.
  try {
    return operation();
  } catch (const platform::ComError& error) {
    ThrowForHResult(error.Error(), FILTER_INTERNAL);
  }
}

// The range check comes before the table lookup. Callers rely on it to reject a bad id before they
// index the per-id slots, which have no check of their own.
const char16_t* ElementName(ELEMENT_ID element) {
  if (element < 0 || element >= kElementCount) ThrowFilterError(FILTER_INTERNAL);
  return kElementNames[element];
}

const char16_t* AttributeName(ATTRIBUTE_ID attribute) {
  if (attribute < 0 || attribute >= kAttributeCount) ThrowFilterError(FILTER_INTERNAL);
  return kAttributeNames[attribute];
}

const NAMESPACE_ENTRY& NamespaceRow(NAMESPACE_ID ns) {
  if (ns < 0 || ns >= kNamespaceCount) ThrowFilterError(FILTER_INTERNAL);
  return kNamespaces[ns];
}

// The URIs of the namespace table as views, measured once.
std::u16string_view NamespaceUri(NAMESPACE_ID ns) {
  // Filled on the first call. A row without a URI yields an empty view, so callers need no null
  // test. `ns` is not checked here: NamespaceRow must have accepted it first.
  static const std::array<std::u16string_view, kNamespaceCount> uris = [] {
    std::array<std::u16string_view, kNamespaceCount> views{};
    for (int i = 0; i < kNamespaceCount; ++i) views[i] = kNamespaces[i].uri ? kNamespaces[i].uri : u"";
    return views;
  }();
  return uris[static_cast<std::size_t>(ns)];
}

// "prefix:name", or the name alone without a prefix; short names are built
// without allocating.
class QualifiedName {
 public:
  QualifiedName(const char16_t* prefix, std::u16string_view name) {
    const std::u16string_view p = prefix ? std::u16string_view(prefix) : std::u16string_view();
    if (p.empty()) {
      // Without a prefix nothing is copied: the view refers to the caller's characters, which must
      // outlive this object.
      view_ = name;
      return;
    }
    const std::size_t length = p.size() + 1 + name.size();
    char16_t* out = buffer_;
    // The length counts the colon: "ab" and "item" need 2 + 1 + 4 = 7 units. Up to 96 units stay
    // in the inline buffer, and 97 or more go to the heap string.
    if (length > kRoom) {
      long_.resize(length);
      out = long_.data();
    }
    std::copy(p.begin(), p.end(), out);
    out[p.size()] = u':';
    std::copy(name.begin(), name.end(), out + p.size() + 1);
    view_ = {out, length};
  }
  // The view usually points into this object's own buffer, so a copy would refer to the storage of
  // the original.
  QualifiedName(const QualifiedName&) = delete;
  QualifiedName& operator=(const QualifiedName&) = delete;
  std::u16string_view View() const { return view_; }

 private:
  static constexpr std::size_t kRoom = 96;
  char16_t buffer_[kRoom];
  std::u16string long_;
  std::u16string_view view_;
};

// The decimal digits of a number as UTF-16, for text content.
class WideNumber {
 public:
  // `format` writes at most kXmlNumberRoom ASCII characters and returns how many. No NUL is added,
  // so the length alone marks the end, and the view lasts only as long as this object.
  template <class Formatter>
  explicit WideNumber(Formatter&& format) {
    char digits[platform::kXmlNumberRoom];
    length_ = format(digits);
    for (std::size_t i = 0; i < length_; ++i) text_[i] = static_cast<unsigned char>(digits[i]);
  }
  std::u16string_view View() const { return {text_, length_}; }

 private:
  char16_t text_[platform::kXmlNumberRoom];
  std::size_t length_;
};

std::size_t FormatUnsigned(std::uint32_t value, char* out) {
  char reversed[16];
  std::size_t n = 0;
  // The digits come out lowest first and are reversed below: 305 gives '5', '0', '3', then "305".
  // Testing after the body makes 0 yield "0", and a 32-bit value needs at most 10 of the 16
  // places.
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// Whether the NUL-terminated `prefix` (null for none) is the `length` units
// at `held`.
bool SamePrefix(const char16_t* prefix, const char16_t* held, std::size_t length) {
  if (!prefix) return length == 0;
  // A shorter `prefix` stops the loop at its NUL, because held prefixes contain none, so nothing
  // is read past its end. The final test rejects a longer one: "ab" against a held "a" fails on
  // 'b'. Null and "" both match a held length of 0.
  for (std::size_t i = 0; i < length; ++i) {
    if (prefix[i] != held[i]) return false;
  }
  return prefix[length] == 0;
}

}  // namespace

// The remembered handles, inline where every element and attribute asks for
// them; NameHandle makes the others.
inline platform::XmlDocument::Name CFDocumentWriter::ElementNameHandle(ELEMENT_ID element, const char16_t* prefix) {
  // The range is tested before the slot is touched. A bad id falls through to the call below,
  // where ElementName throws while the arguments are evaluated, before NameHandle runs.
  if (element_names_ && element >= 0 && element < kElementCount) {
    const NameSlot& slot = element_names_[static_cast<std::size_t>(element)];
    if (slot.name && SamePrefix(prefix, slot.prefix, slot.prefix_length)) return slot.name;
  }
  return NameHandle(element_names_, kElementCount, element, prefix, ElementName(element));
}

inline platform::XmlDocument::Name CFDocumentWriter::AttributeNameHandle(ATTRIBUTE_ID attribute,
                                                                         const char16_t* prefix) {
  if (attribute_names_ && attribute >= 0 && attribute < kAttributeCount) {
    const NameSlot& slot = attribute_names_[static_cast<std::size_t>(attribute)];
    if (slot.name && SamePrefix(prefix, slot.prefix, slot.prefix_length)) return slot.name;
  }
  return NameHandle(attribute_names_, kAttributeCount, attribute, prefix, AttributeName(attribute));
}

inline platform::XmlDocument::ElementKind CFDocumentWriter::ElementKindHandle(ELEMENT_ID element, NAMESPACE_ID ns) {
  if (element_kinds_ && element >= 0 && element < kElementCount) {
    const KindSlot& slot = element_kinds_[static_cast<std::size_t>(element)];
    // A slot holds one namespace per element id, so an element asked for in turn in two namespaces
    // misses each time and goes through MakeElementKind again.
    if (slot.kind && slot.ns == ns) return slot.kind;
  }
  return MakeElementKind(element, ns);
}

// ---------------------------------------------------------------------------
// CFElementWriter

CFPackagePart* CFElementWriter::Part() const { return document_->OwnerPart(); }

CFElementWriter* CFElementWriter::NewChild(std::u16string_view qualified_name, std::u16string_view uri) {
  platform::XmlDocument& dom = document_->dom_;
  return NewChild(OnDom([&] { return dom.InternName(qualified_name); }), uri);
}

// Serves children whose namespace is given as a URI: the pair of name and URI is looked up in the
// document each time, since the remembered kinds are keyed by namespace id only.
CFElementWriter* CFElementWriter::NewChild(platform::XmlDocument::Name name, std::u16string_view uri) {
  platform::XmlDocument& dom = document_->dom_;
  return NewChild(OnDom([&] { return dom.InternElementKind(name, uri); }));
}

CFElementWriter* CFElementWriter::NewChild(platform::XmlDocument::ElementKind kind) {
  platform::XmlDocument& dom = document_->dom_;
  platform::XmlElement* node = OnDom([&] { return dom.CreateElement(kind); });
  // The node stays in the document's arena, never attached, if the writer
  // cannot be had.
  CFElementWriter* child = document_->AllocateWriter();
  // Must be read before the append, after which the last child is the new node itself. It is null
  // for a first child.
  platform::XmlNode* previous = node_->LastChild();
  // A line feed and the depth's TABs before the element, and after the
  // parent's last child the parent's own.
  OnDom([&] { dom.AppendNewElement(node_, node, IndentTabs(depth_ + 1), IndentTabs(depth_)); });
  child->node_ = node;
  child->parent_ = this;
  child->previous_ = previous;
  child->depth_ = depth_ + 1;
  // Counted only after the append has succeeded, so a failed child does not keep its parent from
  // being discarded as empty.
  ++children_;
  return child;
}

CFElementWriter* CFElementWriter::AddChild(ELEMENT_ID element, const char16_t* prefix, const char16_t* uri) {
  // Checked here as well as in AddChildIn, because a null `uri` makes the next line read the
  // namespace from the element.
  if (!node_) ThrowFilterError(FILTER_INTERNAL);
  return AddChildIn(element, prefix, uri ? std::u16string_view(uri) : node_->NamespaceUri());
}

CFElementWriter* CFElementWriter::AddChild(ELEMENT_ID element, NAMESPACE_ID ns) {
  const platform::XmlDocument::ElementKind kind = document_->ElementKindHandle(element, ns);
  if (!node_) ThrowFilterError(FILTER_INTERNAL);
  return NewChild(kind);
}

CFElementWriter* CFElementWriter::AddChildIn(ELEMENT_ID element, const char16_t* prefix, std::u16string_view uri) {
  const platform::XmlDocument::Name name = document_->ElementNameHandle(element, prefix);
  if (!node_) ThrowFilterError(FILTER_INTERNAL);
  return NewChild(name, uri);
}

void CFElementWriter::SetAttr(ATTRIBUTE_ID attribute, const char16_t* prefix, std::u16string_view value) {
  const platform::XmlDocument::Name name = document_->AttributeNameHandle(attribute, prefix);
  OnDom([&] { document_->dom_.SetAttribute(node_, name, value); });
}

void CFElementWriter::SetAttrInt(ATTRIBUTE_ID attribute, const char16_t* prefix, std::int32_t value) {
  const platform::XmlDocument::Name name = document_->AttributeNameHandle(attribute, prefix);
  OnDom([&] { document_->dom_.SetAttributeInt(node_, name, value); });
}

void CFElementWriter::SetAttributeString(std::u16string_view name, std::u16string_view value) {
  OnDom([&] { document_->dom_.SetAttribute(node_, name, value); });
}

void CFElementWriter::SetAttributeLong(std::u16string_view name, std::int32_t value) {
  OnDom([&] { document_->dom_.SetAttributeInt(node_, name, value); });
}

void CFElementWriter::SetAttributeFloat(std::u16string_view name, float value) {
  OnDom([&] { document_->dom_.SetAttributeFloat(node_, name, value); });
}

// Formats the digits itself and stores them as a string, because values above 2147483647 do not
// fit the signed setter. 4294967295 is written in full.
void CFElementWriter::SetAttributeUnsigned(std::u16string_view name, std::uint32_t value) {
  const WideNumber digits([value](char* out) { return FormatUnsigned(value, out); });
  SetAttributeString(name, digits.View());
}

void CFElementWriter::SetOpacity(std::uint32_t alpha) {
  if (alpha == 0) return;
  // A larger alpha means less opacity: 51 gives 204 / 255 = 0.8. Values above 255 are clamped so
  // that the result never goes below 0.
  const std::int64_t rest = alpha >= 255 ? 0 : 255 - std::int64_t{alpha};
  SetAttributeFloat(kOpacity, static_cast<float>(static_cast<double>(rest) / 255.0));
}

void CFElementWriter::SetText(std::u16string_view text) {
  platform::XmlDocument& dom = document_->dom_;
  OnDom([&] {
    platform::XmlNode* first = node_->FirstChild();
    // An empty element, or one holding a single text node, has no child elements to keep, so its
    // text can be replaced directly.
    if (!first || (first->Kind() == platform::XmlNodeKind::kText && !first->NextSibling())) {
      dom.SetText(node_, text);
      return;
    }
    // Child elements made before the text stay, after it.
    std::vector<platform::XmlNode*> elements;
    // The elements are collected before SetText replaces the content and the sibling links with
    // it. Only elements are kept; old text nodes are dropped. If the vector cannot grow, the tree
    // is still untouched.
    for (platform::XmlNode* child = first; child; child = child->NextSibling())
      if (child->Kind() == platform::XmlNodeKind::kElement) elements.push_back(child);
    dom.SetText(node_, text);
    for (platform::XmlNode* element : elements) dom.AppendIndented(node_, element, IndentTabs(depth_ + 1));
    // The last element put back gets the parent's indentation after it, so that the end tag stands
    // on its own line again.
    if (!elements.empty()) dom.SetIndentAfter(elements.back(), IndentTabs(depth_));
  });
}

void CFElementWriter::SetTextInt(std::int32_t value) {
  const WideNumber digits([value](char* out) { return platform::FormatXmlInt(value, out); });
  SetText(digits.View());
}

void CFElementWriter::Finish(bool) {
  if (closed_) return;
  // Only the root has no parent. A document writer without a root element is merely marked closed.
  // If the append throws, neither flag is set and the call can be repeated.
  if (!parent_ && node_) {
    OnDom([&] { document_->dom_.AppendChild(node_); });
    document_->finished_ = true;
  }
  closed_ = 1;
}

// finished_ belongs to the document, so finishing the root closes every writer of the part at
// once, without visiting them.
bool CFElementWriter::IsClosed() const { return closed_ || document_->finished_; }

CFElementWriter* DiscardIfEmpty(CFElementWriter* child) {
  if (!child || child->children_ != 0 || !child->parent_ || child->IsClosed()) return child;
  // Read up front because ReleaseWriter reuses the child's parent_ as the link of the free list.
  CFElementWriter* parent = child->parent_;
  platform::XmlDocument& dom = child->document_->dom_;
  OnDom([&] {
    // Text given to the parent afterwards may have detached the element.
    if (!child->node_->IsAttached()) return;
    // Has to be known before the removal, which changes the parent's last child.
    const bool was_last = parent->node_->LastChild() == child->node_;
    platform::XmlNode* previous = dom.RemoveChild(parent->node_, child->node_, child->previous_);
    // The indentation before the parent's end tag followed the removed element, so the new last
    // element needs its own. With no element before it there is nothing to indent.
    if (was_last && previous && previous->Kind() == platform::XmlNodeKind::kElement)
      dom.SetIndentAfter(previous, IndentTabs(parent->depth_));
  });
  // A parent whose only child is discarded drops from 1 to 0 and can then be discarded itself, so
  // nested empty containers are taken back from the inside out.
  --parent->children_;
  child->document_->ReleaseWriter(child);
  return nullptr;
}

// ---------------------------------------------------------------------------
// CFDocumentWriter

FilterPtr<CFDocumentWriter> CFDocumentWriter::Create(CFPackagePart* part) {
  return MakeFilterUnique<CFDocumentWriter>(part);
}

// The base class receives `this` as its document, making this object the writer of its own root;
// it only stores the pointer, as dom_ is not constructed yet. The declaration is appended now so
// that it comes before the root.
CFDocumentWriter::CFDocumentWriter(CFPackagePart* part) : CFElementWriter(this), part_(part) {
  OnDom([&] { dom_.AppendChild(dom_.CreateProcessingInstruction(kDeclarationTarget, kDeclarationData)); });
}

CFDocumentWriter::~CFDocumentWriter() = default;

// Takes a discarded writer first, then the newest row's arena or the stream arena while streaming,
// and otherwise the ordinary pool, made at first use. Writers have a trivial destructor, so an
// arena can be dropped without destroying them one by one.
CFElementWriter* CFDocumentWriter::AllocateWriter() {
  void* block;
  if (free_writers_) {
    block = free_writers_;
    // The link must be read before the block is constructed anew, which resets parent_ to null.
    free_writers_ = free_writers_->parent_;
  } else if (streaming_writers_) {
    platform::Arena& arena = row_writers_.empty() ? stream_writers_ : *row_writers_.back();
    block = arena.Allocate(sizeof(CFElementWriter), alignof(CFElementWriter));
  } else {
    if (!writers_) writers_.emplace();
    block = writers_->Allocate(sizeof(CFElementWriter), alignof(CFElementWriter));
  }
  return ::new (block) CFElementWriter(this);
}

void CFDocumentWriter::StartStream(platform::XmlSink& sink, CFElementWriter* container) {
  if (!node_ || !container || container->document_ != this || IsClosed()) ThrowFilterError(FILTER_INTERNAL);
  OnDom([&] { dom_.StartStream(sink, node_, container->node_); });
  free_writers_ = nullptr;  // writers made from now on are given back with their elements
  streaming_writers_ = true;
}

// Every writer made for the written children goes at once. The free list is cleared too, since its
// blocks may lie in the arenas emptied here. rows_table_ must be forgotten as well: a later
// table's writer could get the same address and be taken for the old one.
void CFDocumentWriter::StreamChildren() {
  OnDom([&] { dom_.StreamChildren(); });
  free_writers_ = nullptr;
  stream_writers_.Reset();
  row_writers_.clear();
  rows_table_ = nullptr;
  row_writer_floor_ = 0;
}

void CFDocumentWriter::BeginStreamedRow() {
  OnDom([&] { dom_.BeginStreamedRow(); });
  row_writers_.push_back(std::make_unique<platform::Arena>());
  free_writers_ = nullptr;  // the row's writers come from its own arena, never an older row's
}

void CFDocumentWriter::StreamRows(CFElementWriter* table) {
  if (!table || table->document_ != this) ThrowFilterError(FILTER_INTERNAL);
  OnDom([&] { dom_.StreamRows(table->node_); });
  free_writers_ = nullptr;
  if (table != rows_table_) {
    // The table's writer may lie in the rows' writers made so far.
    rows_table_ = table;
    // The newest arena belongs to the table's current row; those before it may hold the table's
    // own writer and are kept. With two arenas present the floor is 1.
    row_writer_floor_ = row_writers_.empty() ? 0 : row_writers_.size() - 1;
  }
  if (row_writers_.size() > row_writer_floor_ + 1) {
    // Drops the arenas from the floor up to, but not including, the newest. With floor 1 and
    // arenas A, B, C, only B goes: A may hold the table's writer and C holds the row still in use.
    row_writers_.erase(row_writers_.begin() + static_cast<std::ptrdiff_t>(row_writer_floor_), row_writers_.end() - 1);
  }
}

void CFDocumentWriter::FinishStream() {
  // The root has to be finished before the DOM ends the stream. Finish does nothing if the root
  // was closed earlier.
  Finish();
  OnDom([&] { dom_.FinishStream(); });
  streaming_writers_ = false;
}

void CFDocumentWriter::ReleaseWriter(CFElementWriter* writer) {
  writer->parent_ = free_writers_;
  free_writers_ = writer;
}

void CFDocumentWriter::ReleaseElementWriters() {
  // The root's count is reset with the pool, so HasChildren on the root returns false from here on
  // although its elements are still in the document.
  children_ = 0;
  free_writers_ = nullptr;
  writers_.reset();
}

platform::XmlDocument::ElementKind CFDocumentWriter::MakeElementKind(ELEMENT_ID element, NAMESPACE_ID ns) {
  const char16_t* local_name = ElementName(element);
  if (!element_kinds_) element_kinds_.reset(new KindSlot[kElementCount]());
  KindSlot& slot = element_kinds_[static_cast<std::size_t>(element)];
  // NamespaceRow checks `ns` here, before NamespaceUri uses it as an unchecked index. The slot is
  // filled only after both lookups succeed, so a failure leaves the former entry usable.
  const platform::XmlDocument::Name name = NameHandle(element_names_, kElementCount, element, NamespaceRow(ns).prefix,
                                                      local_name);
  const platform::XmlDocument::ElementKind kind = OnDom([&] { return dom_.InternElementKind(name, NamespaceUri(ns)); });
  slot = KindSlot{kind, ns};
  return kind;
}

platform::XmlDocument::Name CFDocumentWriter::NameHandle(std::unique_ptr<NameSlot[]>& slots, std::size_t count,
                                                         int id, const char16_t* prefix,
                                                         const char16_t* local_name) {
  if (!slots) slots.reset(new NameSlot[count]());
  NameSlot& slot = slots[static_cast<std::size_t>(id)];
  if (slot.name && SamePrefix(prefix, slot.prefix, slot.prefix_length)) return slot.name;
  const std::u16string_view p = prefix ? std::u16string_view(prefix) : std::u16string_view();
  const QualifiedName name(prefix, local_name);
  const platform::XmlDocument::Name handle = OnDom([&] { return dom_.InternName(name.View()); });
  // A slot has room for 7 units. A longer prefix still gets a valid handle, but it is looked up
  // again on each request and the slot keeps its earlier entry.
  if (p.size() <= std::size(slot.prefix)) {
    std::copy(p.begin(), p.end(), slot.prefix);
    slot.prefix_length = static_cast<std::uint8_t>(p.size());
    slot.name = handle;
  }
  return handle;
}

void CFDocumentWriter::AddNamespaceDeclaration(const NAMESPACE_ENTRY& entry) {
  // A row without a prefix or URI is skipped without an error; no default namespace is declared
  // through this path.
  if (!entry.prefix || !*entry.prefix || !entry.uri) return;
  const std::u16string_view prefix(entry.prefix);
  std::u16string name;
  name.reserve(kXmlnsPrefix.size() + prefix.size());
  name.append(kXmlnsPrefix).append(prefix);
  SetAttributeString(name, entry.uri);
}

CFElementWriter* CFDocumentWriter::CreateRoot(ELEMENT_ID element, const char16_t* prefix, const char16_t* uri,
                                              std::span<const NAMESPACE_ENTRY> namespaces) {
  const QualifiedName name(prefix, ElementName(element));
  if (node_) ThrowFilterError(FILTER_INTERNAL);
  const std::u16string_view ns = uri ? std::u16string_view(uri) : std::u16string_view();
  platform::XmlElement* root = OnDom([&] { return dom_.CreateElement(name.View(), ns); });
  // Set before the declarations because they are written as attributes of node_. Until Finish the
  // root stays outside the document.
  node_ = root;
  try {
    for (const NAMESPACE_ENTRY& entry : namespaces) AddNamespaceDeclaration(entry);
  } catch (...) {
    // Clearing it lets CreateRoot be called again; otherwise the check above would refuse a second
    // attempt.
    node_ = nullptr;  // a failed root is not kept
    throw;
  }
  return this;
}

CFElementWriter* CFDocumentWriter::CreateRoot(ELEMENT_ID element, NAMESPACE_ID ns,
                                              std::initializer_list<NAMESPACE_ID> declared) {
  const NAMESPACE_ENTRY& row = NamespaceRow(ns);
  NAMESPACE_ENTRY rows[kNamespaceCount];
  std::size_t count = 0;
  for (const NAMESPACE_ID id : declared) {
    // Repeated ids are not merged, so a list longer than the table is possible and is refused
    // before it overruns the array.
    if (count == kNamespaceCount) ThrowFilterError(FILTER_INTERNAL);
    rows[count++] = NamespaceRow(id);
  }
  return CreateRoot(element, row.prefix, row.uri, std::span<const NAMESPACE_ENTRY>(rows, count));
}

void CFDocumentWriter::SaveToStream(platform::XmlBuffer& out) const {
  // Writes what the document holds at this moment; the root is part of that only after Finish.
  OnDom([&] { dom_.Save(out); });
}

void CFDocumentWriter::SaveToSink(platform::XmlSink& sink) const {
  OnDom([&] { dom_.Save(sink); });
}
