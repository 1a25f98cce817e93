// CFExport: the export filter object. One instance turns one host document
// block into one DOCX package (QM_Export builds it inside the call frame);
// a nested instance writes the content of one text box into the package
// of the instance that created it.
//
// The whole state of a call lives here: the host's arguments, the cursors
// over the host document block, the package under construction, the
// document's page formats, sections, styles, strings, fonts, lists, tables,
// fields and objects, and the counters that number ids. The writers of
// every part are member functions, one source file for each part of the
// export (named for what it writes); each file adds its own member
// functions to this class.
//
// The fixed sequence (Run): open the host block and start the package;
// read the document (header, sections, start pages); core and extended
// properties; styles; the media and embedding parts of the collected
// objects; headers and footers; the main document; numbering, font table,
// settings; assemble and save the package; hand it to the host or write it
// to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/list_model.h"
#include "export/object_items.h"
#include "export/table_model.h"
#include "export/wide_formatter.h"
#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/char_format.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/mark_entry.h"
#include "foundation/hostblock/page_format.h"
#include "foundation/hostblock/para_format.h"
#include "foundation/hostblock/string_pool.h"
#include "foundation/hostblock/style_record.h"
#include "foundation/package/package_writer.h"
#include "foundation/package/uri.h"
#include "foundation/util/filter_ptr.h"
#include "foundation/util/form_field_props.h"
#include "foundation/util/global_block.h"
#include "foundation/xml/xml_writer.h"
#include "platform/win_types.h"

struct HOST_DOC_INFO_CONTENT;

// The header and footer kinds of a section, in the order the export uses
// everywhere (which is not the order of the page-format record).
enum SectionStory : unsigned {
  kSectionDefaultHeader = 0,
  kSectionDefaultFooter,
  kSectionFirstHeader,
  kSectionFirstFooter,
  kSectionStoryCount
};

// The page-format story of each section story.
constexpr PageStory kPageStoryOf[kSectionStoryCount] = {kDefaultHeader, kDefaultFooter, kFirstHeader, kFirstFooter};

// The slot of each section story: with the section number it selects the
// story's collected objects.
constexpr std::int32_t kSectionSlotOf[kSectionStoryCount] = {1, 3, 4, 5};

// A section of the main text as the export sees it.
struct EXPORT_SECTION {
  std::uint32_t page_format = 0;  // 1-based
  std::uint8_t title_page = 0;    // 1: the section has a first-page header or footer
  // The text block of each header and footer kind (SectionStory order),
  // exactly its bytes; empty when the section has none of its own. It may
  // be the built-in empty text block.
  std::span<const std::uint8_t> stories[kSectionStoryCount];
  // Relationship id numbers of the written header and footer parts, 0 none.
  std::uint32_t relationships[kSectionStoryCount] = {};
  std::int32_t start_page = -1;  // -1: the numbering does not restart
};

// A host style as the export sees it.
struct EXPORT_STYLE {
  HOST_STYLE_RECORD<const std::uint8_t> record;
  // The style's paragraph format with its flag word reduced as a
  // paragraph's is (the export compares paragraphs against it).
  HostBytes<HOST_PARA_FORMAT<const std::uint8_t>::kSize> para_format;
  std::uint32_t num_id = 0;  // w:numId of the style's list, 0 none
  std::uint32_t ilvl = 0;
  std::uint32_t font = 0;  // 1-based index into the export font list, 0 none
  std::u16string style_id;  // the host name at first

  HOST_PARA_FORMAT<const std::uint8_t> ParaFormat() const { return HOST_PARA_FORMAT(para_format.RecordBytes()); }
};

// One default tab stop.
struct DEFAULT_TAB {
  std::uint8_t kind = kTabLeft;
  std::uint16_t position = kTabFree;
};

// Border widths in twips to eighths of a point: 0 for 0 or less, 1 for 1 to
// 3, otherwise (width x 8 + 10) / 20, at most 255.
std::int32_t BorderWidthToEighths(std::int32_t width);

// A paragraph's flag word as the export compares it: the bits outside
// 0xC0FB are dropped, and any of the three widow-control bits stands for
// all three.
std::uint16_t ReduceParagraphFlags(std::uint16_t flags);

// The face of a character format: the wide face of its extension, or, when
// that is empty, its 8-bit face widened byte for byte.
std::u16string GetCharFormatFontName(const FONT_ENTRY& format);

// Drawing markup: "left", "right" or "center" by an object's alignment
// flags (0x2, 0x4, 0x8; none of them gives "left").
std::u16string_view HorizontalAlignName(std::uint16_t flags);

class CFExport {
 public:
  // Flags.
  static constexpr std::uint32_t kOutputToFile = 0x4;
  static constexpr std::uint32_t kLookAhead = 0x8;          // the second cursor holds the story's next block
  static constexpr std::uint32_t kBordersFromText = 0x10;   // page borders measured from the text
  static constexpr std::uint32_t kBordersFromPage = 0x20;   // page borders measured from the page edge
  static constexpr std::uint32_t kBordersNotHeader = 0x40;  // page borders do not surround the header
  static constexpr std::uint32_t kBordersNotFooter = 0x80;  // page borders do not surround the footer
  static constexpr std::uint32_t kInTableCell = 0x200;
  static constexpr std::uint32_t kFieldResultSuppressed = 0x400;
  static constexpr std::uint32_t kFieldCodeOpen = 0x800;
  static constexpr std::uint32_t kParagraphSplit = 0x1000;  // the paragraph is split at a table inside it
  static constexpr std::uint32_t kZOrderRanks = 0x2000;

  // Story-kind markers.
  static constexpr int kMarkerMain = 0;
  static constexpr int kMarkerHeaderFooter = 2;
  static constexpr int kMarkerTextBox = 6;
  static constexpr int kMarkerTextBoxInHeaderFooter = 7;

  // Story kinds of WriteStory, and story groups of the object writers.
  static constexpr int kStoryMain = 0;
  static constexpr int kStoryHeaderFooter = 1;

  // The first values of the two drawing id counters.
  static constexpr std::uint32_t kFirstDrawingId = 1000000;
  static constexpr std::uint32_t kFirstFrameId = 1;

  static constexpr std::uint32_t kDefaultTabWidth = 1134;
  static constexpr unsigned kDefaultTabCount = 14;

  // The top-level instance of a QM_Export call.
  CFExport(HGLOBAL document, HANDLE file, HGLOBAL* result_slot, void* params, std::uint32_t* size);
  // A nested instance for a text box (see CreateNested).
  CFExport(CFExport* parent, FRAME_ITEM* frame_item);
  ~CFExport();
  CFExport(const CFExport&) = delete;
  CFExport& operator=(const CFExport&) = delete;

  // The instance that holds what the whole package shares: the styles, the
  // export font list, the lists, the string and object-name pools with
  // their counters, the bookmark counter and the drawing id counters. A
  // nested instance reads and advances them through it; for a top-level
  // instance it is the instance itself.
  CFExport& Root() {
    CFExport* root = this;
    while (root->parent_) root = root->parent_;
    return *root;
  }

  // --- driver -------------------------------------------------------------
  static std::shared_ptr<CFExport> CreateNested(CFExport& parent, FRAME_ITEM* frame_item);
  void Reset();
  void Run();
  void BeginExport();
  void OpenHostBlock();
  void BeginNested(int story_kind);
  void RunNested(CFElementWriter* parent, int story_kind);
  // A part with its relationship (from the package for the properties, from
  // the main document otherwise); returns the part's root writer, null for
  // a content type without a relationship here or a relationship that
  // cannot be made.
  CFDocumentWriter* CreatePart(std::u16string_view name, CONTENT_TYPE type, CFRelationship** relationship);
  void ResetFormatter(char16_t fill);
  void InitStringPool();
  std::uint32_t IsQmObjectItem(const std::uint8_t* record, std::uint32_t size);
  // Assembles and saves the package; delivers it.
  void SavePackage();
  void DeliverPackage();

  // --- reading the host document -------------------------------------------
  void ReadDocumentHeader();
  void ReadHostGlobalString(HGLOBAL title);
  // Both take the records out of `info`.
  void ReadHostStyles(HOST_DOC_INFO_CONTENT& info);
  void ReadHostStringList(HOST_DOC_INFO_CONTENT& info);
  void ReadPageFormats(std::vector<PAGE_FORMAT>&& formats);
  void ReadSections();
  void ScanSectionStartPages();
  void SetDefaultTabs(std::uint32_t width);
  void InitDefaultTabs();
  void NextTextBlock(unsigned attach_options);
  bool FieldContinuesInNextBlock();
  void AssignObjectNameId(std::uint32_t& id, std::u16string_view name);

  // --- body text -------------------------------------------------------------
  void WriteDocument(CFElementWriter* parent, int story_kind);
  void WriteStory(CFElementWriter* parent, int story_kind, std::int32_t section, std::int32_t slot);
  void SelectParagraph(std::uint32_t index);
  void SelectRun(std::uint32_t index);
  bool FlushText(CFElementWriter* paragraph, std::u16string& text, CFElementWriter** run);
  CFElementWriter* OpenRun(CFElementWriter* parent);
  void OpenParagraph(CFElementWriter* parent, CFElementWriter** paragraph, CFElementWriter** properties,
                     std::int32_t mark_size);
  void WriteEmptyParagraph(CFElementWriter* parent);

  // --- sections, headers and footers ------------------------------------
  void WriteHeadersFooters();
  bool WriteSectPr(CFElementWriter* parent, std::uint32_t section);

  // --- fields, bookmarks and form fields ---------------------------------
  void CollectFieldRecords();
  void BeginField(CFElementWriter* paragraph);
  void EndField(CFElementWriter* paragraph);
  bool WriteInstrText(CFElementWriter* paragraph, std::u16string_view instruction);
  void WriteBookmarkStart(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry);
  void WriteHyperlinkField(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry);
  void WritePageField(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry);
  void WriteRawField(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry);
  void WriteGeneralField(CFElementWriter* paragraph, MARK_ENTRY<const std::uint8_t> entry);
  void WriteFormField(CFElementWriter* paragraph, const std::uint8_t* payload, std::uint32_t length);
  void WriteFormFieldData(CFElementWriter* field_char, const std::uint8_t* payload, std::uint32_t length);
  std::uint32_t MakeRelativeLinkTarget(std::u16string& target, unsigned parse_options);
  void WriteFieldCode(CFElementWriter* paragraph, std::u16string_view instruction, bool separate);
  void WriteFieldSeparate(CFElementWriter* paragraph);

  // --- styles and formatting ------------------------------------------------
  void WriteStyles();
  bool WriteParagraphProperties(CFElementWriter* properties, const EXPORT_STYLE* base);
  void WriteRunProperties(CFElementWriter* properties, const FONT_ENTRY& format, const EXPORT_STYLE* style,
                          const EXPORT_STYLE* base);
  void WriteMarkFontSize(CFElementWriter* properties, std::int32_t size);
  void WriteColorAttribute(std::uint32_t colour, std::u16string& text, bool with_hash);
  void WriteShading(CFElementWriter* parent, std::uint32_t colour);
  std::int32_t GetTextWidth(std::int32_t position, bool right_edge);
  // The current page format's width less its left and right margins.
  std::int64_t PageTextWidth();

  // --- document properties and settings --------------------------------------
  void WriteCoreProperties();
  void WriteAppProperties();
  void WriteSettings();

  // --- tables ------------------------------------------------------------------
  void EnsureTables(std::uint32_t count, bool clear);
  void ClearTables();
  void BuildExportTables();
  void BuildTableLevel(const std::uint8_t* first_record, std::uint32_t count, std::uint32_t first_slot,
                       std::uint32_t& deepest_level);
  void BuildTableCells(fltexp::FE_TABLE& table, const std::uint8_t* first_cell, std::uint32_t count);
  void MarkHorizontalSpans(fltexp::FE_TABLE& table);
  void MergeVerticalCells(fltexp::FE_TABLE& table);
  void GetOuterBorders(fltexp::FE_TABLE& table);
  void AdvanceTableLevel();
  bool AdvanceCell();
  void WriteTableStart();
  void WriteTableGrid(fltexp::FE_TABLE& table, CFElementWriter* grid);
  void WriteRowStart();
  void WriteCellStart();

  // --- lists -------------------------------------------------------------------
  void ResetListCounters();
  void AssignListNumbers();
  void BuildLevelTexts(const EXPORT_LIST& list, const CFStringPool& pool, LEVEL_TEXTS& texts,
                       std::uint32_t level_count);
  void WriteNumbering();
  void WriteNumberingLevel(CFElementWriter* parent, const EXPORT_LIST_LEVEL& level, const LEVEL_TEXTS& texts,
                           const EXPORT_LIST& list);

  // --- fonts -------------------------------------------------------------------
  std::uint32_t AddFont(std::u16string_view face, std::uint8_t pitch_and_family, std::uint8_t char_set);
  std::uint32_t AddHostFont(HOST_CHAR_FORMAT<const std::uint8_t> format,
                            HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t> extension);
  void CollectFonts();
  void WriteFontTable();

  // --- objects -----------------------------------------------------------------
  void CollectDocumentObjects();
  // `block_index`: the block's place in its story (0-based), kept in each
  // item so that the body loop writes the item in its own block.
  void CollectObjects(const CFHostBlock& block, ObjectItemList& list, std::int32_t section, std::int32_t slot,
                      std::uint32_t block_index, bool anchored, bool nested_frame);
  void FreeCollectedObjects();
  bool WriteOleObjectData(const std::uint8_t* data, std::uint32_t storage_size, OLE_ITEM* item,
                          ObjectItemList& list);
  bool WriteNextObject(CFElementWriter* paragraph, int story_group, bool anchored);
  void SkipObject(int story_group);
  bool WritePicture(CFElementWriter* paragraph, PICTURE_ITEM* item);
  bool WriteOleObject(CFElementWriter* paragraph, OLE_ITEM* item);
  CFElementWriter* WriteTextFrameShape(CFElementWriter* paragraph, OBJECT_ITEM* item, std::int32_t stroke_weight,
                                       std::uint32_t fill_colour);
  void WriteTextBoxContent(CFElementWriter* text_box, FRAME_ITEM* item, int story_group);
  // The story of a frame, written by a nested export into `parent`.
  void WriteFrameStory(CFElementWriter* parent, FRAME_ITEM* item, int story_group);
  void WriteParagraphFrame(CFElementWriter* paragraph);
  void WriteProblemTextBox(CFElementWriter* paragraph, OBJECT_ITEM* item, std::u16string_view message);
  void WriteVmlPictureShapetype(CFElementWriter* parent);
  // Lengths in twips, taken in 64 bits (sums and scaled sizes of hostile
  // values do not overflow).
  void BuildVmlStyle(std::u16string& style, const OBJECT_ITEM* item, std::int64_t width, std::int64_t height,
                     std::int64_t x, std::int64_t y, bool text_frame);
  void RankObjectsByZOrder();
  // The list of collected items of a story group and placement; a nested
  // instance's lists are those of its frame item.
  ObjectItemList& ObjectList(int story_group, bool anchored);
  // The next item of a story group and placement that belongs to the story
  // being written, null when the next one belongs to a later story (or, in
  // the text, to a later block). Items that no earlier story or block took
  // are passed over (in the text: an object character for them is missing).
  OBJECT_ITEM* NextStoryObject(int story_group, bool anchored);

 private:
  friend struct CFExportInspector;  // the tests' view of the state

  struct SectionBreak {
    std::uint16_t page_format;
    std::uint16_t first;
    std::uint16_t last;
  };

  // Per-block and per-story state of the body loop.
  struct StoryState;

  void InitMembers();

  // Object collection: the page object, one object record, and the
  // pictures and text frames among them.
  void CollectPageObject();
  void CollectObject(const CFHostBlock& block, const HostBytes<60>& header, const std::uint8_t* data,
                     ObjectItemList& list, std::int32_t section, std::int32_t slot, std::uint32_t block_index,
                     bool anchored);
  void CollectPicture(ObjectItemPtr& holder, const std::uint8_t* data, std::uint32_t size, ObjectItemList& list);
  void CollectTextFrame(ObjectItemPtr& holder, const std::uint8_t* data, std::uint32_t size, ObjectItemList& list);
  // The file name of a linked picture whose 8-bit name is `narrow` bytes.
  static std::u16string LinkedPictureName(const std::uint8_t* data, std::uint32_t size, std::uint32_t narrow);
  // An embedded picture's part: a new one, or the one that holds the same
  // bytes already. `owned` holds the bytes when they are the export's own.
  void StoreMedia(PICTURE_ITEM& item, const std::uint8_t* bytes, std::uint32_t count, CONTENT_TYPE type,
                  std::u16string_view extension, CFByteBuffer& owned);
  void AttachHostBlock(CFHostBlock& cursor, std::uint64_t offset, unsigned options);
  void AttachStoryBlock(CFHostBlock& cursor, const std::uint8_t* at, unsigned options);
  void StartStory(const std::uint8_t* first_block, const std::uint8_t* end, std::uint32_t block_count);
  void WriteParagraph(StoryState& story, std::uint32_t index);
  void TrackSection(StoryState& story);
  void WriteRunLoop(StoryState& story, CFElementWriter* paragraph);
  void WriteBreak(StoryState& story, CFElementWriter* paragraph, ELEMENT_ID element, std::u16string_view type);
  void WriteMarkRunProperties(CFElementWriter* properties, std::int32_t mark_size);
  void PrepareListNumber();
  const PAGE_FORMAT& PageFormatAt(std::uint32_t number) const;
  std::span<const std::uint8_t> ResolveSectionStory(std::uint32_t format, PageStory story,
                                                    const EXPORT_SECTION* previous) const;
  void CleanUpSections(bool from_records);
  // `run_style`: the character style that a run of the text names (null for
  // a style and for a paragraph mark); written as w:rStyle, and what it
  // states is compared with its values instead of the paragraph style's.
  void WriteRunPropertiesTo(CFElementWriter* properties, const FONT_ENTRY& format, const EXPORT_STYLE* style,
                            const EXPORT_STYLE* base, std::int32_t mark_size,
                            const EXPORT_STYLE* run_style = nullptr);
  // The properties of a run of the text: its format and character style.
  void WriteTextRunProperties(CFElementWriter* properties);
  void PageGeometry(const PAGE_FORMAT& format, std::uint32_t* width, std::uint32_t* height,
                    std::int32_t margins[4]) const;

  // Export table model: the classes of equal cell formats, linking a table
  // into the block's tree, and the splits of top-level tables at the ends of
  // sections. A table made by a split (TablePiece) takes rows from
  // `first_row` of `origin`, the table as the block described it; its cells,
  // formats, grid and borders are filled once all sections have split.
  struct TablePiece {
    fltexp::FE_TABLE* table;
    fltexp::FE_TABLE* origin;
    std::uint32_t first_row;
  };
  // The model of the current block alone (BuildExportTables adds the
  // joins of its touching tables).
  void BuildBlockTables();
  // Touching tables of the block become the rows of one w:tbl each
  // (table_joins.cpp): `carried` is the frame of the chain that the
  // previous block's last tables began, null when none goes on into this
  // block; `carried_goes_on` says whether that chain goes on into the next
  // block as well.
  void JoinBlockTables(fltexp::FE_TABLE* carried, bool carried_goes_on);
  bool TablesJoin(const fltexp::FE_TABLE& before, const fltexp::FE_TABLE& after) const;
  bool ChainReachesBlockEnd(const fltexp::FE_TABLE& tail) const;
  // Whether the section that holds `position` goes on past the block's
  // end into `next` (always outside the main text).
  bool SectionGoesOnAfter(std::uint32_t position, const CFHostBlock& next) const;
  fltexp::FE_TABLE& NewTableFrame();
  // Follows the chain that ends the current block into the blocks after it,
  // filling `frame` with what they add; returns how many blocks it enters.
  // The model of the current block is gone afterwards.
  std::uint32_t ScanContinuedTables(fltexp::FE_TABLE& frame);
  void LinkTable(fltexp::FE_TABLE& table);
  void SplitTablesAtSectionEnds();
  void SplitTable(fltexp::FE_TABLE& table, std::uint32_t last_position, std::vector<TablePiece>& pieces);
  void FinishTablePieces(const std::vector<TablePiece>& pieces);
  void ClassifyCellFormats();

  // --- call arguments ---
  CFGlobalBlock host_document_;  // borrowed
  HANDLE file_;
  HGLOBAL* result_slot_;
  std::uint8_t* params_;  // FILTER_PARAMS; null when it cannot be read for its 342 bytes
  std::uint32_t* size_out_;

  // --- nesting ---
  CFExport* parent_ = nullptr;
  FRAME_ITEM* frame_item_ = nullptr;

  std::uint32_t flags_ = 0;

  // --- the package ---
  CFGlobalBlock package_block_;
  std::uint32_t package_size_ = 0;
  CFWideFormatter formatter_;
  FilterPtr<CFPackageWriter> package_;
  CFPackagePart* document_part_ = nullptr;
  CFElementWriter* container_ = nullptr;  // receives the paragraphs of the story being written
  // The main document's body while it is written: its finished paragraphs
  // and tables are compressed into the package as the next one begins, so
  // that the document is never held whole.
  CFElementWriter* stream_container_ = nullptr;
  std::uint32_t options_ = 0;             // option flags of FILTER_PARAMS

  // --- the host document block ---
  const std::uint8_t* host_ = nullptr;  // its locked bytes
  std::size_t host_size_ = 0;           // every read of it stays within these
  HostBytes<HOST_BLOCK_HEADER<const std::uint8_t>::kSize> header_;
  int host_version_ = 0;
  std::u16string title_;
  int story_marker_ = kMarkerMain;

  // --- text-block cursors: the current block and, with kLookAhead, the next ---
  CFHostBlock block_;
  CFHostBlock next_block_;
  const std::uint8_t* story_next_ = nullptr;  // where the story's next unread block starts
  const std::uint8_t* story_end_ = nullptr;   // the end of the memory that holds the story

  // --- story and paragraph state ---
  std::uint32_t blocks_left_ = 0;
  // The story being written: its section and slot (0 and -1 for the main
  // text and a text box), and the place of its current block (0-based).
  std::int32_t story_section_ = 0;
  std::int32_t story_slot_ = -1;
  std::uint32_t story_block_ = 0;
  std::uint32_t para_format_number_ = 0;
  std::uint32_t para_start_ = 0;
  std::uint32_t para_end_ = 0;
  std::uint32_t para_style_number_ = 0;
  HostBytes<HOST_RUN<const std::uint8_t>::kSize> run_;
  HostBytes<HOST_RUN_EXTENSION<const std::uint8_t>::kSize> run_extension_;
  std::uint32_t run_index_ = 0;  // the block's next run to select
  FONT_ENTRY char_format_;
  std::uint32_t char_pos_ = 0;        // the next character to read, 1-based
  std::uint32_t next_run_start_ = 0;  // 0: no further run starts in the block
  std::uint32_t dropped_break_ = 0;   // a line break before a table that is not written
  PAGE_FORMAT page_format_;           // the current page format

  // --- page formats ---
  std::uint32_t page_format_count_ = 0;
  const std::uint8_t* page_format_data_ = nullptr;
  std::vector<PAGE_FORMAT> page_formats_;

  // --- sections ---
  std::vector<EXPORT_SECTION> sections_;
  std::uint32_t section_count_ = 0;

  // --- document information ---
  const std::uint8_t* doc_info_ = nullptr;  // HOST_DOC_INFO
  std::uint32_t doc_info_size_ = 0;
  std::uint16_t doc_info_header_size_ = 0;
  std::uint32_t page_width_ = 0;
  std::uint32_t page_height_ = 0;
  std::int16_t left_margin_ = -1;
  std::int16_t top_margin_ = -1;
  std::int16_t right_margin_ = -1;
  std::int16_t bottom_margin_ = -1;
  std::uint32_t background_ = 0x80000000;
  std::uint16_t title_bytes_ = 0;
  std::uint16_t path_bytes_ = 0;
  std::uint16_t doc_style_count_ = 0;
  std::uint16_t doc_string_count_ = 0;
  std::uint32_t doc_string_bytes_ = 0;

  // --- default tabs ---
  std::uint32_t default_tab_width_ = 0;
  DEFAULT_TAB default_tabs_[kDefaultTabCount];

  // --- strings ---
  std::vector<std::u16string> document_strings_;
  CFStringPool string_pool_;   // entry 1 is "."
  CFStringPool object_names_;  // names of exported objects
  std::uint32_t object_name_counter_ = 0;

  // --- fields ---
  std::vector<MARK_ENTRY<const std::uint8_t>> field_records_;
  std::uint32_t drawing_id_ = kFirstDrawingId;  // DrawingML pictures and VML OLE shapes
  std::uint32_t frame_id_ = kFirstFrameId;      // text frames
  std::uint32_t field_id_ = 0;                  // mark id of the open field, 0 none
  std::uint32_t continued_field_id_ = 0;        // its id in the next block, when it goes on there
  std::uint8_t field_kind_ = 0;
  std::int32_t field_type_ = 0;
  std::int32_t bookmark_counter_ = 0;
  FORM_FIELD_PROPS form_field_;
  // Field writer: the block's field records by mark id and kind (key
  // id << 8 | kind, then the record's place in field_records_), so that a
  // field's record is found without a walk of the list; and the text of the
  // instruction being written.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> field_index_;
  std::u16string instruction_;

  // --- document path ---
  std::u16string document_path_;
  URI_PARTS document_path_parts_;

  // --- styles ---
  std::uint32_t style_count_ = 0;
  std::vector<EXPORT_STYLE> styles_;
  EXPORT_STYLE* para_style_ = nullptr;
  EXPORT_STYLE* char_style_ = nullptr;

  // --- paragraph format and lists ---
  HostBytes<HOST_PARA_FORMAT<const std::uint8_t>::kSize> para_format_;
  HostBytes<HOST_LIST_DESCRIPTOR<const std::uint8_t>::kSize> para_format_extension_;
  LIST_NUMBER_STATE list_state_;
  std::vector<EXPORT_LIST> lists_;
  std::vector<EXPORT_NUM> nums_;
  std::uint32_t style_list_mark_ = 0;
  std::uint32_t para_num_id_ = 0;
  std::uint32_t para_ilvl_ = 0;
  LIST_COUNTERS simple_counters_;
  LIST_COUNTERS higher_counters_;
  // List numbering: the 1-based indexes of the bullet lists in order, for
  // each level the position among them of the first that may still have a
  // free slot there, the first bullet list holding each level (by its key),
  // and the instance holding each override of a list (keyed with the list).
  std::vector<std::uint32_t> bullet_lists_;
  std::uint32_t bullet_free_[kListLevelCount] = {};
  std::unordered_map<LIST_LEVEL_KEY, std::uint32_t, LIST_LEVEL_KEY::Hash> bullet_levels_;
  std::unordered_map<LIST_LEVEL_KEY, std::uint32_t, LIST_LEVEL_KEY::Hash> override_levels_;

  // --- fonts ---
  std::vector<FONT_ENTRY> fonts_;
  // The index of each face of fonts_, by its ASCII-folded form.
  std::unordered_map<std::u16string, std::uint32_t> font_by_face_;
  std::uint32_t symbol_font_ = 0;
  std::vector<std::uint32_t> block_fonts_;  // font index of each character format of the block

  // --- tables ---
  std::vector<std::shared_ptr<fltexp::FE_TABLE>> tables_;
  std::uint32_t tables_in_use_ = 0;
  fltexp::FE_TABLE* table_root_ = nullptr;
  std::vector<fltexp::FE_TABLE*> table_levels_;
  std::uint32_t table_level_ = 0;
  fltexp::FE_TABLE* table_ = nullptr;
  std::uint32_t next_table_pos_ = 0;
  std::uint32_t cell_end_ = 0;
  std::vector<std::int32_t> cell_format_cache_;
  // Export table model: for each of the block's cell formats (1-based), the
  // lowest number of a format with the same 80 bytes; the cache is indexed
  // by these, so that a format is interned in a table without a search.
  std::vector<std::uint32_t> cell_format_class_;
  // The block's tables of each level (entry L for level L) by their end
  // positions: the tables of one level never overlap, so that a table's
  // place in the tree and a section's split are found without walking the
  // chains of siblings.
  std::vector<std::map<std::uint32_t, fltexp::FE_TABLE*>> level_index_;
  // Joined tables: the frames of the block's joined chains (reused from
  // block to block), and the two frames of chains that cross into the next
  // block: `carried_frames_[carried_now_]` is the frame of the chain that
  // goes on into the current block, for `carried_blocks_` more blocks.
  std::vector<std::shared_ptr<fltexp::FE_TABLE>> table_frames_;
  std::vector<std::uint32_t> section_ends_;  // the last positions of the block's sections, ascending
  std::uint32_t frames_in_use_ = 0;
  fltexp::FE_TABLE carried_frames_[2];
  std::uint32_t carried_now_ = 0;
  std::uint32_t carried_blocks_ = 0;
  // The w:tbl that the next table to open continues, and the element that
  // holds it; the next table continues it only when nothing came after it.
  CFElementWriter* open_table_ = nullptr;
  CFElementWriter* open_table_receiver_ = nullptr;

  // --- objects ---
  ObjectItemList main_inline_;
  ObjectItemList header_inline_;
  ObjectItemList main_anchored_;
  ObjectItemList header_anchored_;
  std::uint32_t objects_written_[2][2] = {};  // [story group][anchored]
  std::uint32_t picture_counter_ = 0;
  std::uint32_t ole_counter_ = 0;
  FRAME_ITEM page_frame_;
  // The parts that define the picture shape type of the OLE objects (each
  // part that shows one needs its own definition).
  std::vector<const CFPackagePart*> shape_type_parts_;
  // The media parts of embedded pictures, each with the relationship id
  // that its pictures share, found by a hash of their bytes.
  struct STORED_MEDIA {
    const CFPackagePart* part;
    std::uint32_t relationship;
  };
  std::vector<STORED_MEDIA> media_;
  std::unordered_multimap<std::size_t, std::size_t> media_by_hash_;
  std::uint32_t frame_depth_ = 0;  // text frames being collected around the current one

  // --- hyperlink base and screen ---
  std::u16string hyperlink_base_;
  std::uint32_t screen_dpi_x_ = 0;
  std::uint32_t screen_dpi_y_ = 0;

  std::u16string text_;  // the text of the run being collected
};
