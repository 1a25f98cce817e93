#include "foundation/xml/xml_writer.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"
#include "platform/com.h"
#include "platform/xml_text_encoding.h"

namespace {

static_assert(sizeof(CFElementWriter) == 64, "keep an element's writer small");

constexpr std::u16string_view kDeclarationTarget = u"xml";
constexpr std::u16string_view kDeclarationData = u"version='1.0' encoding='UTF-8' standalone='yes'";
constexpr std::u16string_view kXmlnsPrefix = u"xmlns:";
constexpr std::u16string_view kOpacity = u"opacity";

// Indentation stops growing at this many TABs.
constexpr std::uint32_t kMaxIndent = 254;
static_assert(kMaxIndent <= platform::XmlDocument::kMaxIndentTabs);

// The TABs of an indentation at `depth`.
std::uint32_t IndentTabs(std::int32_t depth) {
  return depth <= 0 ? 0 : std::min(static_cast<std::uint32_t>(depth), kMaxIndent);
}

// Runs a document operation; its COM error becomes the filter's code.
template <class Operation>
auto OnDom(Operation&& operation) {
  try {
    return operation();
  } catch (const platform::ComError& error) {
    ThrowForHResult(error.Error(), FILTER_INTERNAL);
  }
}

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
      view_ = name;
      return;
    }
    const std::size_t length = p.size() + 1 + name.size();
    char16_t* out = buffer_;
    if (length > kRoom) {
      long_.resize(length);
      out = long_.data();
    }
    std::copy(p.begin(), p.end(), out);
    out[p.size()] = u':';
    std::copy(name.begin(), name.end(), out + p.size() + 1);
    view_ = {out, length};
  }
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
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFElementWriter

CFPackagePart* CFElementWriter::Part() const { return document_->OwnerPart(); }

CFElementWriter* CFElementWriter::NewChild(std::u16string_view qualified_name, std::u16string_view uri) {
  platform::XmlDocument& dom = document_->dom_;
  return NewChild(OnDom([&] { return dom.InternName(qualified_name); }), uri);
}

CFElementWriter* CFElementWriter::NewChild(platform::XmlDocument::Name name, std::u16string_view uri) {
  platform::XmlDocument& dom = document_->dom_;
  platform::XmlElement* node = OnDom([&] { return dom.CreateElement(name, uri); });
  // The node stays in the document's arena if the writer cannot be had; it
  // is never attached.
  CFElementWriter* child = document_->AllocateWriter();
  child->node_ = node;
  child->parent_ = this;
  child->depth_ = depth_ + 1;
  child->prev_ = last_child_;
  if (last_child_) {
    last_child_->next_ = child;
  } else {
    first_child_ = child;
  }
  last_child_ = child;
  return child;
}

CFElementWriter* CFElementWriter::AddChild(ELEMENT_ID element, const char16_t* prefix, const char16_t* uri) {
  if (!node_) ThrowFilterError(FILTER_INTERNAL);
  return AddChildIn(element, prefix, uri ? std::u16string_view(uri) : node_->NamespaceUri());
}

CFElementWriter* CFElementWriter::AddChild(ELEMENT_ID element, NAMESPACE_ID ns) {
  const NAMESPACE_ENTRY& row = NamespaceRow(ns);
  return AddChildIn(element, row.prefix, NamespaceUri(ns));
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

void CFElementWriter::SetAttributeUnsigned(std::u16string_view name, std::uint32_t value) {
  const WideNumber digits([value](char* out) { return FormatUnsigned(value, out); });
  SetAttributeString(name, digits.View());
}

void CFElementWriter::SetOpacity(std::uint32_t alpha) {
  if (alpha == 0) return;
  const std::int64_t rest = alpha >= 255 ? 0 : 255 - std::int64_t{alpha};
  SetAttributeFloat(kOpacity, static_cast<float>(static_cast<double>(rest) / 255.0));
}

void CFElementWriter::SetText(std::u16string_view text) {
  OnDom([&] { document_->dom_.SetText(node_, text); });
}

void CFElementWriter::SetTextInt(std::int32_t value) {
  const WideNumber digits([value](char* out) { return platform::FormatXmlInt(value, out); });
  SetText(digits.View());
}

void CFElementWriter::Close(bool is_last) {
  platform::XmlDocument& dom = document_->dom_;
  OnDom([&] {
    if (parent_) {
      // A line feed and the depth's TABs before the element, and after the
      // parent's last child the parent's own.
      dom.AppendIndented(parent_->node_, node_, IndentTabs(depth_));
      if (is_last) dom.SetIndentAfter(node_, IndentTabs(depth_ - 1));
    } else {
      dom.AppendChild(node_);
    }
  });
  closed_ = true;
}

void CFElementWriter::Finish(bool is_last) {
  if (closed_) return;
  // Post-order over the subtree along the links: every child before its
  // parent, siblings in order; attached writers (with their subtrees) are
  // passed over.
  auto first_open = [](CFElementWriter* child) {
    while (child && child->closed_) child = child->next_;
    return child;
  };
  CFElementWriter* writer = this;
  for (;;) {
    while (CFElementWriter* child = first_open(writer->first_child_)) writer = child;
    if (writer == this) break;
    writer->Close(writer->next_ == nullptr);
    CFElementWriter* sibling = first_open(writer->next_);
    writer = sibling ? sibling : writer->parent_;
  }
  Close(is_last);
}

void CFElementWriter::Unlink() {
  if (prev_) {
    prev_->next_ = next_;
  } else if (parent_) {
    parent_->first_child_ = next_;
  }
  if (next_) {
    next_->prev_ = prev_;
  } else if (parent_) {
    parent_->last_child_ = prev_;
  }
  prev_ = next_ = nullptr;
  parent_ = nullptr;
}

CFElementWriter* DiscardIfEmpty(CFElementWriter* child) {
  if (!child || child->first_child_ || !child->parent_ || child->closed_) return child;
  child->Unlink();
  child->document_->ReleaseWriter(child);
  return nullptr;
}

// ---------------------------------------------------------------------------
// CFDocumentWriter

FilterPtr<CFDocumentWriter> CFDocumentWriter::Create(CFPackagePart* part) {
  return MakeFilterUnique<CFDocumentWriter>(part);
}

CFDocumentWriter::CFDocumentWriter(CFPackagePart* part) : CFElementWriter(this), part_(part) {
  OnDom([&] { dom_.AppendChild(dom_.CreateProcessingInstruction(kDeclarationTarget, kDeclarationData)); });
}

CFDocumentWriter::~CFDocumentWriter() = default;

CFElementWriter* CFDocumentWriter::AllocateWriter() {
  void* block;
  if (free_writers_) {
    block = free_writers_;
    free_writers_ = free_writers_->next_;
  } else {
    if (!writers_) writers_.emplace();
    block = writers_->Allocate(sizeof(CFElementWriter), alignof(CFElementWriter));
  }
  return ::new (block) CFElementWriter(this);
}

void CFDocumentWriter::ReleaseWriter(CFElementWriter* writer) {
  writer->next_ = free_writers_;
  free_writers_ = writer;
}

void CFDocumentWriter::ReleaseElementWriters() {
  first_child_ = last_child_ = nullptr;
  free_writers_ = nullptr;
  writers_.reset();
}

platform::XmlDocument::Name CFDocumentWriter::ElementNameHandle(ELEMENT_ID element, const char16_t* prefix) {
  return NameHandle(element_names_, kElementCount, element, prefix, ElementName(element));
}

platform::XmlDocument::Name CFDocumentWriter::AttributeNameHandle(ATTRIBUTE_ID attribute, const char16_t* prefix) {
  return NameHandle(attribute_names_, kAttributeCount, attribute, prefix, AttributeName(attribute));
}

platform::XmlDocument::Name CFDocumentWriter::NameHandle(std::unique_ptr<NameSlot[]>& slots, std::size_t count,
                                                         int id, const char16_t* prefix,
                                                         const char16_t* local_name) {
  const std::u16string_view p = prefix ? std::u16string_view(prefix) : std::u16string_view();
  if (!slots) slots.reset(new NameSlot[count]());
  NameSlot& slot = slots[static_cast<std::size_t>(id)];
  if (slot.name && slot.prefix_length == p.size() && std::equal(p.begin(), p.end(), slot.prefix)) return slot.name;
  const QualifiedName name(prefix, local_name);
  const platform::XmlDocument::Name handle = OnDom([&] { return dom_.InternName(name.View()); });
  if (p.size() <= std::size(slot.prefix)) {
    std::copy(p.begin(), p.end(), slot.prefix);
    slot.prefix_length = static_cast<std::uint8_t>(p.size());
    slot.name = handle;
  }
  return handle;
}

void CFDocumentWriter::AddNamespaceDeclaration(const NAMESPACE_ENTRY& entry) {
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
  node_ = root;
  try {
    for (const NAMESPACE_ENTRY& entry : namespaces) AddNamespaceDeclaration(entry);
  } catch (...) {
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
    if (count == kNamespaceCount) ThrowFilterError(FILTER_INTERNAL);
    rows[count++] = NamespaceRow(id);
  }
  return CreateRoot(element, row.prefix, row.uri, std::span<const NAMESPACE_ENTRY>(rows, count));
}

void CFDocumentWriter::SaveToStream(platform::XmlBuffer& out) const {
  OnDom([&] { dom_.Save(out); });
}

void CFDocumentWriter::SaveToSink(platform::XmlSink& sink) const {
  OnDom([&] { dom_.Save(sink); });
}
