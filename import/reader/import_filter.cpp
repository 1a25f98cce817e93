// The import filter object: construction, the pass sequence, the start-up
// with the host's parameters and the three forms of input, and the two
// passes over the main document.
#include "import/reader/import_filter.h"

#include "foundation/entry/error.h"
#include "foundation/entry/host_memory.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/object_names.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/system_colors.h"
#include "platform/virtual_memory.h"
#include "platform/window_messages.h"

namespace {

// The most input bytes the import takes: the zip format addresses no more.
constexpr std::uint64_t kMaxInputBytes = std::uint64_t{4} << 30;

constexpr std::size_t kInitialFontCapacity = 10;

}  // namespace

CFImport::CFImport(HGLOBAL input, HANDLE file, void* memory, void* result_slot, void* params, void* reserved)
    : file_(file),
      memory_(memory),
      result_slot_(result_slot),
      params_(params),
      reserved_(reserved),
      main_store_(this),
      store_(&main_store_),
      window_color_(platform::GetSysColor(platform::kSystemColorWindow)),
      ansi_code_page_(platform::GetACP()) {
  if (input) input_.AttachBorrowed(input);
  SetStateFlags(kStateAtConstruction);
  background_.pattern = SHADING_SOLID;
  InitDocInfo(doc_info_.Header());
  SetDefaultTabStops(720);
  ResetParagraphExtension();
  InitCodePages();
}

CFImport::~CFImport() { ClearDrawingLists(); }

std::uint32_t CFImport::FeatureMaskForVersion(int version) {
  if (version < 1500) return 0x3F;
  if (version < 1600) return 0xFF;
  if (version < 1700) return 0x7FF;
  if (version < 1800) return 0x3FFF;
  return 0xFFFF;
}

void CFImport::Run() {
  // The result slot is required; one the filter cannot write counts as none.
  if (!result_slot_ || IsBadWriteRange(result_slot_, ImportResultSlot::kSize)) ThrowFilterError(FILTER_INTERNAL);
  StartImport();
  ReadContentTypes();
  ReadPackageRelationships();
  ResolveStandardParts();
  ReadDocumentProperties();
  SetDocumentBase();
  ReadFontTable();
  ReadTheme();
  ReadSettings();
  ReadMainDocument(kStructurePass);
  ReadNumbering();
  ReadStyles();
  ReadMainDocument(kContentPass);
  ReadHeadersFooters();
  BuildResultBlock();
  WriteBackFilterParams();
  HandOverResult();
}

// ---- Start-up ------------------------------------------------------------------

void CFImport::StartImport() {
  ImportResultSlot slot(result_slot_);
  host_version_ = slot.HostVersion();
  slot.Clear();
  ReadFilterParams();
  if (host_version_ > kHostVersionMax) host_version_ = kHostVersionMax;
  if (host_version_ < kHostVersionMin) ThrowFilterError(FILTER_BAD_VERSION);
  feature_mask_ = FeatureMaskForVersion(host_version_);
  default_cell_format_ = HOST_CELL_FORMAT::NewCell(static_cast<unsigned>(host_version_));

  if (input_.Handle()) {
    ReadGlobalInput();
  } else if (file_ != INVALID_HANDLE_VALUE) {
    ReadFileInput();
  } else if (memory_) {
    ReadMemoryInput();
  } else {
    ThrowFilterError(FILTER_READ_FAILED);
  }

  fonts_.reserve(kInitialFontCapacity);
  fields_.assign(kInitialFieldRecords, FIELD_RECORD{});
  CreateCaptureWriter();
  GetScreenDpi(&dpi_x_, &dpi_y_);
  main_store_.Reserve();
  AddDefaultParagraphRecord();
}

void CFImport::ReadFilterParams() {
  if (!params_) return;
  if (IsBadWriteRecord(params_, FilterParams::kSize)) {
    params_ = nullptr;  // not usable: the import goes on as if none had been given
    return;
  }
  const FilterParams params(params_);
  host_version_ = params.HostVersion();
  if (HWND window = params.HostWindow(); platform::IsWindow(window)) host_window_ = window;
  ReadHostLinkPaths(params, &host_paths_);
  host_options_ = params.Options();
  ReadHostFieldKeywords();
}

// ---- Input ---------------------------------------------------------------------

void CFImport::ReadGlobalInput() {
  const std::size_t size = input_.Size();
  if (size == 0) ThrowFilterError(FILTER_BAD_DOCUMENT);
  OpenPackage(static_cast<const std::uint8_t*>(input_.Lock()), size);
}

// The rest of the file from its current position, read into a global block
// of the filter's own.
void CFImport::ReadFileInput() {
  std::uint64_t position = 0;
  std::uint64_t size = 0;
  if (!platform::GetFilePosition(file_, &position) || !platform::GetFileSize(file_, &size))
    ThrowFilterError(FILTER_READ_FAILED);
  if (position >= size || size - position > kMaxInputBytes) ThrowFilterError(FILTER_BAD_DOCUMENT);
  const auto bytes = static_cast<std::size_t>(size - position);
  input_.Alloc(bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
  std::size_t read = 0;
  if (!platform::ReadFile(file_, input_.Lock(), bytes, &read) || read != bytes) ThrowFilterError(FILTER_READ_FAILED);
  input_.Unlock();
  ReadGlobalInput();
}

// The package is taken to extend from the pointer to the end of the readable
// memory region that holds it. The region is copied through the bounded read,
// so that memory which turns out not to be readable after all (a mapping past
// the end of its file, a region unmapped meanwhile) shortens the input rather
// than faulting.
void CFImport::ReadMemoryInput() {
  const std::size_t available = ReadableBytesAt(memory_);
  if (available == 0 || available > kMaxInputBytes) ThrowFilterError(FILTER_BAD_DOCUMENT);
  input_.Alloc(available, GMEM_MOVEABLE);
  auto* bytes = static_cast<std::uint8_t*>(input_.Lock());
  const std::size_t copied = platform::ReadMemorySafely(memory_, bytes, available);
  if (copied == 0) ThrowFilterError(FILTER_BAD_DOCUMENT);
  OpenPackage(bytes, copied);
}

void CFImport::OpenPackage(const std::uint8_t* bytes, std::size_t size) {
  if (IsCompoundFile(bytes, size)) ThrowFilterError(FILTER_BAD_DOCUMENT);  // a binary document
  if (!Package().Open(bytes, size)) ThrowFilterError(FILTER_BAD_DOCUMENT);
}

// ---- Passes --------------------------------------------------------------------

void CFImport::ReadMainDocument(int pass) {
  RequireIdlePartState();
  if (pass == kContentPass) {
    if (sections_.empty()) ThrowFilterError(FILTER_INTERNAL);
    section_index_ = 0;
    sections_[0].first_position = 1;
    UpdateTextWidth();
    section_ranges_.assign(1, SECTION_RANGE{1, 1, 0});
  }
  SetPartState(pass);
  InstallRootHandler(&CFImport::HandleDocumentRoot);
  if (pass == kStructurePass) {
    Part part;
    // A package without its main part is no document.
    if (!Package().GetPart(StandardPart(STANDARD_MAIN_DOCUMENT).name, &part)) ThrowFilterError(FILTER_BAD_DOCUMENT);
    ParsePart(part, &main_document_events_);
  } else {
    // The content pass reads the same events again, without a second
    // inflation and parse of the part. The main story's text is about as
    // long as the document's character data at most, so its room is made
    // once rather than by doubling.
    store_->ReserveText(main_document_events_.CharacterBytes());
    // A run of text comes from one piece of character data at least; runs
    // that only carry a mark are few beside them.
    store_->ReserveCharacterRuns(main_document_events_.CharacterEvents());
    PlayRecording(main_document_events_);
    main_document_events_.Clear();
  }
  if ((ParseFlags() & (kParseRootSeen | kParseBodySeen)) != (kParseRootSeen | kParseBodySeen))
    ThrowFilterError(FILTER_BAD_DOCUMENT);
  if (pass == kContentPass) {
    if (store_->TextLength() != 0) EndStory(false);
    section_ranges_.clear();
    InsertTextBoxes(STORY_TEXT_BOX_IN_MAIN, 0, main_story_.size());
  }
}

void CFImport::SetDocumentBase() { link_bases_.SetDocumentBase(host_paths_, hyperlink_base_, doc_info_); }

int CFImport::NormalizeObjectNameId(int id) {
  std::uint32_t name_id = id > 0 ? static_cast<std::uint32_t>(id) : 0;
  ::NormalizeObjectNameId(name_id, object_names_, feature_mask_);
  return static_cast<int>(name_id);
}

SECTION_RECORD& CFImport::CurrentSection() {
  if (section_index_ >= sections_.size()) ThrowFilterError(FILTER_INTERNAL);
  return sections_[section_index_];
}
