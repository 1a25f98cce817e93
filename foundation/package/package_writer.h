// The package model of the export and its assembly into a zip package: parts
// with names and content types (XML parts built through their own document
// writer, binary parts with borrowed or owned bytes), relationships from the
// package or from a part to a target, "[Content_Types].xml" and the
// relationship parts.
//
// Model operations give null or false for what they refuse (a content type,
// mode or relationship type outside its range, data set twice). Assemble
// gives false when the package cannot be built from the model as the model
// says (no parts, no package relationship, a duplicate entry name, a part
// that cannot be named, a binary part without data, a part that cannot be
// compressed); it throws CFError 9 when a relationship cannot be written as
// given (a source part without a file name, a relationships entry that
// cannot be named or collides, a relationship whose Target comes out empty
// or whose type is none) and std::bad_alloc when memory runs out. Whenever
// it does not return true the package must not be delivered.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/entry/heap.h"
#include "foundation/package/part_uri.h"
#include "foundation/package/relationship_id.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/byte_buffer.h"
#include "foundation/util/filter_ptr.h"
#include "foundation/vocabulary/vocabulary_types.h"
#include "foundation/xml/xml_writer.h"
#include "platform/win_types.h"

class CFPackageWriter;

// One relationship: its id, type, source, target and mode.
class CFRelationship {
 public:
  CFRelationship(CFPackageWriter* owner, const PART_URI& source, const PART_URI& target, int mode,
                 RELATIONSHIP_TYPE type, std::uint32_t id);

  const CFRIdOwner& Ids() const { return ids_; }
  // The id number and its text ("rId00001").
  std::uint32_t IdNumber() const { return ids_.GetIdNumber(0); }
  RelationshipIdText GetId() const { return ids_.GetId(0); }
  CFPackageWriter* Owner() const { return owner_; }
  RELATIONSHIP_TYPE Type() const { return type_; }
  const PART_URI& Source() const { return source_; }
  const PART_URI& Target() const { return target_; }
  int Mode() const { return mode_; }

 private:
  CFRIdOwner ids_;
  CFPackageWriter* owner_;
  RELATIONSHIP_TYPE type_;
  PART_URI source_;
  PART_URI target_;
  int mode_;
};

using RelationshipList = std::vector<FilterPtr<CFRelationship>, FilterAllocator<FilterPtr<CFRelationship>>>;

// One part of the package.
class CFPackagePart {
 public:
  // Made by CFPackageWriter::AddPart; `type` in -3..46. Parts of the content
  // types 13 and 16 to 34 get a document writer.
  CFPackagePart(CFPackageWriter* owner, const PART_URI& name, CONTENT_TYPE type);
  ~CFPackagePart();
  CFPackagePart(const CFPackagePart&) = delete;
  CFPackagePart& operator=(const CFPackagePart&) = delete;

  // A relationship from this part; `id` 0 takes NextRelationshipId. Null for
  // a mode outside -1..1 or a type outside -1..84.
  CFRelationship* AddRelationship(const PART_URI& target, int mode, RELATIONSHIP_TYPE type, std::uint32_t id = 0);
  // Whether one of the part's relationships has id `number` (0 never is).
  bool HasRelationshipId(std::uint32_t number) const;

  // Compresses the finished children of `container` (a writer of this part's
  // document) into the part's entry now rather than at Assemble, and gives
  // their memory back (CFDocumentWriter::StartStream: every writer made
  // since the last call is invalid afterwards). The first call starts the
  // entry; Assemble then completes it. The entry's bytes are those that
  // Assemble would have written. False when the part has no document or
  // its entry cannot be started.
  bool StreamChildren(CFElementWriter* container);
  // Row by row for the container's last child `table` (a long table):
  // BeginStreamedRow before each of its rows is made, StreamRows to write
  // the finished ones (CFDocumentWriter::StreamRows; it starts the entry
  // like StreamChildren). BeginStreamedRow does nothing, and gives false,
  // when the part is not streaming yet.
  bool BeginStreamedRow();
  bool StreamRows(CFElementWriter* container, CFElementWriter* table);
  // Compresses the part's finished document into its entry now rather than
  // at Assemble and gives the document back (GetWriter is null afterwards);
  // for the many small parts of a long document (its headers and footers),
  // which need not wait for the assembly together. False when the entry
  // cannot be made; the part then stays as it was, for Assemble.
  bool StoreDocument();

  // The part's document writer; null for parts without XML and after the
  // part was written by Assemble.
  CFDocumentWriter* GetWriter() const { return writer_.get(); }
  // Binary parts: content type 14 (OLE object), 36 to 41 and 43 to 46.
  bool IsBinary() const;

  // Borrows `size` bytes (they must outlive the assembly); false when data is
  // set already, `bytes` is null or `size` is 0.
  bool SetBinaryData(const void* bytes, std::uint32_t size);
  // Takes the buffer's block over as the part's data (`buffer` is left
  // empty); false when data is set already.
  bool TakeBinaryBlock(CFByteBuffer& buffer);
  // Gives the data (null and 0 when there is none) and true; false, without
  // touching anything, when `bytes` is not null on entry.
  bool GetBinaryData(const std::uint8_t*& bytes, std::uint32_t& size) const;

  const PART_URI& Name() const { return name_; }
  CONTENT_TYPE ContentType() const { return type_; }
  const RelationshipList& Relationships() const { return relationships_; }
  CFPackageWriter* Owner() const { return owner_; }

 private:
  friend class CFPackageWriter;
  struct STREAMED_ENTRY;
  // Starts the streamed entry on the first call; false when it cannot be.
  bool StartStreaming(CFElementWriter* container);

  CFPackageWriter* owner_;
  PART_URI name_;
  RelationshipList relationships_;
  // The id numbers of relationships_, for HasRelationshipId.
  std::unordered_set<std::uint32_t, std::hash<std::uint32_t>, std::equal_to<>, FilterAllocator<std::uint32_t>>
      relationship_ids_;
  FilterPtr<CFDocumentWriter> writer_;
  FilterPtr<STREAMED_ENTRY> streamed_;  // the entry that StreamChildren writes
  const std::uint8_t* data_ = nullptr;
  std::uint32_t size_ = 0;
  CFByteBuffer owned_;
  CONTENT_TYPE type_;
};

class CFPackageWriter {
 public:
  static FilterPtr<CFPackageWriter> Create();

  CFPackageWriter();
  ~CFPackageWriter();
  CFPackageWriter(const CFPackageWriter&) = delete;
  CFPackageWriter& operator=(const CFPackageWriter&) = delete;

  // Appends a part; null for a content type outside -3..46.
  CFPackagePart* AddPart(const PART_URI& name, CONTENT_TYPE type);
  // A relationship from the package ("/"); as CFPackagePart::AddRelationship.
  CFRelationship* AddPackageRelationship(const PART_URI& target, int mode, RELATIONSHIP_TYPE type,
                                         std::uint32_t id = 0);

  // Builds the zip entries from the model: "[Content_Types].xml", the
  // relationship parts, the XML parts (each root finished first if it was
  // not), the binary parts. True once; false afterwards. See the top of the
  // file for failures. Once the XML parts are reached, their element writers
  // are released, and each part's document writer once its entry is stored:
  // no writer of the model may be used after Assemble.
  bool Assemble();

  // Writes the assembled package into a new global block through `slot`,
  // which must hold null; returns its size. 0 (and nothing written) when the
  // slot is null or taken, the package is not assembled, or the zip package
  // cannot be saved.
  std::uint32_t SaveToGlobal(HGLOBAL* slot);

  bool IsAssembled() const { return assembled_; }
  const RelationshipList& PackageRelationships() const { return relationships_; }
  std::size_t PartCount() const { return parts_.size(); }
  CFPackagePart* PartAt(std::size_t index) const { return parts_[index].get(); }
  ZipPackage& Package() { return package_; }

 private:
  using PartList = std::vector<FilterPtr<CFPackagePart>, FilterAllocator<FilterPtr<CFPackagePart>>>;

  bool AddEntry(std::u16string_view name, const void* bytes, std::size_t size);
  bool AddDocumentEntry(std::u16string_view name, const CFDocumentWriter& document);
  bool WriteContentTypes();
  bool WriteRelationshipParts();
  void WriteRelationshipsEntry(const RelationshipList& list, std::u16string_view entry_name);

  RelationshipList relationships_;
  PartList parts_;
  ZipPackage package_;
  bool assembled_ = false;
};

// The free form of CFPackageWriter::AddPackageRelationship.
CFRelationship* AddPackageRelationship(CFPackageWriter* writer, const PART_URI& target, int mode,
                                       RELATIONSHIP_TYPE type, std::uint32_t id = 0);
