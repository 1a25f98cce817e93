/*
 * Collects the parts and relationships of a package and turns them into zip entries. Callers add
 * parts and relationships to the writer, fill the documents or attach binary data, then call
 * Assemble once and SaveToGlobal after it. A part's document can stay in memory until Assemble, or
 * be compressed piece by piece into its own entry while it is still being made. Assemble writes
 * the content types first, then the relationships, the documents and the binary parts, and frees
 * each document as soon as it is stored. Parts and relationships belong to the writer or part that
 * created them; callers get plain pointers.
 */
#include "foundation/package/package_writer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"

namespace {

// AddPart accepts types from here up. The negative ones have no row in kContentTypes, so such a
// part gets no Override.
constexpr CONTENT_TYPE kLowestContentType = -3;
constexpr std::u16string_view kContentTypesEntry = u"[Content_Types].xml";
constexpr std::u16string_view kPackageRelationshipsEntry = u"_rels/.rels";
constexpr std::u16string_view kRelationshipsFolder = u"_rels/";
constexpr std::u16string_view kRelationshipsSuffix = u".rels";
constexpr std::u16string_view kExternal = u"External";

// The Default entries of "[Content_Types].xml", in this order.
struct DefaultType {
  const char16_t* extension;
  CONTENT_TYPE type;
};
// WriteContentTypes writes no Override for binary parts, so their type is declared only through
// the extension listed here. Extensions are given without the dot, and two may share a type, as
// "jpeg" and "jpg" do.
constexpr DefaultType kDefaultTypes[] = {
    {u"rels", CT_relationships}, {u"xml", CT_xml},  {u"jpeg", CT_jpeg}, {u"jpg", CT_jpeg},
    {u"bmp", CT_xBmp},           {u"gif", CT_gif},  {u"png", CT_png},   {u"tiff", CT_tiff},
    {u"tif", CT_tiff},           {u"wmf", CT_xWmf}, {u"emf", CT_xEmf},  {u"bin", CT_oleObject},
};

// The range test relies on the order of the CT_ values: moving one into or out of the span from
// CT_comments to CT_relationships changes which parts get a document.
bool HasXmlWriter(CONTENT_TYPE type) {
  return type == CT_extendedProperties || (type >= CT_comments && type <= CT_relationships);
}

// Type -1 passes here, so such a relationship can be kept, but BuildRelationshipsPart throws when
// it has to write one.
bool ValidRelationship(int mode, RELATIONSHIP_TYPE type) {
  return mode >= TARGET_MODE_NONE && mode <= TARGET_MODE_INTERNAL && type >= -1 && type < kRelationshipTypeCount;
}

PART_URI PackageRoot() {
  PART_URI root;
  InitPartUri(root, u"/", kUriKindLink);
  return root;
}

// The type indexes the table directly and must not be negative; BuildRelationshipsPart checks this
// before it calls.
std::u16string RelationshipTypeUri(RELATIONSHIP_TYPE type) {
  std::u16string uri(kRelationshipTypeBase);
  uri.append(kRelationshipTypes[type]);
  return uri;
}

enum class EntryResult { kAdded, kBadName, kNotCompressed, kDuplicate };

// Saved markup compressed as it comes, so that a large part is never held
// whole as text.
class DeflatingSink final : public platform::XmlSink {
 public:
  explicit DeflatingSink(PartDeflater& deflater) : deflater_(deflater) {}
  void Write(const std::uint8_t* data, std::size_t size) override { deflater_.Add(data, size); }

 private:
  // Only a reference, so the deflater must outlive the sink.
  PartDeflater& deflater_;
};

}  // namespace

// The entry of a part whose document is written while it is made.
struct CFPackagePart::STREAMED_ENTRY {
  // Members are constructed in the order of their declaration, and the deflater is given the
  // entry's address and the sink the deflater's. The three must keep this order, and the object
  // must stay at one address; it is therefore held through a pointer.
  STREAMED_ENTRY() : deflater(&entry), sink(deflater) {}
  Part entry;
  PartDeflater deflater;
  DeflatingSink sink;
  bool complete = false;  // the whole document is in the entry
};

// ---------------------------------------------------------------------------
// CFRelationship

CFRelationship::CFRelationship(CFPackageWriter* owner, const PART_URI& source, const PART_URI& target, int mode,
                               RELATIONSHIP_TYPE type, std::uint32_t id)
    : ids_(1), owner_(owner), type_(type), source_(source), target_(target), mode_(mode) {
  // An id of 0 asks for the next free number from NextRelationshipId; any other value is used as
  // given.
  ids_.SetIdNumber(0, id ? id : NextRelationshipId());
}

// ---------------------------------------------------------------------------
// CFPackagePart

CFPackagePart::CFPackagePart(CFPackageWriter* owner, const PART_URI& name, CONTENT_TYPE type)
    : owner_(owner), name_(name), type_(type) {
  // For other types writer_ stays null, and the streaming methods and StoreDocument return false.
  if (HasXmlWriter(type)) writer_ = CFDocumentWriter::Create(this);
}

// Defined in this file because STREAMED_ENTRY is complete only here, and destroying the owned
// entry needs the complete type.
CFPackagePart::~CFPackagePart() = default;

bool CFPackagePart::StreamChildren(CFElementWriter* container) {
  if (!StartStreaming(container)) return false;
  writer_->StreamChildren();
  return true;
}

// The first call opens the entry and starts the stream; later calls return true without looking at
// the container again. streamed_ is set only once everything has worked, so after a false return
// for a bad name or a failed Begin the document can still be stored whole.
bool CFPackagePart::StartStreaming(CFElementWriter* container) {
  if (!writer_ || (streamed_ && streamed_->complete)) return false;
  if (!streamed_) {
    FilterPtr<STREAMED_ENTRY> streamed = MakeFilterUnique<STREAMED_ENTRY>();
    if (!streamed->entry.SetName(GetZipEntryName(name_)) || streamed->deflater.Begin() != PART_OK) return false;
    writer_->StartStream(streamed->sink, container);
    streamed_ = std::move(streamed);
  }
  return true;
}

// Continues a stream that is already open but never opens one; StreamRows and StreamChildren do
// that.
bool CFPackagePart::BeginStreamedRow() {
  if (!writer_ || !streamed_ || streamed_->complete) return false;
  writer_->BeginStreamedRow();
  return true;
}

bool CFPackagePart::StreamRows(CFElementWriter* container, CFElementWriter* table) {
  if (!StartStreaming(container)) return false;
  writer_->StreamRows(table);
  return true;
}

// Finishes the part's compressed entry ahead of Assemble and frees the document. Without an open
// stream the whole document is saved in one go; otherwise only the rest is written. Once this has
// succeeded writer_ is null, so a second call returns false and no more content can be streamed.
bool CFPackagePart::StoreDocument() {
  if (!writer_) return false;
  if (!streamed_) {
    FilterPtr<STREAMED_ENTRY> streamed = MakeFilterUnique<STREAMED_ENTRY>();
    if (!streamed->entry.SetName(GetZipEntryName(name_)) || streamed->deflater.Begin() != PART_OK) return false;
    if (writer_->Node()) writer_->Finish();
    writer_->SaveToSink(streamed->sink);
    streamed_ = std::move(streamed);
  } else {
    writer_->FinishStream();
  }
  if (streamed_->deflater.End() != PART_OK) {
    streamed_.reset();
    return false;
  }
  // Tells Assemble to add the entry as it is, without touching writer_, which is released next.
  streamed_->complete = true;
  writer_.reset();
  return true;
}

CFRelationship* CFPackagePart::AddRelationship(const PART_URI& target, int mode, RELATIONSHIP_TYPE type,
                                               std::uint32_t id) {
  if (!ValidRelationship(mode, type)) return nullptr;
  // Room first (growing as a vector does), so that the id is never noted
  // for a relationship that could not be kept.
  if (relationships_.size() == relationships_.capacity()) {
    // From capacity 0 this asks for 8, from 8 for 16, then 32.
    relationships_.reserve(std::max<std::size_t>(8, 2 * relationships_.capacity()));
  }
  FilterPtr<CFRelationship> relationship = MakeFilterUnique<CFRelationship>(owner_, name_, target, mode, type, id);
  relationship_ids_.insert(relationship->IdNumber());
  relationships_.push_back(std::move(relationship));
  return relationships_.back().get();
}

// 0 is the request for a new number in AddRelationship, so it never counts as an id in use.
bool CFPackagePart::HasRelationshipId(std::uint32_t number) const {
  return number != 0 && relationship_ids_.contains(number);
}

bool CFPackagePart::IsBinary() const { return IsBinaryContentType(type_); }

// Keeps the pointer without copying, so the bytes must stay valid and unchanged until Assemble has
// compressed them. Data can be set once; a second call, a null pointer or a size of 0 is refused.
bool CFPackagePart::SetBinaryData(const void* bytes, std::uint32_t size) {
  if (data_ || !bytes || size == 0) return false;
  data_ = static_cast<const std::uint8_t*>(bytes);
  size_ = size;
  return true;
}

// Unlike SetBinaryData, this takes over the buffer's content, and data_ then points into owned_.
// If the part already has data, the caller's buffer is left untouched.
bool CFPackagePart::TakeBinaryBlock(CFByteBuffer& buffer) {
  if (data_) return false;
  owned_.MoveFrom(buffer);
  data_ = owned_.Data();
  size_ = owned_.Size();
  return true;
}

// The caller must pass in a null pointer; a non-null one gives false and changes nothing. True
// does not mean there is data: a part without any gives null and size 0.
bool CFPackagePart::GetBinaryData(const std::uint8_t*& bytes, std::uint32_t& size) const {
  if (bytes) return false;
  bytes = data_;
  size = data_ ? size_ : 0;
  return true;
}

// ---------------------------------------------------------------------------
// CFPackageWriter

FilterPtr<CFPackageWriter> CFPackageWriter::Create() { return MakeFilterUnique<CFPackageWriter>(); }

CFPackageWriter::CFPackageWriter() = default;

CFPackageWriter::~CFPackageWriter() = default;

// The parts are held by pointer, so the returned address stays valid while more parts are added.
// The order of the calls is also the order of the Overrides and of the entries within each group.
CFPackagePart* CFPackageWriter::AddPart(const PART_URI& name, CONTENT_TYPE type) {
  if (type < kLowestContentType || type >= kContentTypeCount) return nullptr;
  parts_.push_back(MakeFilterUnique<CFPackagePart>(this, name, type));
  return parts_.back().get();
}

CFRelationship* CFPackageWriter::AddPackageRelationship(const PART_URI& target, int mode, RELATIONSHIP_TYPE type,
                                                        std::uint32_t id) {
  if (!ValidRelationship(mode, type)) return nullptr;
  relationships_.push_back(MakeFilterUnique<CFRelationship>(this, PackageRoot(), target, mode, type, id));
  return relationships_.back().get();
}

// A null writer gives a null result, so callers can pass one on unchecked.
CFRelationship* AddPackageRelationship(CFPackageWriter* writer, const PART_URI& target, int mode,
                                       RELATIONSHIP_TYPE type, std::uint32_t id) {
  return writer ? writer->AddPackageRelationship(target, mode, type, id) : nullptr;
}

namespace {

// The compressor comes from the caller so that one can serve many entries.
EntryResult AddEntryTo(ZipPackage& package, std::u16string_view name, const void* bytes, std::size_t size,
                       PartCompressor& compressor) {
  Part entry;
  if (!entry.SetName(name)) return EntryResult::kBadName;
  if (entry.SetData(bytes, size, compressor) != PART_OK) return EntryResult::kNotCompressed;
  return package.AddPart(std::move(entry)) ? EntryResult::kAdded : EntryResult::kDuplicate;
}

// The relationships document of `list`; throws CFError 9 for a relationship
// that cannot be written as given.
void BuildRelationshipsPart(const RelationshipList& list, CFDocumentWriter& document) {
  CFElementWriter* root = document.CreateRoot(EL_Relationships, NS_packageRelationships);
  for (const auto& relationship : list) {
    const std::u16string target =
        MakeRelationshipTarget(relationship->Source(), relationship->Target(), relationship->Mode());
    // Checked before the type is used as a table index below. Throwing keeps a relationship from
    // being dropped without notice while the markup still refers to its id.
    if (target.empty() || relationship->Type() < 0) ThrowFilterError(FILTER_INTERNAL);
    CFElementWriter* element = root->AddChild(EL_Relationship);
    element->SetAttr(AT_Id, nullptr, relationship->GetId());
    element->SetAttr(AT_Type, nullptr, RelationshipTypeUri(relationship->Type()));
    element->SetAttr(AT_Target, nullptr, target);
    // Internal is the default when TargetMode is absent, so only external targets spell it out.
    if (relationship->Mode() == TARGET_MODE_EXTERNAL) element->SetAttr(AT_TargetMode, nullptr, kExternal);
  }
  root->Finish();
}

// Saves the document into a new entry of the package.
EntryResult AddDocumentTo(ZipPackage& package, std::u16string_view name, const CFDocumentWriter& document) {
  Part entry;
  if (!entry.SetName(name)) return EntryResult::kBadName;
  PartDeflater deflater(&entry);
  if (deflater.Begin() != PART_OK) return EntryResult::kNotCompressed;
  DeflatingSink sink(deflater);
  document.SaveToSink(sink);
  // The deflater holds the entry's address, so it has to end before the entry is moved into the
  // package.
  if (deflater.End() != PART_OK) return EntryResult::kNotCompressed;
  return package.AddPart(std::move(entry)) ? EntryResult::kAdded : EntryResult::kDuplicate;
}

}  // namespace

bool CFPackageWriter::AddDocumentEntry(std::u16string_view name, const CFDocumentWriter& document) {
  return AddDocumentTo(package_, name, document) == EntryResult::kAdded;
}

bool CFPackageWriter::WriteContentTypes() {
  FilterPtr<CFDocumentWriter> document = CFDocumentWriter::Create(nullptr);
  CFElementWriter* root = document->CreateRoot(EL_Types, NS_contentTypes);
  for (const DefaultType& entry : kDefaultTypes) {
    CFElementWriter* element = root->AddChild(EL_Default);
    element->SetAttr(AT_Extension, nullptr, entry.extension);
    element->SetAttr(AT_ContentType, nullptr, kContentTypes[entry.type]);
  }
  for (const auto& part : parts_) {
    // A part without a content type of the table has nothing to declare.
    if (part->IsBinary() || part->type_ < 0) continue;
    CFElementWriter* element = root->AddChild(EL_Override);
    element->SetAttr(AT_PartName, nullptr, part->name_.full_name);
    element->SetAttr(AT_ContentType, nullptr, kContentTypes[part->type_]);
  }
  root->Finish();
  return AddDocumentEntry(kContentTypesEntry, *document);
}

void CFPackageWriter::WriteRelationshipsEntry(const RelationshipList& list, std::u16string_view entry_name) {
  FilterPtr<CFDocumentWriter> document = CFDocumentWriter::Create(nullptr);
  BuildRelationshipsPart(list, *document);
  const EntryResult result = AddDocumentTo(package_, entry_name, *document);
  // Without its relationships the package would be delivered incomplete.
  if (result != EntryResult::kAdded) ThrowFilterError(FILTER_INTERNAL);
}

// A package without relationships of its own is a failure, since nothing would lead to its main
// document. Parts without any simply get no entry.
bool CFPackageWriter::WriteRelationshipParts() {
  if (relationships_.empty()) return false;
  WriteRelationshipsEntry(relationships_, kPackageRelationshipsEntry);
  for (const auto& part : parts_) {
    if (part->relationships_.empty()) continue;
    if (part->name_.file_name.empty()) ThrowFilterError(FILTER_INTERNAL);
    std::u16string name = GetZipFolderName(part->name_);
    // No slash is added here, so the folder name must bring its own: "word/" with the file
    // "document.xml" gives "word/_rels/document.xml.rels".
    name.append(kRelationshipsFolder).append(part->name_.file_name).append(kRelationshipsSuffix);
    WriteRelationshipsEntry(part->relationships_, name);
  }
  return true;
}

// Returns false without parts or after an earlier success. Other failures either return false or,
// for relationships, throw; in both cases assembled_ stays false and SaveToGlobal hands out
// nothing.
bool CFPackageWriter::Assemble() {
  if (assembled_ || parts_.empty()) return false;
  if (!WriteContentTypes()) return false;
  if (!WriteRelationshipParts()) return false;

  // From here on only the documents are needed, and each only until it is
  // stored.
  for (const auto& part : parts_) {
    if (!part->writer_) continue;
    if (part->writer_->Node()) part->writer_->Finish();
    part->writer_->ReleaseElementWriters();
  }
  for (const auto& part : parts_) {
    // A part is in one of three states here: it has a begun or finished entry, it has a document
    // that is still whole in memory, or it has neither. The entry is tested first because
    // StoreDocument leaves writer_ null.
    if (part->streamed_) {
      // The entry was begun, or made whole, while the document was made.
      if (!part->streamed_->complete) {
        part->writer_->FinishStream();
        if (part->streamed_->deflater.End() != PART_OK) return false;
      }
      if (!package_.AddPart(std::move(part->streamed_->entry))) return false;
      part->streamed_.reset();
    } else if (!part->writer_) {
      // Binary parts normally end up here and are added by the loop below.
      continue;
    } else if (!AddDocumentEntry(GetZipEntryName(part->name_), *part->writer_)) {
      return false;
    }
    // Freed inside the loop, so memory shrinks with each stored document instead of holding them
    // all to the end.
    part->writer_.reset();
  }
  // The binary parts (pictures, objects) share one compressor.
  PartCompressor compressor;
  for (const auto& part : parts_) {
    if (!part->IsBinary()) continue;
    // A binary part that never received data fails the whole package, because relationships
    // already written may point to it.
    if (!part->data_) return false;
    if (AddEntryTo(package_, GetZipEntryName(part->name_), part->data_, part->size_, compressor) !=
        EntryResult::kAdded)
      return false;
  }
  assembled_ = true;
  return true;
}

// The slot must exist and hold null, so that a handle the caller still owns is not overwritten. A
// refused call returns 0 and leaves the slot as it was.
std::uint32_t CFPackageWriter::SaveToGlobal(HGLOBAL* slot) {
  if (!slot || *slot || !assembled_) return 0;
  return package_.Save(slot);
}
