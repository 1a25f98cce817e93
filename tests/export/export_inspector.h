// The export tests' view of a CFExport: the object built over a host
// document as QM_Export builds it, its steps run one by one, and its state
// read through the friend CFExportInspector.
#pragma once

#include <memory>
#include <vector>

#include "export/export_filter.h"
#include "foundation/entry/heap.h"
#include "platform/global_memory.h"
#include "support/export_fixtures.h"

// Gives tests direct access to a live CFExport, so that they can run single steps and check what
// each one left behind. CFExportInspector holds no state: its static functions reach into the
// export passed to them, and those that return a reference show the member itself, so the result
// follows later steps and must not outlive the export. A few of them change the export instead, to
// set up a state or start a story. ExportUnderTest supplies the object: it puts the document in a
// global block, builds the export over it, and its Read runs the first four steps in order, after
// which the inspector has parsed state to look at.
struct CFExportInspector {
  static const std::vector<EXPORT_SECTION>& Sections(const CFExport& e) { return e.sections_; }
  // The reference is to the export's own vector, so a test can alter sections between two steps
  // and the next step sees the change.
  static std::vector<EXPORT_SECTION>& MutableSections(CFExport& e) { return e.sections_; }
  static void CleanUpSections(CFExport& e, bool from_records) { e.CleanUpSections(from_records); }
  static const std::vector<PAGE_FORMAT>& PageFormats(const CFExport& e) { return e.page_formats_; }
  static const std::vector<EXPORT_STYLE>& Styles(const CFExport& e) { return e.styles_; }
  static const std::vector<std::u16string>& Strings(const CFExport& e) { return e.document_strings_; }
  static const std::u16string& Title(const CFExport& e) { return e.title_; }
  static const std::u16string& DocumentPath(const CFExport& e) { return e.document_path_; }
  static const std::u16string& HyperlinkBase(const CFExport& e) { return e.hyperlink_base_; }
  static std::uint32_t PageWidth(const CFExport& e) { return e.page_width_; }
  static std::uint32_t PageHeight(const CFExport& e) { return e.page_height_; }
  // The order is left, top, right, bottom; an expected list has to follow it.
  static std::vector<int> Margins(const CFExport& e) {
    return {e.left_margin_, e.top_margin_, e.right_margin_, e.bottom_margin_};
  }
  static std::uint32_t Background(const CFExport& e) { return e.background_; }
  static std::uint32_t DefaultTabWidth(const CFExport& e) { return e.default_tab_width_; }
  static const DEFAULT_TAB* DefaultTabs(const CFExport& e) { return e.default_tabs_; }
  static std::uint32_t Flags(const CFExport& e) { return e.flags_; }
  static const CFHostBlock& Block(const CFExport& e) { return e.block_; }
  static const CFHostBlock& NextBlock(const CFExport& e) { return e.next_block_; }
  static std::uint32_t BlocksLeft(const CFExport& e) { return e.blocks_left_; }
  static void SetFieldId(CFExport& e, std::uint32_t id) { e.field_id_ = id; }
  static std::uint32_t PackageSize(const CFExport& e) { return e.package_size_; }
  static const std::vector<FONT_ENTRY>& Fonts(const CFExport& e) { return e.fonts_; }
  static std::uint32_t SymbolFont(const CFExport& e) { return e.symbol_font_; }
  static CFPackageWriter* Package(const CFExport& e) { return e.package_.get(); }
  static const CFStringPool& ObjectNames(const CFExport& e) { return e.object_names_; }
  static int Marker(const CFExport& e) { return e.story_marker_; }
  static const FRAME_ITEM& PageFrame(const CFExport& e) { return e.page_frame_; }
  // The table model.
  static const std::vector<std::shared_ptr<fltexp::FE_TABLE>>& Tables(const CFExport& e) { return e.tables_; }
  static std::uint32_t TablesInUse(const CFExport& e) { return e.tables_in_use_; }
  static const fltexp::FE_TABLE* TableRoot(const CFExport& e) { return e.table_root_; }
  static const std::vector<fltexp::FE_TABLE*>& TableLevels(const CFExport& e) { return e.table_levels_; }
  static std::uint32_t NextTablePosition(const CFExport& e) { return e.next_table_pos_; }
  static std::uint32_t CellEnd(const CFExport& e) { return e.cell_end_; }
  // List numbering.
  static LIST_COUNTERS& Counters(CFExport& e, bool higher) { return higher ? e.higher_counters_ : e.simple_counters_; }
  // Starts the story at the header's first block offset, with the end of the host data as its
  // limit and the header's block count. It relies on host_, host_size_ and header_ as earlier
  // steps left them, so call it after Read.
  static void StartMainStory(CFExport& e) {
    const HOST_BLOCK_HEADER<const std::uint8_t> header(e.header_.RecordBytes());
    e.StartStory(e.host_ + header.FirstBlockOffset(), e.host_ + e.host_size_, header.TextBlockCount());
  }
};

namespace exportfx {

using Inspect = CFExportInspector;

// A CFExport over a copy of `document` in a global block, returning its
// package through a slot of its own.
class ExportUnderTest {
 public:
  // The export receives the addresses of slot_ and size_. Members are initialized in declaration
  // order, so export_ has to stay declared last: both variables then hold their initial values
  // before the export is built.
  explicit ExportUnderTest(const Bytes& document, void* params = nullptr)
      : document_(ToGlobal(document)),
        export_(MakeFilterObject<CFExport>(document_, INVALID_HANDLE_VALUE, &slot_, params, &size_)) {}
  // The export goes first, while the global block it was built over still exists. The slot is
  // still null if no package was delivered, hence the check.
  ~ExportUnderTest() {
    export_.reset();
    platform::GlobalFree(document_);
    if (slot_) platform::GlobalFree(slot_);
  }
  // A copy would free the same global blocks twice, and its export would still point at the first
  // object's slot.
  ExportUnderTest(const ExportUnderTest&) = delete;
  ExportUnderTest& operator=(const ExportUnderTest&) = delete;

  CFExport& operator*() { return *export_; }
  CFExport* operator->() { return export_.get(); }

  // BeginExport and the reading steps of the sequence.
  void Read() {
    // Each step builds on the one before, so the order is fixed.
    export_->BeginExport();
    export_->ReadDocumentHeader();
    export_->ReadSections();
    export_->ScanSectionStartPages();
  }
  HGLOBAL Slot() const { return slot_; }

 private:
  HGLOBAL document_;
  HGLOBAL slot_ = nullptr;
  std::uint32_t size_ = 0;
  std::shared_ptr<CFExport> export_;
};

}  // namespace exportfx
