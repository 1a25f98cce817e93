// A small XML document object model and its serializer: the tree that the
// export builds for every XML part and saves as UTF-8 markup.
//
// Memory. Nodes, attribute records and strings live in the document's arena:
// building a part costs no allocation per node beyond the arena's blocks, and
// destroying the document frees everything at once. Element and attribute
// names and namespace URIs are interned: each distinct one is stored once,
// with its UTF-8 form ready for saving. Strings are copied in on creation, so
// the caller's strings may go away afterwards.
//
// Nodes are created detached and stay valid, attached or not, until their
// document is destroyed. A node belongs to the document that created it and
// may be appended only inside that document.
//
// Failures: allocation failure throws std::bad_alloc (also for a string of
// 2^32 or more units); a null or empty argument where one is required throws
// platform::ComError(E_INVALIDARG); a tree operation that the model forbids
// (see AppendChild) throws platform::ComError(E_FAIL). A failed call changes
// nothing.
//
// Saving (see Save):
// - UTF-8 without a byte-order mark; the document's children in order, each
//   followed by CR LF: the declaration, CR LF, the root element, CR LF. The
//   declaration's pseudo-attributes are written in double quotes
//   (<?xml version="1.0" encoding="UTF-8" standalone="yes"?>) whichever
//   quotes its data has; other processing instructions as given.
// - Text is written as given, with & < > escaped; attribute values in double
//   quotes with & < " escaped and TAB LF CR as &#9; &#10; &#13;. Characters
//   that XML 1.0 forbids are dropped and unpaired surrogates become U+FFFD,
//   in names, values and text alike (see xml_text_encoding.h). Names are
//   not checked otherwise: they come from the vocabulary, not from the host.
// - Integer values in decimal, float values in plain decimal with at most 7
//   significant digits and never an exponent (FormatXmlFloat).
// - An element without children is written <x/>, also after SetText with an
//   empty string.
// - Namespaces: an element's own namespace is declared on the element, before
//   its other attributes, when its prefix is not bound to its URI in scope
//   there. In scope are the namespaces of the ancestors (declared or already
//   bound) and the xmlns and xmlns:p attributes set on the ancestors and on
//   the element itself. An unprefixed element with no namespace URI under a
//   default namespace gets xmlns="". A prefixed element with no namespace URI
//   cannot be declared (a prefix cannot be unbound) and is written without a
//   declaration. An xmlns attribute on an element that binds the element's
//   own prefix to another URI is left out: the element keeps its namespace.
//   Attributes carry no namespace of their own: a prefixed attribute name is
//   written as given and relies on a declaration in scope.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/arena.h"

namespace platform {

class XmlDocument;
struct XmlSymbol;
struct XmlAttribute;
struct XmlElementName;

enum class XmlNodeKind : std::uint8_t { kDocument, kElement, kText, kProcessingInstruction };

class XmlNode {
 public:
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  XmlNodeKind Kind() const { return kind_; }
  // Whether an element or the document holds this node. Nodes keep no link
  // to their parent: the tree is walked from the top.
  bool IsAttached() const { return attached_ != 0; }
  XmlNode* NextSibling() const { return next_; }

 protected:
  explicit XmlNode(XmlNodeKind kind) : kind_(kind) {}
  ~XmlNode() = default;

 private:
  friend class XmlDocument;
  friend class XmlSaver;
  XmlNode* next_ = nullptr;
  XmlNodeKind kind_;
  // Line breaks that Save writes before and after the node: 1 + the TABs
  // that follow the line feed; 0 for none (see AppendIndented).
  std::uint8_t indent_before_ = 0;
  std::uint8_t indent_after_ = 0;
  std::uint8_t attached_ = 0;
};

// An element or the document: a node that holds children.
class XmlParentNode : public XmlNode {
 public:
  XmlNode* FirstChild() const { return first_child_; }
  XmlNode* LastChild() const { return last_child_; }

 protected:
  using XmlNode::XmlNode;
  ~XmlParentNode() = default;

 private:
  friend class XmlDocument;
  XmlNode* first_child_ = nullptr;
  XmlNode* last_child_ = nullptr;
};

class XmlElement final : public XmlParentNode {
 public:
  std::u16string_view QualifiedName() const;
  // The namespace URI given at creation; empty for none. The view stays valid
  // as long as the document and may be passed back to CreateElement.
  std::u16string_view NamespaceUri() const;

 private:
  friend class XmlDocument;
  friend class XmlSaver;
  explicit XmlElement(const XmlElementName* name) : XmlParentNode(XmlNodeKind::kElement), name_(name) {}
  ~XmlElement() = default;
  const XmlElementName* name_;  // the qualified name with the namespace URI
  XmlAttribute* first_attribute_ = nullptr;
};

class XmlText final : public XmlNode {
 public:
  std::u16string_view Text() const { return {reinterpret_cast<const char16_t*>(this + 1), length_}; }

 private:
  friend class XmlDocument;
  explicit XmlText(std::uint32_t length) : XmlNode(XmlNodeKind::kText), length_(length) {}
  ~XmlText() = default;
  std::uint32_t length_;  // the units follow the node in the arena
};

class XmlProcessingInstruction final : public XmlNode {
 public:
  std::u16string_view Target() const { return {target_, target_length_}; }
  std::u16string_view Data() const { return {data_, data_length_}; }

 private:
  friend class XmlDocument;
  XmlProcessingInstruction() : XmlNode(XmlNodeKind::kProcessingInstruction) {}
  ~XmlProcessingInstruction() = default;
  const char16_t* target_ = nullptr;
  const char16_t* data_ = nullptr;
  std::uint32_t target_length_ = 0;
  std::uint32_t data_length_ = 0;
};

// Growable storage for saved markup.
class XmlBuffer {
 public:
  XmlBuffer() = default;
  ~XmlBuffer();
  XmlBuffer(XmlBuffer&& other) noexcept;
  XmlBuffer& operator=(XmlBuffer&& other) noexcept;
  XmlBuffer(const XmlBuffer&) = delete;
  XmlBuffer& operator=(const XmlBuffer&) = delete;

  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  std::string_view View() const { return {reinterpret_cast<const char*>(data_), size_}; }
  void Clear() { size_ = 0; }

 private:
  friend class XmlBufferOutput;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Receives saved markup in pieces, in order. Whatever Write throws passes out
// of XmlDocument::Save.
class XmlSink {
 public:
  virtual void Write(const std::uint8_t* data, std::size_t size) = 0;

 protected:
  ~XmlSink() = default;
};

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // A detached element. `qualified_name` is "prefix:local" or "local" (not
  // empty); an empty `namespace_uri` means no namespace.
  XmlElement* CreateElement(std::u16string_view qualified_name, std::u16string_view namespace_uri);

  // A name interned once and then passed by handle in place of its text, for
  // callers that make many elements or attributes of the same name. A handle
  // belongs to its document and lives as long as it; E_INVALIDARG for an
  // empty name or a null handle.
  using Name = const XmlSymbol*;
  Name InternName(std::u16string_view qualified_name);
  XmlElement* CreateElement(Name name, std::u16string_view namespace_uri);
  // A name and a namespace URI interned together, for callers that make
  // many elements of one kind: creating one then looks nothing up. Handles
  // live as long as their document.
  using ElementKind = const XmlElementName*;
  ElementKind InternElementKind(Name name, std::u16string_view namespace_uri);
  XmlElement* CreateElement(ElementKind kind);

  // A detached text node holding `text` as given.
  XmlText* CreateTextNode(std::u16string_view text);

  // A detached processing instruction (`target` not empty). The declaration is
  // target "xml" with data "version='1.0' encoding='UTF-8' standalone='yes'";
  // it may only be the document's first child.
  XmlProcessingInstruction* CreateProcessingInstruction(std::u16string_view target, std::u16string_view data);

  // Appends a detached element or text node as the last child of `parent`.
  // E_FAIL for a node that is already attached, for other kinds of node, and
  // for a node that holds `parent` (which would make a cycle).
  void AppendChild(XmlElement* parent, XmlNode* child);

  // Indentation held by the nodes rather than in text nodes of its own:
  // AppendIndented appends `child` as AppendChild does, and Save writes a
  // line feed and `tabs` TABs (at most kMaxIndentTabs) just before it;
  // SetIndentAfter has one written just after `node` (an attached node),
  // where a text node appended next would stand. The markup is that of the
  // same text nodes appended in the same places. AppendChild clears both.
  static constexpr std::uint32_t kMaxIndentTabs = 254;
  void AppendIndented(XmlElement* parent, XmlNode* child, std::uint32_t tabs);
  // For an element just created (detached, without children): appends it
  // after `parent`'s last child with `tabs` TABs before it and
  // `parent_tabs` after it, taking the after-indentation off the child
  // that was last; the markup is that of AppendIndented, ClearIndentAfter
  // of the former last child and SetIndentAfter of the new one.
  void AppendNewElement(XmlElement* parent, XmlElement* child, std::uint32_t tabs, std::uint32_t parent_tabs);
  void SetIndentAfter(XmlNode* node, std::uint32_t tabs);
  void ClearIndentAfter(XmlNode* node);

  // Detaches `child` from `parent` and returns the node that came before it
  // (null when it was the first). `previous` is the caller's guess of that
  // node, taken when right; otherwise the children are walked. E_FAIL when
  // `child` is not a child of `parent`.
  XmlNode* RemoveChild(XmlElement* parent, XmlNode* child, XmlNode* previous);

  // Appends a detached processing instruction or element to the document.
  // E_FAIL for a node that is already attached, for a text node, for a second
  // element and for an "xml" processing instruction that would not come first.
  void AppendChild(XmlNode* child);

  // Sets an attribute of `element`: a new name is appended to the element's
  // attributes, a name already there gets the new value in its place.
  void SetAttribute(XmlElement* element, std::u16string_view qualified_name, std::u16string_view value);
  void SetAttributeInt(XmlElement* element, std::u16string_view qualified_name, std::int32_t value);
  void SetAttributeFloat(XmlElement* element, std::u16string_view qualified_name, float value);
  // The same by handle.
  void SetAttribute(XmlElement* element, Name name, std::u16string_view value);
  void SetAttributeInt(XmlElement* element, Name name, std::int32_t value);

  // Replaces the element's children with one text node holding `text` (with
  // no child at all when `text` is empty). The old children become detached.
  void SetText(XmlElement* element, std::u16string_view text);

  // The document's children: the declaration and the root element.
  XmlNode* FirstChild() const { return node_.FirstChild(); }
  XmlElement* Root() const { return root_; }

  // Writes the document's markup into `out`, replacing what it held (after a
  // failure `out` is empty).
  void Save(XmlBuffer& out) const;
  // Writes the document's markup into `sink` in pieces of 64 KiB (larger
  // only for a name longer than that).
  void Save(XmlSink& sink) const;

  // Streaming, for a part too large to hold whole. StartStream names the
  // root (attached to the document or not yet) and an element at or below
  // it, the container, whose children are written to `sink` ahead of the
  // rest. From then on every node, attribute and text that the document
  // makes must end up below the container. StreamChildren writes the
  // container's children as they are now, with what comes before them the
  // first time (the document's children before the root, the start tags
  // down to the container and the elements before them), detaches them and
  // gives back the memory of everything made since the stream started or
  // since the last StreamChildren: none of it may be used again. The
  // container's own children count as written: a later child follows them.
  // FinishStream writes the rest, so that the sink has received exactly what
  // Save would have written of the whole tree, and ends the stream; the
  // root must be attached by then. Save of a streaming document fails with
  // E_FAIL.
  //
  // Rows: the container's last child may be streamed a child at a time (a
  // long table row by row). BeginStreamedRow is called before each such
  // child's child (a row) is made: what is made from then on belongs to that
  // row. StreamRows(table), with `table` the container's last child, writes
  // what comes before the table, its start tag the first time, and every
  // child of the table but its last (the row being made), detaches them
  // and gives back the memory of the rows before the last; the table stays
  // open until StreamChildren or FinishStream writes its rest. Nodes of the
  // rows given back must not be used again.
  void StartStream(XmlSink& sink, XmlElement* root, XmlElement* container);
  void StreamChildren();
  void BeginStreamedRow();
  void StreamRows(XmlElement* table);
  void FinishStream();
  bool IsStreaming() const { return stream_ != nullptr; }

  // Bytes that the document's arena has taken from the system.
  std::size_t ArenaBytes() const { return arena_.BytesReserved() + stream_arena_.BytesReserved(); }

 private:
  friend class XmlSaver;
  class DocumentNode final : public XmlParentNode {
   public:
    DocumentNode() : XmlParentNode(XmlNodeKind::kDocument) {}
  };
  enum class SymbolKind : std::uint8_t { kName, kPrefix, kUri };

  struct StreamState;
  void OpenStream();
  const XmlNode* CloseOpenChild();
  struct StreamStateDelete {
    void operator()(StreamState* state) const noexcept;
  };

  const XmlSymbol* Intern(std::u16string_view text, SymbolKind kind);
  const XmlSymbol* InternUri(std::u16string_view uri);
  const XmlElementName* InternElementName(const XmlSymbol* name, const XmlSymbol* uri);
  XmlSymbol* NewSymbol(std::u16string_view text, SymbolKind kind, std::uint32_t hash);
  void Rehash();
  const char16_t* CopyString(std::u16string_view text, Arena& arena);
  const XmlSymbol* AttributeName(XmlElement* element, std::u16string_view qualified_name);
  XmlAttribute* AttributeFor(XmlElement* element, const XmlSymbol* name);
  void Append(XmlParentNode* parent, XmlNode* child);
  static bool Holds(const XmlNode* top, const XmlNode* node);

  Arena arena_;          // names, and the nodes made before a stream
  Arena stream_arena_;   // the nodes made while streaming, given back by StreamChildren
  std::vector<std::unique_ptr<Arena>> row_arenas_;  // the rows' nodes, the newest last
  std::size_t row_floor_ = 0;  // the first of them that holds only rows of the open table
  Arena* nodes_ = &arena_;  // where nodes, attributes and their strings go
  std::unique_ptr<StreamState, StreamStateDelete> stream_;
  DocumentNode node_;
  XmlElement* root_ = nullptr;
  std::vector<XmlSymbol*> symbols_;  // open addressing, a power of two long
  std::size_t symbol_count_ = 0;
  std::uint32_t prefix_count_ = 1;  // slot 0 is the empty prefix
  const XmlSymbol* last_uri_ = nullptr;
  std::vector<XmlElementName*> element_names_;  // open addressing, a power of two long
  std::size_t element_name_count_ = 0;
  const XmlElementName* last_element_name_ = nullptr;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace platform
