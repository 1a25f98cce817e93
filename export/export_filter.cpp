// The export filter object: construction, the checks made before anything
// is written, the fixed sequence of the export and the hand-over of the
// finished package.
#include "export/export_filter.h"

#include <cstring>

#include "foundation/entry/error.h"
#include "foundation/entry/heap.h"
#include "foundation/entry/host_memory.h"
#include "foundation/entry/host_params.h"
#include "foundation/hostblock/doc_info.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/package/part_uri.h"
#include "foundation/util/le_bytes.h"
#include "foundation/vocabulary/package_names.h"
#include "platform/file_io.h"

namespace {

using Header = HOST_BLOCK_HEADER<const std::uint8_t>;

constexpr std::u16string_view kMainDocumentName = u"/word/document.xml";

// The class name that marks an OLE record as an object item of the host.
constexpr char kObjectItemClass[] = "CQmobjItem";
// The terminating NUL is left out, which gives 10, because the record stores its class name with a
// length and IsQmObjectItem compares that length exactly.
constexpr std::size_t kObjectItemClassLength = sizeof kObjectItemClass - 1;
// The storage size at offset 38 is the last field of this header (38 + 4 = 42), so a record longer
// than 42 bytes can be read at every header offset used here.
constexpr std::uint32_t kObjectItemHeaderSize = 42;

// Parts that CreatePart makes, with their relationship and where it starts.
struct PartRelationship {
  CONTENT_TYPE type;
  RELATIONSHIP_TYPE relationship;
  bool from_package;
};
// The main document part is not listed, because BeginExport makes it and its relationship itself.
// A type added to CreatePart's callers needs a row here, or the call returns null.
constexpr PartRelationship kPartRelationships[] = {
    {CT_extendedProperties, RT_extended_properties, true},
    {CT_coreProperties, RT_package_metadata_core_properties, true},
    {CT_fontTable, RT_fontTable, false},
    {CT_footer, RT_footer, false},
    {CT_header, RT_header, false},
    {CT_numbering, RT_numbering, false},
    {CT_settings, RT_settings, false},
    {CT_styles, RT_styles, false},
};

}  // namespace

// The arguments are only stored; OpenHostBlock checks them. A null document leaves the block
// unattached, and the export then ends with FILTER_BAD_DOCUMENT.
CFExport::CFExport(HGLOBAL document, HANDLE file, HGLOBAL* result_slot, void* params, std::uint32_t* size)
    : file_(file), result_slot_(result_slot), params_(static_cast<std::uint8_t*>(params)), size_out_(size) {
  if (document) host_document_.AttachBorrowed(document);
  InitMembers();
}

// A nested instance gets no output target of its own. It is driven by RunNested, which neither
// saves nor delivers.
CFExport::CFExport(CFExport* parent, FRAME_ITEM* frame_item)
    : file_(INVALID_HANDLE_VALUE),
      result_slot_(nullptr),
      params_(nullptr),
      size_out_(nullptr),
      parent_(parent),
      frame_item_(frame_item) {
  InitMembers();
}

CFExport::~CFExport() { FreeCollectedObjects(); }

void CFExport::InitMembers() {
  para_format_ = {};
  para_format_extension_ = {};
  // The kind is set explicitly after the record is zeroed, so that the first paragraph format
  // starts outside any list.
  HOST_LIST_DESCRIPTOR<std::uint8_t>(para_format_extension_.RecordBytes()).SetKind(kListNone);
  list_state_ = LIST_NUMBER_STATE();
  Reset();
}

// The new object keeps plain pointers to both arguments, so the parent and the frame item must
// outlive it; the shared pointer covers the nested instance alone.
std::shared_ptr<CFExport> CFExport::CreateNested(CFExport& parent, FRAME_ITEM* frame_item) {
  return MakeFilterObject<CFExport>(&parent, frame_item);
}

// Clears the cursors, the package and the document values. The call arguments, the parent link,
// flags_, options_, the string pools, the fonts and the collected object lists keep their
// contents.
void CFExport::Reset() {
  package_size_ = 0;
  ResetFormatter(u' ');

  package_.reset();
  document_part_ = nullptr;
  container_ = nullptr;
  stream_container_ = nullptr;
  host_ = nullptr;
  host_size_ = 0;
  header_ = {};
  story_marker_ = kMarkerMain;

  blocks_left_ = 0;
  para_format_number_ = para_start_ = para_end_ = para_style_number_ = 0;
  run_ = {};
  run_extension_ = {};
  run_index_ = 0;
  char_format_ = FONT_ENTRY();
  char_pos_ = next_run_start_ = dropped_break_ = 0;
  page_format_ = PAGE_FORMAT();

  page_format_count_ = 0;
  page_format_data_ = nullptr;
  page_formats_.clear();
  sections_.clear();
  section_count_ = 0;
  doc_info_ = nullptr;
  doc_info_size_ = 0;
  doc_info_header_size_ = HOST_DOC_INFO<const std::uint8_t>::kSize;
  page_width_ = page_height_ = 0;
  left_margin_ = top_margin_ = right_margin_ = bottom_margin_ = -1;
  background_ = kNoPageBackground;
  title_bytes_ = path_bytes_ = doc_style_count_ = doc_string_count_ = 0;
  doc_string_bytes_ = 0;

  SetDefaultTabs(kDefaultTabWidth);

  for (auto& group : objects_written_) group[0] = group[1] = 0;
  object_name_counter_ = 0;
  field_id_ = 0;
  field_kind_ = 0;
  field_type_ = 0;
  style_count_ = 0;
  para_style_ = char_style_ = nullptr;
  symbol_font_ = 0;
  table_root_ = nullptr;
  table_ = nullptr;
  table_level_ = 0;
  next_table_pos_ = cell_end_ = 0;
  screen_dpi_x_ = screen_dpi_y_ = 0;

  drawing_id_ = kFirstDrawingId;
  frame_id_ = kFirstFrameId;
}

// The order carries dependencies: headers and footers come before the main document because its
// sections refer to their relationship ids, and saving comes after the last part is written. A
// step that fails throws, so DeliverPackage is reached only with a package that was assembled and
// saved.
void CFExport::Run() {
  BeginExport();
  ReadDocumentHeader();
  ReadSections();
  ScanSectionStartPages();
  WriteCoreProperties();
  WriteAppProperties();
  WriteStyles();
  CollectDocumentObjects();
  WriteHeadersFooters();
  WriteDocument(nullptr, kStoryMain);
  WriteNumbering();
  WriteFontTable();
  WriteSettings();
  SavePackage();
  DeliverPackage();
}

void CFExport::OpenHostBlock() {
  const std::size_t size = host_document_.Size();
  // A block that holds nothing beyond its header is rejected too. The size test also guarantees
  // that the header copy below stays inside the block.
  if (!host_document_.Handle() || size <= Header::kSize) ThrowFilterError(FILTER_BAD_DOCUMENT);
  host_ = static_cast<const std::uint8_t*>(host_document_.Lock());
  host_size_ = size;
  std::memcpy(header_.RecordBytes(), host_, Header::kSize);
  const Header header(header_.RecordBytes());
  host_version_ = header.Version();
  if (host_version_ < kHostVersionMin || host_version_ > kHostVersionMax) ThrowFilterError(FILTER_BAD_VERSION);
  if (header.TextBlockCount() == 0 || header.FirstBlockOffset() < Header::kSize) ThrowFilterError(FILTER_BAD_DOCUMENT);

  // A valid file handle takes precedence, and the result slot is then neither checked nor written.
  // Without a file the slot is the only destination, so an unwritable one ends the export before
  // any work is done.
  if (platform::IsInvalidFileHandle(file_)) {
    if (result_slot_ && IsBadWriteRange(result_slot_, sizeof(HGLOBAL))) result_slot_ = nullptr;
    if (!result_slot_) ThrowFilterError(FILTER_WRITE_FAILED);
  } else {
    flags_ |= kOutputToFile;
  }
  // Parameters are optional: a block that cannot be read in full is dropped and the export goes
  // on.
  if (params_ && IsBadReadRange(params_, FilterParams::kSize)) params_ = nullptr;

  InitDefaultTabs();
  // The value 96 stays in place when the query stores nothing, and a zero or negative answer is
  // replaced by it below, so both stored resolutions are positive.
  int dpi_x = 96, dpi_y = 96;
  GetScreenDpi(&dpi_x, &dpi_y);
  screen_dpi_x_ = dpi_x > 0 ? static_cast<std::uint32_t>(dpi_x) : 96;
  screen_dpi_y_ = dpi_y > 0 ? static_cast<std::uint32_t>(dpi_y) : 96;
  InitStringPool();
}

void CFExport::BeginExport() {
  OpenHostBlock();
  package_ = CFPackageWriter::Create();
  if (!package_) ThrowFilterError(FILTER_INTERNAL);
  PART_URI name;
  InitPartUri(name, kMainDocumentName, kUriKindPart);
  // CreatePart hangs most later parts on this one, so it has to exist before any of them is made.
  document_part_ = package_->AddPart(name, CT_documentMain);
  if (!document_part_ || !package_->AddPackageRelationship(name, TARGET_MODE_INTERNAL, RT_officeDocument))
    ThrowFilterError(FILTER_INTERNAL);
  // These faces enter the font list before ReadDocumentHeader runs, ahead of any font the document
  // brings. The Symbol index is kept for later use and handed on to nested instances.
  AddFont(u"Arial", 34, 0);
  AddFont(u"Times New Roman", 18, 0);
  symbol_font_ = AddFont(u"Symbol", 18, 2);
}

// Does for a text box what OpenHostBlock and BeginExport do for a document, but takes the block
// from the frame item and creates no package, so package_ stays null.
void CFExport::BeginNested(int story_kind) {
  if (!parent_ || !frame_item_) ThrowFilterError(FILTER_INTERNAL);
  const std::uint8_t* block = frame_item_->block;
  if (!block || frame_item_->block_size <= Header::kSize) ThrowFilterError(FILTER_BAD_DOCUMENT);
  std::memcpy(header_.RecordBytes(), block, Header::kSize);
  const Header header(header_.RecordBytes());
  host_version_ = header.Version();
  // Only a version that is too new counts as a version error here. One that is too old is reported
  // as a bad document, whereas OpenHostBlock gives FILTER_BAD_VERSION for both.
  if (host_version_ > kHostVersionMax) ThrowFilterError(FILTER_BAD_VERSION);
  if (host_version_ < kHostVersionMin || header.TextBlockCount() == 0 || header.FirstBlockOffset() < Header::kSize)
    ThrowFilterError(FILTER_BAD_DOCUMENT);
  // The block is not copied; the frame item's memory must stay in place until the nested story is
  // written.
  host_ = block;
  host_size_ = frame_item_->block_size;
  story_marker_ = story_kind == kStoryHeaderFooter ? kMarkerTextBoxInHeaderFooter : kMarkerTextBox;

  // Document information is optional for a text box. When it is absent or shorter than its fixed
  // record, the values from Reset remain: page size 0 and margins -1.
  if (frame_item_->doc_info && frame_item_->doc_info_size >= HOST_DOC_INFO<const std::uint8_t>::kSize) {
    const HOST_DOC_INFO<const std::uint8_t> info(frame_item_->doc_info);
    doc_info_ = frame_item_->doc_info;
    doc_info_size_ = frame_item_->doc_info_size;
    doc_info_header_size_ = info.HeaderSize();
    page_width_ = info.PageWidth();
    page_height_ = info.PageHeight();
    left_margin_ = info.LeftMargin();
    top_margin_ = info.TopMargin();
    right_margin_ = info.RightMargin();
    bottom_margin_ = info.BottomMargin();
    background_ = info.Background();
    title_bytes_ = info.TitleBytes();
    path_bytes_ = info.PathBytes();
    doc_style_count_ = info.StyleCount();
    doc_string_count_ = info.StringCount();
    doc_string_bytes_ = info.StringBytes();
  }

  const CFExport& parent = *parent_;
  // The table-cell flag is the only one inherited. Output, look-ahead, border and field flags
  // describe the parent's own progress and must not leak into the nested story.
  flags_ = parent.flags_ & kInTableCell;
  SetDefaultTabs(parent.default_tab_width_);
  options_ = parent.options_;
  // The styles and fonts themselves stay in the root instance, so the copied count and the Symbol
  // index remain valid there.
  style_count_ = parent.style_count_;
  document_path_ = parent.document_path_;
  symbol_font_ = parent.symbol_font_;
  screen_dpi_x_ = parent.screen_dpi_x_;
  screen_dpi_y_ = parent.screen_dpi_y_;
  InitStringPool();
}

void CFExport::RunNested(CFElementWriter* parent, int story_kind) {
  BeginNested(story_kind);
  WriteDocument(parent, story_kind);
}

CFDocumentWriter* CFExport::CreatePart(std::u16string_view name, CONTENT_TYPE type, CFRelationship** relationship) {
  // Cleared first, so that the caller sees null on every failing path below.
  if (relationship) *relationship = nullptr;
  const PartRelationship* row = nullptr;
  for (const PartRelationship& r : kPartRelationships) {
    if (r.type == type) row = &r;
  }
  // After SavePackage, and in a nested instance, package_ is null and the request ends here.
  if (!row || !package_) return nullptr;
  PART_URI uri;
  InitPartUri(uri, name, kUriKindPart);
  CFPackagePart* part = package_->AddPart(uri, type);
  if (!part) return nullptr;
  CFRelationship* made = nullptr;
  // The property parts are related from the package itself and need no main document. For the
  // others a missing document_part_ leaves the result null and the call fails.
  if (row->from_package) {
    made = package_->AddPackageRelationship(uri, TARGET_MODE_INTERNAL, row->relationship);
  } else if (document_part_) {
    made = document_part_->AddRelationship(uri, TARGET_MODE_INTERNAL, row->relationship);
  }
  if (!made) return nullptr;
  if (relationship) *relationship = made;
  return part->GetWriter();
}

void CFExport::ResetFormatter(char16_t fill) { formatter_.Reset(fill); }

void CFExport::InitStringPool() { string_pool_.Add(u"."); }

// Returns the byte count of the object's storage, or 0 for a record of another kind. A matching
// record whose storage is empty also gives 0.
std::uint32_t CFExport::IsQmObjectItem(const std::uint8_t* record, std::uint32_t size) {
  // The host's own records hold the data size less 4 in the word at 0; the
  // import writes n + 42 there, with a 16-byte tail after the n bytes of the
  // storage. Both are objects of the class (the second form is what an
  // imported OLE object comes back as).
  const auto Sized = [&] {
    // The word is widened to 64 bits because 0xFFFFFFFF + 4 would wrap to 3 and could match a
    // small size. For a storage of 100 bytes the import form has the word 142 and a record size of
    // 158. The lambda runs only after the size check, which keeps its read at 38 inside the
    // record.
    const std::uint64_t word = le::U32(record, 0);
    return word + 4 == size ||
           (word + kOleTailSize == size && word == std::uint64_t{le::U32(record, 38)} + kObjectItemHeaderSize);
  };
  // Each record is asked on its own: a document may mix the host's
  // objects with foreign records.
  if (!record || size <= kObjectItemHeaderSize || !Sized() || le::U32(record, 38) >= le::U32(record, 0)) return 0;
  // The length at 8 is compared before the bytes at 10, so a longer name that merely begins with
  // the class name does not match.
  if (le::U16(record, 8) == kObjectItemClassLength &&
      std::memcmp(record + 10, kObjectItemClass, kObjectItemClassLength) == 0)
    return le::U32(record, 38);
  return 0;
}

void CFExport::SavePackage() {
  // A package that cannot be assembled is never delivered, and the call
  // never reports success for it.
  if (!package_ || !package_->Assemble()) ThrowFilterError(FILTER_INTERNAL);
  package_block_.Free();
  HGLOBAL handle = nullptr;
  const std::uint32_t size = package_->SaveToGlobal(&handle);
  if (size == 0 || !handle) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  // The block owns the handle from here until DeliverPackage hands it over, so a failure in
  // between does not lose it.
  package_block_.Adopt(handle);
  package_size_ = size;
  // The model is not used after assembly; its memory goes now.
  document_part_ = nullptr;
  // document_part_ points into the package and is cleared beforehand, so it never refers to freed
  // memory.
  package_.reset();
}

void CFExport::DeliverPackage() {
  if (package_size_ != 0) {
    if (!(flags_ & kOutputToFile)) {
      // Ownership passes to the host with the handle; the filter must not use or free the memory
      // afterwards.
      le::PutPointer(result_slot_, 0, package_block_.HandOver());
    } else {
      const void* bytes = package_block_.Lock();
      std::size_t written = 0;
      // The file is cut at its current position before writing, so a longer earlier content leaves
      // no tail behind the package. A short write counts as a failure even when the call itself
      // succeeds.
      if (!platform::SetEndOfFile(file_) || !platform::WriteFile(file_, bytes, package_size_, &written) ||
          written != package_size_)
        ThrowFilterError(FILTER_WRITE_FAILED);
    }
  }
  // The size is optional and an unwritable pointer is ignored. It is stored after delivery, so a
  // failed write leaves the host's value untouched.
  if (size_out_ && !IsBadWriteRange(size_out_, sizeof(std::uint32_t))) le::PutU32(size_out_, 0, package_size_);
}

// Frees the lists this instance holds itself, including those inside page_frame_. The lists a
// nested instance works on belong to its frame item and are not touched here.
void CFExport::FreeCollectedObjects() {
  DestroyObjectItems(main_inline_);
  DestroyObjectItems(header_inline_);
  DestroyObjectItems(main_anchored_);
  DestroyObjectItems(header_anchored_);
  DestroyObjectItems(page_frame_.anchored_items);
  DestroyObjectItems(page_frame_.inline_items);
}
