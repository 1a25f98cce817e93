// CFImport: the import filter object of one QM_Import call. It takes the
// host's parameters and the package, runs the part readers in their fixed
// order, collects every story in its text store and builds the result host
// document block, which goes back to the host with the page values, the
// background and the title.
//
// CFImport is the content and error handler of every parse: it derives from
// the dispatch base CFSaxDispatch, and its element handlers are its own
// member functions, pushed on the dispatch's handler stack. It owns
// everything the import creates: the package (in the base), the text store,
// the section, style, font, field, bookmark and drawing lists and the
// result block.
//
// The class is declared whole here; the part readers live in one source
// file each (import_filter.cpp: construction, start-up, input and passes;
// result_block.cpp: the result and the write-back; body_content.cpp: the
// body, paragraph and run handlers; and so on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/hostblock/doc_info.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/host_record.h"
#include "foundation/hostblock/string_pool.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/package/uri.h"
#include "foundation/util/form_field_props.h"
#include "foundation/util/global_block.h"
#include "foundation/xml/sax_dispatch.h"
#include "import/drawings/drawing_records.h"
#include "import/drawings/shape_records.h"
#include "import/reader/field_records.h"
#include "import/reader/font_table.h"
#include "import/reader/formatting_records.h"
#include "import/reader/numbering_records.h"
#include "import/reader/property_list.h"
#include "import/reader/section_records.h"
#include "import/reader/style_records.h"
#include "import/reader/text_memo.h"
#include "import/textstore/mark_list.h"
#include "import/textstore/text_store.h"
#include "import/textstore/text_store_owner.h"
#include "platform/win_types.h"
#include "platform/xml_sax_writer.h"

class CTbl;
class CFBlockObjectEdits;

// The dispatch key of an element of the WordprocessingML namespace.
constexpr ELEMENT_KEY WordKey(ELEMENT_ID element) { return ElementKey(NS_w, element); }

// The defaults of the document information header: page 12240 x 15840,
// margins 1800, 1440, 1800, 1440, no background.
void InitDocInfo(HOST_DOC_INFO<std::uint8_t> header);

// Where a story stands on the page: the main text (and text boxes), a
// header or a footer.
enum class StoryPlace { kMainText, kHeader, kFooter };

class CFImport final : public CFSaxDispatch, public CFTextStoreOwner {
  // The table model reads and drives the reader's state.
  friend class CTbl;
  friend class CFTableNesting;
  // The reader's unit tests drive element handlers and records directly.
  friend class CFImportTestAccess;
  // The tests of the theme, settings and properties read the values they set.
  friend class CFDocumentPartsTestAccess;

 public:
  // Bits of the state-flag word (the dispatch keeps the word; it holds
  // kStateAtConstruction at construction).
  static constexpr std::uint32_t kStateStylesRead = 0x1;        // formats go to style records
  static constexpr std::uint32_t kStateBuildingStyle = 0x2;     // a host style is being built
  static constexpr std::uint32_t kStateParagraphEndWritten = 0x4;
  static constexpr std::uint32_t kStateNumbered = 0x8;          // numbering applied to the paragraph
  static constexpr std::uint32_t kStateFrameAligned = 0x20;     // alignment from a framed PAGE field
  static constexpr std::uint32_t kStateParagraphEndFlags = 0x38;  // cleared at every paragraph end
  static constexpr std::uint32_t kStateMacProbed = 0x80;
  static constexpr std::uint32_t kStateOwnProducer = 0x400;     // written by this filter
  static constexpr std::uint32_t kStateSectionBreak = 0x800;    // the paragraph ends a section
  static constexpr std::uint32_t kStateMarkFormat = 0x1000;     // the paragraph mark has its own run format
  static constexpr std::uint32_t kStateShapetype = 0x8000;
  static constexpr std::uint32_t kStateRecordingStyle = 0x10000;
  static constexpr std::uint32_t kStateObjectMode = 0x20000;
  static constexpr std::uint32_t kStateParagraphStarted = 0x40000;  // properties applied
  static constexpr std::uint32_t kStateStyleApplied = 0x80000;
  static constexpr std::uint32_t kStateNoFooterBorder = 0x400000;
  static constexpr std::uint32_t kStateNoHeaderBorder = 0x800000;
  static constexpr std::uint32_t kStateNoHtmlAutoSpacing = 0x1000000;
  static constexpr std::uint32_t kStateProducerDefault = 0x2000000;
  static constexpr std::uint32_t kStateAtConstruction = kStateProducerDefault;

  // The code whose font the paragraph mark takes.
  static constexpr char16_t kParagraphMarkCode = 13;

  // The two passes over a story.
  static constexpr int kStructurePass = PART_STRUCTURE_PASS;
  static constexpr int kContentPass = PART_CONTENT_PASS;

  // A main story or text box longer than this (terminator included) is
  // handed over in several text blocks.
  static constexpr std::uint32_t kMaxStoryBlock = 30000;
  // A header or footer story is cut at this length.
  static constexpr std::uint32_t kMaxHeaderFooterStory = 0xFFFF;

  // The six arguments of QM_Import: stored; nothing is read from the host.
  CFImport(HGLOBAL input, HANDLE file, void* memory, void* result_slot, void* params, void* reserved);
  ~CFImport();

  // The pass sequence; throws CFError on failure.
  void Run();

  // ---- CFTextStoreOwner ----------------------------------------------------
  std::uint32_t HostFeatureMask() const override { return feature_mask_; }
  std::uint16_t BlockFlagWord() const override { return block_flags_; }
  std::vector<SECTION_RANGE>& SectionRanges() override { return section_ranges_; }
  const CFStringPool& ObjectNamePool() const override { return object_names_; }

  // ---- What the result and the tests read ----------------------------------
  int HostVersion() const { return host_version_; }
  const HOST_DOC_INFO_RECORD& DocInfo() const { return doc_info_; }
  const std::vector<SECTION_RECORD>& Sections() const { return sections_; }
  const std::vector<PARAGRAPH_RECORD>& MainStory() const { return main_story_; }

  // The host feature mask of a host version (1400 to 1800).
  static std::uint32_t FeatureMaskForVersion(int version);

 private:
  // ==== Start-up, input and passes (import_filter.cpp) ====================
  void StartImport();
  void ReadFilterParams();
  // The three input readers; each ends by opening the package.
  void ReadGlobalInput();
  void ReadFileInput();
  void ReadMemoryInput();
  // Refuses a compound file and opens the package over the bytes in place.
  void OpenPackage(const std::uint8_t* bytes, std::size_t size);
  void CreateCaptureWriter();
  // Capture of text-box content (text_box_capture.cpp): a captured text box
  // goes to the shape that ShapeForCapturedContent names, and is dropped
  // where it names none.
  void StoreCapturedText(platform::SaxXmlWriter& writer) override;
  // Pass 4 (structure) or 5 (content) over the main document; the structure
  // pass records the events that the content pass plays.
  void ReadMainDocument(int pass);
  // Builds the link bases from the host's paths and the document's
  // hyperlink base.
  void SetDocumentBase();
  // The object name id as the host may keep it (a stripped name may be
  // added to the object-name pool).
  int NormalizeObjectNameId(int id);

  // ==== Result block and write-back (result_block.cpp) ====================
  void BuildResultBlock();
  std::uint32_t SizeHeaderFooterStories();
  void WriteSectionData(const SECTION_RECORD& section, CFByteWriter& out) const;
  void WriteBackFilterParams();
  void SetDefaultTabStops(int distance);
  // Hands the result's handle to the host through the result slot.
  void HandOverResult();

  // ==== Body, paragraph and run handlers (body_content.cpp) ===============
  void HandleDocumentRoot();
  void HandleDocumentChild();
  void HandleBackgroundChild();
  void EndBackground();
  void HandleBodyContent();
  void EndBody();
  void HandleBlockContent();
  void HandleBlockSdtChild();
  void HandleBlockCustomXmlChild();
  void BeginParagraphElement();
  void HandleParagraphChild();
  void EndParagraphElement();
  void HandleParagraphContent();
  void HandleParagraphSdtChild();
  void HandleParagraphCustomXmlChild();
  void HandleSmartTagChild();
  void HandleRunLevelContent();
  void BeginRun();
  void HandleRunContent();
  void EndRunProperties();
  void AppendRunText(std::u16string_view text);
  // Appends a stretch of run text (upper-cased with `caps`) to the store.
  void AppendStretch(std::u16string_view text, bool caps);
  // Appends one code of the run content (tab, breaks, hyphens).
  void AppendRunCode(char16_t code);
  void HandleBreak();
  void HandleSymbol();
  void InsertSymbol(char16_t character, int font_index, int size);
  bool IsTextWanted();
  void WriteParagraphEnd(bool final);
  void CloseParagraphRun();
  void HandleRevisionMarkup();
  void HandleRangeMarkup();
  void HandleRowContent();
  void HandleRowSdtChild();
  void HandleRowCustomXmlChild();
  void HandleTableSdtChild();
  void HandleTableCustomXmlChild();
  void BeginCell();
  void HandleCellContent();
  void HandleNumberingProperties();
  void EndParagraphBorders();
  void EndParagraphMarkProperties();
  void BeginDrawing();
  // Whether the current paragraph is the story's last (by the structure
  // pass's record).
  bool IsLastParagraph() const { return paragraph_sequence_ == last_paragraph_sequence_; }
  // Whether characters were appended since the previous paragraph end.
  bool HasTextSinceParagraphEnd() const;
  // The paragraph format's extension back to "not numbered" (kind 1).
  void ResetParagraphExtension();
  // Whether the paragraph being ended is the last of the current table cell.
  bool IsLastParagraphOfCell() const;

  // ==== Sections and the structure pass (sections.cpp) =====================
  void HandleBodyStructure();
  void HandleStoryStructure();
  void EndBodyStructure();
  void HandleBlockStructure();
  void HandleBlockStructureSdtChild();
  void HandleBlockStructureCustomXmlChild();
  void BeginParagraphStructure();
  void EndParagraphStructure();
  void HandleParagraphStructure();
  void HandleParagraphPropertiesStructure();
  void HandleBreakRunStructure();
  void MarkSectionText(std::u16string_view text);
  void BeginTableStructure();
  void HandleTableStructure();
  void BeginRowStructure();
  void HandleRowStructure();
  void EndRowStructure();
  void BeginCellStructure();
  void HandleCellStructure();
  void EndCellStructure();
  void EndTableStructure();
  // Table structure (table_structure.cpp): w:customXml and w:sdt around rows and cells.
  void HandleTableStructureCustomXmlChild();
  void HandleTableStructureSdtChild();
  void HandleRowStructureCustomXmlChild();
  void HandleRowStructureSdtChild();
  void AddSectionRecord();
  void BeginSectionProperties();
  void HandleSectionProperty();
  void HandleColumn();
  void ReadPageBorders();
  void EndPageBorders();
  void EndSectionProperties();
  void NormalizeSection(SECTION_RECORD& section);
  static void InitSectionRecord(SECTION_RECORD& section);
  void NextSection(bool record_only);
  SECTION_RECORD& CurrentSection();
  // Page values of the first section into the document information.
  void TakeFirstSectionPage();

  // ==== Fields, bookmarks and hyperlinks (fields.cpp) ======================
  void ReadHostFieldKeywords();
  bool IsFieldTypeKept(int type) const;
  void HandleFieldChar();
  void AppendFieldInstruction(std::u16string_view text);
  void HandleSimpleField();
  void HandleSimpleFieldChild();
  void HandleHyperlink();
  void HandleBookmarkStart();
  void HandleBookmarkEnd();
  void CloseAllBookmarks();
  bool PushFieldRecord(int state);
  void AnalyseFieldInstruction();
  void EndField();
  void BuildFieldMarkData(int type, std::u16string_view arguments);
  static void NormalizeGeneralSwitch(std::u16string& text);
  bool ParseHyperlinkInstruction(std::u16string_view arguments);
  void InsertSymbolField(std::u16string_view arguments);
  void AddPageNumberMark(int format, bool align);
  static int NumberFormatFromSwitch(std::u16string_view instruction, int default_format);
  static int SectionPageFormatToCode(int format);
  static int HostPageNumberFormat(int format);
  static bool IsHiddenBookmarkName(std::u16string_view name);
  FIELD_RECORD* InnermostField();
  // The characters handler for w:instrText by the field state.
  CharactersHandler InstructionTextHandler();

  // ==== Form fields (form_fields.cpp) ======================================
  void HandleFieldCharChild();
  void HandleFormFieldData();
  void HandleCheckBox();
  void HandleDropDownList();
  void HandleTextInput();
  static int ParseTextInputType(std::u16string_view text);
  void WriteFormValue(std::u16string_view value);
  void WriteFormFieldAttributes(int type);
  void WriteFormAttribute(std::u16string_view name, std::u16string_view value, bool end);
  void WriteFormElementText(std::u16string_view element, std::u16string_view value);
  void WriteFormElementWord(std::u16string_view element, int value);
  void WriteFormElementTypeName(std::u16string_view element, int type);
  void WriteFormElementNumber(std::u16string_view element, int value);

  // ==== Stories: headers, footers and text boxes (stories.cpp) ==============
  void EndStory(bool final);
  // The list that the text blocks of the story being read go to.
  std::vector<PARAGRAPH_RECORD>& StoryList();
  // Hands the finished story over as text blocks and files them.
  void HandOverStory();
  void ReadHeadersFooters();
  void HandleHeaderFooterRoot();
  void HandleTextBoxRoot();
  void HandleStoryContent();
  // An accepted story root: the story's handlers for the pass.
  void AcceptStoryRoot();
  void InsertTextBoxes(int kind, std::size_t first, std::size_t end);
  // Reads the part named in the current section's `slot` as its story;
  // false when no story came of it (the part is missing or its root does
  // not fit the slot).
  bool ReadStoryPart(int slot);
  // Whether the part may be read once more for a section of its own page
  // numbering, within the import's budget for that (which it then uses).
  bool StoryRereadAllowed(const std::u16string& name);
  // Reads the captured content of shape `at` (0-based) as its text-box
  // story, and discards it.
  void ReadTextBox(std::size_t at);

  // ==== Run properties and the character format (run_format.cpp) ===========
  void HandleRunPropertiesChild();
  void ReadRunStyle();
  void ReadRunFonts();
  // The font-table index of a face that w:rFonts names, and the language id
  // of a w:lang tag, through the memos of the values seen lately.
  int RunFontIndex(std::u16string_view face);
  void ReadRunLanguage(std::uint32_t* out);
  void FlushCharacterFormat(bool force);

  // ==== Paragraph properties (paragraph_format.cpp) ========================
  void BeginParagraphFormat();
  bool LoadParagraphStyle(int n);
  void HandleParagraphPropertiesChild();
  // The w:pPr of w:pPrDefault: what only a paragraph can have (a style, a
  // section, the mark's run properties) is skipped.
  void HandleDefaultParagraphPropertiesChild();
  void ApplyParagraphStyleLists();
  void HandleTabStop();
  void CommitParagraphProperties();
  void ConvertParagraphFormat();
  void UpdateTextWidth();
  // Parts of the reader and the conversion: w:pStyle, w:spacing, and the 14
  // tab-stop slots from the converted left, right and first-line indents.
  void ReadParagraphStyle();
  void ReadParagraphSpacing();
  void ConvertTabStops(int left, int right, int first);
  // At a paragraph start in a table: the paragraph and run properties that
  // the table's style gives the current cell become the current ones; false
  // when the table has no style (the table model brings it).
  bool ApplyCellTextDefaults();
  // The base of a paragraph in a table: what the table's style gives the
  // cell, else the document defaults, under the default paragraph style.
  void LoadCellParagraphBase();

  // ==== Stored property lists (property_lists.cpp) =========================
  void BeginPropertyList(ElementHandler start, ElementHandler end);
  void PushListCode(std::int32_t code);
  void PushListPair(std::int32_t code, std::int32_t value);
  void RecordParagraphProperty();
  void RecordRunProperty();
  void RecordTableProperty();
  void RecordRowProperty();
  void RecordCellProperty();
  void RecordSideGroup();
  void ApplyParagraphPropertyList(PARA_PROPS& props, const PROPERTY_LIST& list);
  void ApplyRunPropertyList(RUN_PROPS& props, const PROPERTY_LIST& list, bool set_mode);
  // For the end handler of a recorded element: the recording, reduced as a
  // list of `kind` (ReducedPropertyList), becomes the destination's list and
  // is emptied (its room kept for the next one).
  void TakePropertyList(PROPERTY_LIST* destination, PropertyListKind kind);
  // The end marker of a border or margin element's side groups.
  void EndSideGroups();
  // Recorders of one element's attributes: a w:shd group (nothing when no
  // attribute is recorded), the pairs of a border side, the pairs of a
  // width, a width group, an on/off value.
  void RecordShadingGroup();
  void RecordBorderPairs();
  void RecordWidthPairs();
  void RecordWidthGroup(ELEMENT_ID code);
  void RecordOnOff(ELEMENT_ID code);

  // ==== Table element handlers (table_content.cpp) =========================
  void BeginTable();
  void HandleTableChild();
  void HandleGridChild();
  void HandleTableContent();
  void BeginRow();
  void HandleRowChild();
  void EndRowElement();
  void EndTableElement();
  void EndCellElement();
  void HandleTablePropertiesChild();
  void HandleTablePropertyExceptionsChild();
  void HandleRowPropertiesChild();
  void HandleCellPropertiesChild();
  void HandleBorderChild();
  void HandleCellMarginChild();
  void EndTableBorders();
  void EndTableCellMargins();
  void EndExceptionBorders();
  void EndExceptionCellMargins();
  void EndCellBorders();
  void EndCellMargins();
  CTbl* CurrentTable() const;
  // Values of the current element shared by the table, exception and row
  // properties: w:jc (-1 for a name not in the table; `current` without
  // w:val), a width's dxa value (else 0) and w:tblLayout's fixed flag.
  int ReadTableJustification(int current);
  int ReadDxaWidth();
  std::uint8_t ReadFixedLayout();

 public:
  // Called by the table model.
  void ApplyTableStyleBaseFormat(const STYLE_RECORD& style);
  void ApplyTableStyleConditionalFormats();
  int TextWidth() const { return text_width_; }

 private:
  // ==== Styles (styles.cpp) ================================================
  void ReadStyles();
  void HandleStylesRoot();
  void HandleStylesChild();
  void HandleDocDefaultsChild();
  void EndParagraphDefaults();
  void EndRunDefaults();
  void HandleStyleChild();
  void HandleTableStyleConditionChild();
  void EndTableStyleCondition();
  void EndStyle();
  void EndStyles();
  int FindStyleById(std::u16string_view id) const;
  int FindStyleByName(std::u16string_view name) const;
  void BuildHostStyles();
  std::uint16_t ParagraphHostStyleNumber() const;
  // Styles import: the reading of the styles part's bytes (nullopt: the
  // package has none); the end handler of a style's (or a table-style
  // condition's) recorded w:pPr, w:rPr, w:tblPr, w:trPr or w:tcPr; the
  // inheritance of one style from its resolved base; the synthetic default
  // paragraph style; the host style record of one style.
  void ReadStylesFrom(std::optional<std::span<const std::uint8_t>> bytes);
  void EndStylePropertyList();
  void InheritFromBase(STYLE_RECORD& style, const STYLE_RECORD& base);
  void AddSyntheticNormalStyle();
  void AppendHostStyle(const STYLE_RECORD& style, std::uint16_t default_number, CFByteBuffer& records,
                       CFStringPool& strings);

  // ==== Numbering (numbering.cpp) ==========================================
  void ReadNumbering();
  void HandleNumberingRoot();
  void HandleNumberingChild();
  void HandleAbstractNumChild();
  void HandleLevelChild();
  void EndLevel();
  void HandleNumChild();
  void HandleLevelOverrideChild();
  void EndNumbering();
  void ComputeLevelPrefixes(ABSTRACT_NUM& definition);
  void ApplyParagraphNumbering();
  void FinishParagraphNumbering();
  void ResetListCounters();
  void ResetStoryFormatState();
  bool SetListKind(int number, int format);
  void BulletCharacter(char16_t character);
  static std::uint32_t UnicodeToSymbol(char16_t character);
  // Steps of the reading and of a numbered paragraph.
  // w:ilvl of the current element, 0..8; -1 without it or out of range.
  int ReadLevelIndex();
  void BeginLevel(LIST_LEVEL& level);
  void EndLevelParagraphList();
  void EndLevelRunList();
  void NumberParagraph(NUM_INSTANCE& instance, int w, bool styles);
  void RecomputeLevelPrefix(const ABSTRACT_NUM* definition, const LIST_LEVEL& record, int w);
  void WalkLevelText(const LIST_LEVEL& record, LIST_LEVEL& counter, int format, bool styles);
  void FinishListDescriptor(int w, bool styles);
  void CutTextTo(std::uint32_t length);

  // ==== Theme, settings, document properties (document_parts.cpp) ==========
  void ReadTheme();
  void HandleThemeRoot();
  void HandleThemeElementsChild();
  void HandleColorSchemeChild();
  void HandleThemeColor();
  void HandleThemeColorChild();
  void HandleFontSchemeChild();
  void HandleThemeFontChild();
  void ReadDocumentProperties();
  void HandleCorePropertiesRoot();
  void HandleCorePropertiesChild();
  void EndTitle();
  void HandleExtendedPropertiesRoot();
  void HandleExtendedPropertiesChild();
  void EndApplication();
  void ReadSettings();
  void HandleSettingsRoot();
  void HandleSettingsChild();
  void HandleCompatibilityChild();
  void ReadColorSchemeMapping();
  // After the theme part (or without one): the HAnsi theme fonts and the
  // background and text colours follow their sources.
  void FinishTheme();
  // Parses a standard part with `root` as its root handler in part state
  // `state` (CFError 9 unless the state is 0 on entry); false when the
  // package has no such part.
  bool ParseStandardPart(int slot, int state, ElementHandler root);
  // Character data into the text target, kept to a host string's length;
  // and the element handler's start of such a collection.
  void CollectText(std::u16string_view text);
  void BeginCollecting(std::u16string* target, ElementHandler end);

  // ==== Font table and font choice (fonts.cpp) =============================
  void ReadFontTable();
  void HandleFontsRoot();
  void HandleFontElement();
  void HandleFontChild();
  void EndFontElement();
  void AddCurrentFont();
  int FindOrAddCurrentFont();
  int FindOrAddFontByName(std::u16string_view face);
  int FindFontForFace(const char16_t* characters, std::size_t count);
  int FindFontByFace(std::size_t first, std::size_t last, std::u16string_view face) const;
  std::uint32_t SelectFontForChar(char16_t c);
  void CodePageForCharset(CHARACTER_SELECTION& selection);
  void PickCodePageForChar(CHARACTER_SELECTION& selection, char16_t c, std::uint32_t mask);
  void InitCodePages();
  // The font-table entry of a 0-based index (CFError 9 outside the table).
  const FONT_TABLE_ENTRY& FontAt(int index) const;
  // The font choice in steps: the current run properties resolved for it,
  // the choice for one character (steps 1 to 3, no flush), and whether a
  // choice takes another font or character set than the previous one.
  RUN_FONT_SLOTS ResolveRunFonts() const;
  CHARACTER_SELECTION ChooseFontForChar(const RUN_FONT_SLOTS& slots, char16_t c);
  bool ChangesSelection(const CHARACTER_SELECTION& next) const {
    return next.font_index != selection_.font_index || next.charset != selection_.charset;
  }
  // Whether `c` takes the previous character's selection without a choice
  // of its own (the same font, and a character set that cannot change).
  bool KeepsSelection(const RUN_FONT_SLOTS& slots, char16_t c) const;
  // The slot of a character that kept the selection.
  void KeepSelectionFor(const RUN_FONT_SLOTS& slots, char16_t c);
  // Appends an entry to the font table and indexes it by its face.
  void AppendFont(const FONT_TABLE_ENTRY& font);

  // ==== Marks (marks.cpp) ==================================================
  void RemoveOpenMark(std::uint32_t id);
  void SaveOpenMark();
  void RestoreOpenMark();
  void ClearCurrentMark();

  // ==== Drawings (drawings/*.cpp) ===========================================
  // Records.
  void NewShapeRecord(bool group);
  void AddDefaultParagraphRecord();
  void ResetDrawingState();
  void ClearDrawingLists();
  int FindShapeByNameId(int name_id) const;
  int FindOleObjectByShapeId(int name_id) const;
  // DrawingML.
  void HandleDrawingRoot();
  void HandleAnchorChild();
  void HandleInlineChild();
  void HandlePositionChild();
  void EndPositionAlign();
  void EndPositionOffset();
  void HandleWrapChild();
  void ReadExtent();
  void ReadEffectExtent();
  void ReadDocProperties();
  void ReadHyperlinkClick();
  void ReadGraphicFrameLocks();
  void ReadPictureLocks();
  void HandleGraphicData();
  void HandlePicture();
  void HandlePicChild();
  void HandleNvPicPrChild();
  void HandleBlip();
  bool LoadPictureByRelationship(int which);
  void SetUnknownPictureName();
  void EndAnchorDrawing();
  void EndInlineDrawing();
  void FinishShape();
  // The object character of an in-line picture, with its hyperlink mark,
  // and the picture filed in the current store.
  void InsertInlinePicture();
  // VML.
  void BeginPicture();
  void BeginEmbeddedObject();
  void BeginVmlContainer();
  void HandleVmlContainerChild();
  void HandleVmlGroupChild();
  // Where a VML shape element stands (vml_import.cpp).
  enum VmlShapeContext : int { kVmlInContainer = 0, kVmlRect = 1, kVmlInGroup = 2, kVmlImage = 3 };
  void HandleVmlShape(int context);
  void HandleVmlGroup();
  void HandleShapetype();
  void HandleVmlImage();
  void HandleVmlShapeChild();
  void HandleImageData();
  // The current picture becomes the picture of the shape under the cursor.
  void AttachCurrentPicture();
  // Moves the loaded current picture to the list of the record under the
  // cursor (the anchored pictures, or a shapetype's pictures) and gives the
  // record its 1-based index there.
  void KeepCurrentPicture();
  void HandleVmlTextbox(bool standalone);
  void RequestTextBoxCapture();
  void HandleOleObject();
  void EndVmlShape();
  void EndVmlGroup();
  void EndShapetype();
  void EndVmlContainer();
  // The attribute readers work on the current attribute and the shape under
  // the cursor; the first two say whether they took the attribute.
  bool ReadVmlShapeAttribute();
  void ReadVmlShapeAttribute2();
  bool ReadVmlFillAttribute();
  void ReadVmlCoords();
  void ParseVmlStyle(std::u16string_view style);
  void ReadTextboxInset(std::u16string_view inset);
  void ApplyShapetypeReference(std::u16string_view reference);
  void CheckIgnoredShapeName();
  // Whether the shape's name, not yet normalised, is one this filter wrote
  // for its own purposes (such a shape is dropped).
  bool HasIgnoredName(const SHAPE_RECORD& shape) const;
  // Files the anchor of the shape of a 1-based index in the current store.
  void AddShapeAnchor(int index);
  // The shape under the cursor: in the shapetype list while a v:shapetype
  // is read, else in the shape list (CFError 9 when there is none).
  SHAPE_RECORD& CursorShape();
  // The current picture linked to the external file `target`: "Unknown
  // Format" marks it as having no picture, any other target is resolved.
  void LinkPictureFile(std::u16string_view target);
  // Picture data and object records.
  void LoadPictureData(PICTURE_RECORD& picture);
  std::uint32_t SizeHostObjectTable(std::span<PICTURE_RECORD> pictures, bool* named, bool long_prefix) override;
  std::uint32_t WriteHostObjectTable(CFByteWriter& out, std::span<PICTURE_RECORD> pictures, bool long_prefix) override;
  void SetHostObjectNameIds(CFByteWriter& out, std::span<const PICTURE_RECORD> pictures) override;
  void PoolPictureNames(std::span<PICTURE_RECORD> pictures, CFStringPool& pool) override;
  std::uint64_t LinkedNameBytes(const std::u16string& name) const;
  void CheckDeclaredPictureSize(const PICTURE_RECORD& picture) const;
  void WritePictureBytes(CFByteWriter& out, PICTURE_RECORD& picture, std::uint8_t* sub_header);
  std::uint32_t RebuildOleObject(PICTURE_RECORD& picture);
  // What one import embeds of pictures and OLE objects, every reference
  // counted: beyond it a picture cannot be found (an object is its
  // picture). The bytes that metafile parts are read for when their drawing
  // ends count against a budget of the same size. Each embedded byte is
  // inflated, held in its text block and once more in the result block.
  static constexpr std::uint64_t kPictureDataBudget = std::uint64_t{1} << 28;
  std::uint64_t picture_data_budget_ = kPictureDataBudget;
  std::uint64_t picture_data_embedded_ = 0;
  std::uint64_t picture_data_loaded_ = 0;
  // Adds `bytes` to `*taken` and true when they stay within the budget;
  // false, with nothing taken, otherwise.
  bool TakePictureData(std::uint64_t* taken, std::uint64_t bytes) const;
  // Whether `bytes` more could still be embedded.
  bool PictureDataFits(std::uint64_t bytes) const { return bytes <= picture_data_budget_ - picture_data_embedded_; }
  // Layout and commit of anchored objects. A story's place on the page
  // tells where its first line stands, against which the vertical page
  // positions of its objects are given.
  std::uint32_t CommitStoryObjects(std::vector<PARAGRAPH_RECORD>& blocks, std::size_t first, std::size_t last,
                                   StoryPlace place = StoryPlace::kMainText);
  void NormalizeZOrder(std::span<PARAGRAPH_RECORD> records, std::span<PARAGRAPH_RECORD> extra);
  void CommitParagraphObjects(PARAGRAPH_RECORD& record, StoryPlace place);
  void LayoutParagraphObjects(PARAGRAPH_RECORD& record, StoryPlace place);
  // Groups: `group` is a 0-based index into the shapes; its members follow
  // it, one level deeper.
  void ComputeGroupBounds(std::size_t group, std::size_t* first_with_content, int rectangle[4], bool keep_distances);
  void ShiftGroupMembers(std::size_t group, int delta);
  // The objects of one paragraph record go into its block through edits
  // that are made at once, when all of them are written.
  int CommitGroupShape(std::size_t group, CFBlockObjectEdits& edits);
  bool CommitTextFrame(SHAPE_RECORD& shape, CFBlockObjectEdits& edits);
  bool CommitPictureObject(SHAPE_RECORD& shape, CFBlockObjectEdits& edits);
  void FitFrameToContent(SHAPE_RECORD& shape);
  std::uint16_t WrapModeOf(SHAPE_RECORD& shape) const;
  void WriteAnchoredPrefix(std::uint8_t* at, SHAPE_RECORD& shape, std::uint16_t kind, std::uint32_t name_id,
                           std::uint32_t data_size) const;
  // The block-local id of an object name (0 none), added to the block.
  std::uint32_t AddObjectName(CFBlockObjectEdits& edits, int name_id);
  static std::uint8_t* WriteFrameDocInfo(const HOST_DOC_INFO_RECORD& info, std::uint8_t* out);

  // ==== Members, in the order of their roles ================================

  // 1. Call arguments.
  CFGlobalBlock input_;  // borrowed when the host gave it; owned for a file copy
  HANDLE file_;
  void* memory_;
  void* result_slot_;
  void* params_;  // FILTER_PARAMS; null when none was given or it is not writable
  void* reserved_;

  // 2. Host parameters.
  std::uint32_t host_options_ = 0;
  HOST_LINK_PATHS host_paths_;  // base folder, hyperlink base, document path
  HWND host_window_ = nullptr;

  // 3. XML reading: the writer that captures text-box content.
  platform::SaxXmlWriter capture_writer_;

  // 4. Lists and records filled by the part readers.
  std::vector<STYLE_RECORD> styles_;
  std::vector<FONT_TABLE_ENTRY> fonts_;
  SHADING_PROPS background_;  // pattern solid, colour from w:background
  std::vector<SHAPE_RECORD> shapes_;
  std::vector<SHAPE_RECORD> shapetypes_;
  std::size_t shape_cursor_ = 0;  // into shapes_, or into shapetypes_ while one is read
  int current_shape_ = 0;         // 1-based, 0 none
  int text_box_shape_ = 0;        // the text box whose content is re-parsed, 0 none
  int saved_shape_ = 0;
  // Text blocks of text-box stories; the first is the default empty paragraph.
  std::vector<PARAGRAPH_RECORD> text_box_story_;
  std::vector<PICTURE_RECORD> anchored_pictures_;
  // The pictures of shapetypes, copied into the anchored list for every
  // shape that takes its type's picture.
  std::vector<PICTURE_RECORD> shapetype_pictures_;
  std::vector<OLE_OBJECT_RECORD> ole_objects_;
  // Look-ups of the VML reader (vml_import.cpp): the first OLE object record
  // of each ShapeID while the index covers the whole list (ole_indexed_
  // records), and the first shapetype of each name.
  std::unordered_map<int, int> ole_by_shape_id_;
  std::size_t ole_indexed_ = 0;
  std::unordered_map<int, std::size_t> shapetype_by_name_;
  PICTURE_RECORD current_picture_;
  DRAWING_STATE drawing_;
  // Whether in-line pictures are placed in their stories (always, but for
  // tests of the reader that look at the drawing records alone).
  bool place_inline_pictures_ = true;
  int object_number_ = 0;
  int dxa_orig_ = 0;
  int dya_orig_ = 0;
  std::size_t saved_counts_[4] = {};  // anchors, shapes, anchored pictures, paragraph records
  HOST_CELL_FORMAT default_cell_format_;
  BORDER_SET working_borders_;
  // Table element handlers: the four cell margins of a w:tblCellMar or
  // w:tcMar being read (left, top, right, bottom).
  int working_margins_[4] = {};
  RUN_PROPS working_run_;  // saved run properties (numbering, symbols)
  CFGlobalBlock frame_block_;  // a text frame's embedded block while it is committed

  // 5. The main text store, which every story is read into in turn, and the
  // current one.
  CFTextStore main_store_;
  CFTextStore* store_;

  // 6. Host version, feature mask, result, formats of the current paragraph,
  // colours, tab stops, screen, story.
  int host_version_ = 0;
  std::uint32_t feature_mask_ = 0;
  std::uint16_t block_flags_ = kBlockFlagsAtStart;
  CFGlobalBlock result_;
  PARAGRAPH_FORMAT para_format_;  // the 62 bytes and their 32-byte extension, the list descriptor
  COLORREF window_color_;
  int default_tab_distance_ = 0;
  HostBytes<3 * kTabStopCount> default_tabs_;  // {byte kind, u16 position} x 14
  CFHostBlock host_block_;
  int dpi_x_ = 96;
  int dpi_y_ = 96;
  int story_kind_ = STORY_MAIN;
  int text_width_ = 0;
  std::uint32_t ansi_code_page_;

  // 7. Sections.
  std::vector<SECTION_RECORD> sections_;
  std::size_t section_index_ = 0;  // the current section
  int page_half_limit_ = 0;
  int current_slot_ = 0;  // while headers and footers are read
  bool page_number_marked_ = false;  // the header or footer being read has a page-number mark
  std::uint64_t story_reread_bytes_ = 0;  // header and footer bytes read again for sections of their own numbering
  std::vector<SECTION_RANGE> section_ranges_;
  std::vector<TABLE_SHAPE> table_shapes_;
  std::size_t table_shape_ = 0;  // 1-based current record, 0 none
  int table_shape_depth_ = 0;
  std::size_t table_shape_taken_ = 0;  // records taken by the content pass
  int paragraph_sequence_ = 0;         // of the w:p being read
  int last_paragraph_sequence_ = 0;    // of the story's last paragraph

  // 8. Text and document.
  HOST_DOC_INFO_RECORD doc_info_;
  CFStringPool object_names_;
  std::vector<PARAGRAPH_RECORD> main_story_;  // text blocks of the main text
  // The main document's events, recorded by the structure pass and played to
  // the content pass.
  platform::SaxRecording main_document_events_;

  // 9. Fields and marks.
  std::vector<FIELD_RECORD> fields_;
  int field_count_ = 0;
  std::uint8_t kept_fields_[kKeptFieldTableSize] = {};
  std::u16string field_data_;
  FORM_FIELD_PROPS form_field_;
  std::uint32_t mark_counter_ = 0;
  std::uint32_t mark_floor_ = 0;
  std::uint32_t saved_mark_ = 0;
  std::uint32_t current_mark_ = 0;
  std::uint8_t current_mark_sub_kind_ = 0;
  std::uint32_t current_mark_kind_ = 0;
  std::uint32_t mark_reserved_ = 0;
  MARK_DESCRIPTOR mark_;
  HostBytes<14> scratch_mark_;  // the header of the mark entry being analysed
  CFMarkList carry_over_marks_[2];

  // 10. Links.
  std::u16string hyperlink_base_;  // from the extended properties
  CFLinkBases link_bases_;
  std::vector<BOOKMARK_RECORD> bookmarks_;
  // Fields, bookmarks and hyperlinks: the bookmarks' ids (to their records)
  // and names, so that neither a duplicate test nor an end walks the list.
  std::unordered_map<int, std::size_t> bookmark_ids_;
  std::unordered_set<std::u16string> bookmark_names_;
  // How many bookmark marks of the story carry each name, its letters A-Z
  // folded to a-z, so that a form field's name looks for a bookmark to
  // replace only where there is one.
  std::unordered_map<std::u16string, int> marked_bookmark_names_;

  // 13. Theme fonts: majorAscii, majorBidi, majorEastAsia, majorHAnsi,
  // minorAscii, minorBidi, minorEastAsia, minorHAnsi.
  int theme_fonts_[kThemeFontCount] = {};
  int theme_entry_ = -1;  // the colour being set, -1 none

  // 14. Current formatting.
  PARA_PROPS para_;
  PARA_PROPS_STATED para_stated_;  // what the current w:pPr has stated
  RUN_PROPS_STATED run_stated_;    // what the current w:rPr has stated
  PARA_PROPS para_defaults_;
  RUN_PROPS run_;
  RUN_PROPS run_paragraph_;  // what every w:r starts from
  RUN_PROPS run_mark_;       // the paragraph mark's own
  RUN_PROPS run_defaults_;
  FONT_TABLE_ENTRY working_font_;
  int default_font_index_ = 0;
  std::uint32_t compatibility_ = 0x1;  // 0x1 a hanging indent gets a tab stop, 0x4 own producer
  int producer_version_[4] = {};
  std::u16string collected_text_;

  // Styles.
  int current_style_ = 0;  // 1-based, 0 none
  int styles_read_ = 0;
  int default_paragraph_style_ = 0;
  int normal_style_ = 0;
  int default_character_style_ = 0;
  int default_paragraph_font_style_ = 0;
  PROPERTY_LIST recording_;
  // Styles import: the first style of each styleId, the entries that the
  // inheritance has copied into inherited lists, and what the forced flush
  // of a host style built (the styles part stores no character run).
  STYLE_ID_MAP style_ids_;
  std::uint64_t inherited_entries_ = 0;
  FONT_ENTRY style_font_;
  RUN_FORMAT style_run_format_;

  // Numbering.
  std::vector<ABSTRACT_NUM> abstract_nums_;  // sorted by id
  std::vector<NUM_INSTANCE> num_instances_;  // sorted by id
  NUM_INSTANCE* current_instance_ = nullptr;
  LEVEL_OVERRIDE* current_override_ = nullptr;
  LIST_LEVEL* current_override_level_ = nullptr;
  ABSTRACT_NUM* current_definition_ = nullptr;
  LIST_LEVEL* current_level_ = nullptr;
  LEVEL_STATE level_states_[kListLevelCount];
  NUMBER_RUN_STATE number_runs_[kListLevelCount][kNumberFormatCount];
  RUN_PROPS numbering_saved_run_;
  CHARACTER_SELECTION numbering_saved_selection_;
  std::uint32_t numbering_saved_length_ = 0;
  HostBytes<32> list_descriptor_;
  int list_identity_ = 0;  // of the paragraph being numbered

  // Code pages and the font choice.
  std::uint32_t system_csb_ = 0;
  std::uint32_t supported_csb_ = 0;
  std::uint32_t mac_code_page_ = 2;
  std::vector<CHARSET_CACHE_ENTRY> charset_cache_;
  CHARACTER_SELECTION selection_;  // of the previous character
  // The entries of each face of the font table, so that finding a face
  // does not walk the table.
  FACE_MAP<FACE_ENTRIES> faces_;
  // Faces that w:rFonts named and the entries added for them, whose faces
  // normalisation changed, so that naming them again adds nothing.
  FACE_MAP<int> named_faces_;

  // Run properties: the font-table entries of the faces that w:rFonts named
  // lately (valid while the table keeps the size it had when they were
  // remembered), and the language ids of the tags that w:lang named lately.
  CFTextMemo<int, 32, 8> run_face_memo_;
  std::size_t run_face_memo_fonts_ = 0;
  CFTextMemo<std::uint32_t, 16, 8> run_language_memo_;
  // The character format of the previous flush (1-based in the current
  // store's pool, 0 none).
  std::uint32_t last_char_format_ = 0;
};
