// The XML writer of the export: every XML part is built as a document tree
// through a small tree of writer objects, one per element, and saved as
// UTF-8 markup.
//
// A CFDocumentWriter owns the document of one part and is the writer of its
// root element; every other element is written through a CFElementWriter made
// by AddChild on the writer of its parent. Elements and attributes are named
// by their row in the vocabulary tables (ELEMENT_ID, ATTRIBUTE_ID) with an
// explicit namespace prefix, so the exporters never spell markup names.
//
// Every element is attached to its parent's element as soon as it is made,
// with its indentation: a child element is preceded by a line feed and
// min(depth, 254) TABs, and the last child of an element is followed by a
// line feed and min(depth - 1, 254) TABs, which puts the parent's end tag on
// a line of its own. Elements with text get no indentation inside. The root
// joins the document when the part is finished (Finish on the root).
// DiscardIfEmpty takes back an element that received no child element (the
// empty property containers that exporters open before they know whether
// anything goes in).
//
// Memory: the writers of one part come from a pool of the document writer
// and are released all at once with it (a discarded writer is reused by the
// next AddChild); the tree itself is the document's, so a writer holds only
// its element, its parent and what DiscardIfEmpty needs: 40 bytes.
//
// Failures: a failed document operation throws CFError through
// ThrowForHResult(hr, 9) (3 for out of memory, else 9); an element or
// attribute id outside its table, a root made twice, and a child of a writer
// that has no element yet throw CFError 9; allocation failure throws
// std::bad_alloc. A failed call leaves the tree as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <string_view>

#include "foundation/util/filter_ptr.h"
#include "foundation/vocabulary/vocabulary_types.h"
#include "platform/arena.h"
#include "platform/xml_dom.h"

class CFDocumentWriter;
class CFPackagePart;

class CFElementWriter {
 public:
  CFElementWriter(const CFElementWriter&) = delete;
  CFElementWriter& operator=(const CFElementWriter&) = delete;

  // A new detached child element "prefix:name" (the name alone when `prefix`
  // is null or empty) in namespace `uri`; a null `uri` means this element's
  // own namespace. The child comes after the children made before it.
  CFElementWriter* AddChild(ELEMENT_ID element, const char16_t* prefix = nullptr, const char16_t* uri = nullptr);
  // The same with the prefix and URI of a row of the namespace table (no
  // prefix when the row has none).
  CFElementWriter* AddChild(ELEMENT_ID element, NAMESPACE_ID ns);

  // Attribute "prefix:name" (the name alone when `prefix` is null or empty).
  // Attributes carry no namespace of their own: a prefixed one relies on a
  // declaration in scope (the root's namespace list).
  void SetAttr(ATTRIBUTE_ID attribute, const char16_t* prefix, std::u16string_view value);
  // Written in decimal.
  void SetAttrInt(ATTRIBUTE_ID attribute, const char16_t* prefix, std::int32_t value);

  // Attributes by qualified name.
  void SetAttributeString(std::u16string_view name, std::u16string_view value);
  void SetAttributeLong(std::u16string_view name, std::int32_t value);
  // Plain decimal, at most 7 significant digits, never an exponent.
  void SetAttributeFloat(std::u16string_view name, float value);
  void SetAttributeUnsigned(std::u16string_view name, std::uint32_t value);

  // "opacity" = (255 - alpha) / 255 as a float; nothing for alpha 0, 0 for
  // alpha 255 and above.
  void SetOpacity(std::uint32_t alpha);

  // The element's text (escaped when saved), in place of what it held.
  void SetText(std::u16string_view text);
  void SetTextInt(std::int32_t value);

  // Closes the writer: a root joins the document, finishing the part. The
  // other elements were attached when they were made; `is_last` is kept for
  // callers that finish a child and has no effect.
  void Finish(bool is_last = false);

  CFElementWriter* Parent() const { return parent_; }
  // 0 for the root, the parent's depth + 1 for a child.
  std::int32_t Depth() const { return depth_; }
  // Finished itself, or in a part whose root is finished.
  bool IsClosed() const;
  bool HasChildren() const { return children_ != 0; }
  CFDocumentWriter* Document() const { return document_; }
  // The package part the writer's document belongs to (may be null).
  CFPackagePart* Part() const;
  // The writer's element; null for a document writer before CreateRoot.
  platform::XmlElement* Node() const { return node_; }

 protected:
  explicit CFElementWriter(CFDocumentWriter* document) : document_(document) {}
  ~CFElementWriter() = default;

 private:
  friend class CFDocumentWriter;
  friend CFElementWriter* DiscardIfEmpty(CFElementWriter* child);

  CFElementWriter* NewChild(std::u16string_view qualified_name, std::u16string_view uri);
  CFElementWriter* NewChild(platform::XmlDocument::Name name, std::u16string_view uri);
  CFElementWriter* NewChild(platform::XmlDocument::ElementKind kind);
  CFElementWriter* AddChildIn(ELEMENT_ID element, const char16_t* prefix, std::u16string_view uri);

  platform::XmlElement* node_ = nullptr;
  CFElementWriter* parent_ = nullptr;  // also links the pool's free writers
  CFDocumentWriter* document_;
  // The node before this element among its parent's children when it was
  // made: where DiscardIfEmpty finds it without a walk.
  platform::XmlNode* previous_ = nullptr;
  std::int32_t depth_ = 0;
  std::uint32_t children_ : 31 = 0;  // child elements made and not discarded
  std::uint32_t closed_ : 1 = 0;
};

// Destroys `child` when it has no child element (attributes and text do not
// count) and is neither the root nor attached yet, and returns null; returns
// any other child (and null) unchanged. Its parent's last child afterwards is
// the one before it.
CFElementWriter* DiscardIfEmpty(CFElementWriter* child);

// The writer of one XML part: its document (with the XML declaration from the
// start) and its root element.
class CFDocumentWriter final : public CFElementWriter {
 public:
  // A document writer for `part` (null for a document outside the package
  // model) whose document holds the declaration
  // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>.
  static FilterPtr<CFDocumentWriter> Create(CFPackagePart* part);

  explicit CFDocumentWriter(CFPackagePart* part);
  ~CFDocumentWriter();

  // Makes the root element "prefix:name" in namespace `uri` and declares each
  // namespace of `namespaces` that has a prefix on it ("xmlns:p"), in list
  // order; returns this writer. The root's own namespace is declared on it
  // when saved.
  CFElementWriter* CreateRoot(ELEMENT_ID element, const char16_t* prefix, const char16_t* uri,
                              std::span<const NAMESPACE_ENTRY> namespaces = {});
  // The same with rows of the namespace table: the root in `ns` (with its
  // prefix, if any) and the declarations of `declared`.
  CFElementWriter* CreateRoot(ELEMENT_ID element, NAMESPACE_ID ns, std::initializer_list<NAMESPACE_ID> declared = {});

  // Writes the document's markup into `out`, replacing what it held.
  void SaveToStream(platform::XmlBuffer& out) const;
  // The same markup handed to `sink` in pieces.
  void SaveToSink(platform::XmlSink& sink) const;

  // Frees the writers of every element below the root at once, leaving the
  // document as it is; for a finished part whose writers are not used any
  // more (every pointer to them is invalid afterwards).
  void ReleaseElementWriters();

  // Streaming (platform::XmlDocument::StartStream), for a part too large to
  // hold: from StartStream on, the finished children of `container` (a
  // writer of this document, or the root) go to `sink` whenever
  // StreamChildren is called, and their elements and writers are given back:
  // every writer made since the stream started or since the last
  // StreamChildren is invalid afterwards; the container and the writers
  // above it stay. FinishStream finishes the root and writes the rest; the
  // sink has then received the markup that SaveToSink would have written.
  // Rows (platform::XmlDocument::StreamRows): BeginStreamedRow before each
  // row of the container's last child (a long table) is made; StreamRows
  // writes the table's finished rows and gives back their elements and
  // writers (those of every row but the last are invalid afterwards).
  void StartStream(platform::XmlSink& sink, CFElementWriter* container);
  void StreamChildren();
  void BeginStreamedRow();
  void StreamRows(CFElementWriter* table);
  void FinishStream();
  bool IsStreaming() const { return dom_.IsStreaming(); }

  platform::XmlDocument& Dom() { return dom_; }
  const platform::XmlDocument& Dom() const { return dom_; }
  CFPackagePart* OwnerPart() const { return part_; }

  // Bytes taken from the system by the document and the writers.
  std::size_t ArenaBytes() const { return dom_.ArenaBytes() + (writers_ ? writers_->BytesReserved() : 0); }

 private:
  friend class CFElementWriter;
  friend CFElementWriter* DiscardIfEmpty(CFElementWriter* child);

  CFElementWriter* AllocateWriter();
  void ReleaseWriter(CFElementWriter* writer);
  void AddNamespaceDeclaration(const NAMESPACE_ENTRY& entry);

  // The document's handle of "prefix:name" for an element or attribute id
  // (CFError 9 for an id outside its table), remembered per id with the
  // prefix it was last asked with: each name is built and looked up once.
  platform::XmlDocument::Name ElementNameHandle(ELEMENT_ID element, const char16_t* prefix);
  platform::XmlDocument::Name AttributeNameHandle(ATTRIBUTE_ID attribute, const char16_t* prefix);
  struct NameSlot {
    platform::XmlDocument::Name name = nullptr;
    std::uint8_t prefix_length = 0;
    char16_t prefix[7];
  };
  platform::XmlDocument::Name NameHandle(std::unique_ptr<NameSlot[]>& slots, std::size_t count, int id,
                                         const char16_t* prefix, const char16_t* local_name);
  // The document's handle of an element id in a namespace of the table
  // (CFError 9 for either outside its table), remembered per id with the
  // namespace it was last asked with.
  platform::XmlDocument::ElementKind ElementKindHandle(ELEMENT_ID element, NAMESPACE_ID ns);
  platform::XmlDocument::ElementKind MakeElementKind(ELEMENT_ID element, NAMESPACE_ID ns);
  struct KindSlot {
    platform::XmlDocument::ElementKind kind = nullptr;
    NAMESPACE_ID ns = 0;
  };

  platform::XmlDocument dom_;
  std::optional<platform::Arena> writers_;
  platform::Arena stream_writers_;  // the writers made while streaming
  std::vector<std::unique_ptr<platform::Arena>> row_writers_;  // the rows' writers, the newest last
  CFElementWriter* rows_table_ = nullptr;  // the table whose rows StreamRows writes
  std::size_t row_writer_floor_ = 0;       // the first of row_writers_ that holds only its rows
  bool streaming_writers_ = false;
  CFElementWriter* free_writers_ = nullptr;
  CFPackagePart* part_;
  bool finished_ = false;  // the root has joined the document
  std::unique_ptr<NameSlot[]> element_names_;    // by element id, made at first use
  std::unique_ptr<NameSlot[]> attribute_names_;  // by attribute id
  std::unique_ptr<KindSlot[]> element_kinds_;    // by element id
};
