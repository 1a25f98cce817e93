// Stored property lists: what the recorders write for each property element,
// the style's present bits, and the replay of paragraph and run lists (set
// and toggle mode, cuts at unknown codes, malformed lists).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "import/reader/import_filter.h"
#include "import/textstore/table_props.h"
#include "platform/unicode.h"
#include "support/docx_packages.h"

// The reader's internals that these tests drive.
class CFImportTestAccess {
 public:
  // A recorder and the kind of list it makes.
  using Recorder = PropertyListKind;

  // The import gets null collaborators and an invalid file handle, so these tests can drive only
  // the parts that work without a real document: the SAX handlers, the recording buffer, the font
  // table and the replay.
  CFImportTestAccess() : import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.ReadFontTable();  // the default font is entry 0
  }

  // The list that `recorder` makes of `element`, read as the child of the
  // properties element that the recorder serves.
  PROPERTY_LIST Record(Recorder recorder, std::string_view element) {
    // The handlers add to recording_, so it is emptied first; otherwise the entries of the element
    // read before would lead the result. The list is returned as a copy and recording_ keeps its
    // content, which Take needs for its own step.
    import_.recording_.clear();
    import_.InstallRootHandler(Handler(recorder));
    import_.RunSaxReader(platform::ToUtf16(docxfx::WithWordNamespace(element)));
    return import_.recording_;
  }

  // The lists of several elements one after the other, as one properties
  // element holding them records them.
  PROPERTY_LIST RecordAll(Recorder recorder, std::initializer_list<std::string_view> elements) {
    // Record empties the buffer on each call, so the parts are joined here, in the order given.
    // That order matters to a replay, where a later entry works on what an earlier one left.
    PROPERTY_LIST list;
    for (const std::string_view element : elements) {
      const PROPERTY_LIST part = Record(recorder, element);
      list.insert(list.end(), part.begin(), part.end());
    }
    return list;
  }

  // The present bits that recording `element` into a style's run list sets.
  std::pair<std::uint32_t, std::uint32_t> PresentBits(std::string_view element, bool recording_style) {
    // One fresh style record per call keeps the bits of an earlier element out of the result.
    // current_style_ counts from one: the value 1 selects styles_[0], which is the record read
    // back below.
    import_.styles_.assign(1, STYLE_RECORD{});
    import_.current_style_ = 1;
    // The flag is written in both cases because the same import serves many calls; a call with
    // true would otherwise leave it set for a later call with false.
    if (recording_style) {
      import_.SetStateFlags(CFImport::kStateRecordingStyle);
    } else {
      import_.ClearStateFlags(CFImport::kStateRecordingStyle);
    }
    Record(Recorder::kRun, element);
    return {import_.styles_[0].run_present, import_.styles_[0].complex_present};
  }

  // What an end handler hands over after recording `element`.
  PROPERTY_LIST Take(Recorder recorder, std::string_view element) {
    // The destination starts with unrelated entries so that a hand-over which appended, or which
    // did nothing for an empty recording, would show up in the returned list.
    PROPERTY_LIST destination = {1, 2, 3};
    Record(recorder, element);
    import_.TakePropertyList(&destination, recorder);
    // The hand-over must also leave the buffer empty, or the next properties element would begin
    // with these entries.
    EXPECT_TRUE(import_.recording_.empty());
    return destination;
  }

  void ApplyParagraph(PARA_PROPS& props, const PROPERTY_LIST& list) { import_.ApplyParagraphPropertyList(props, list); }
  // set_mode decides what a stated toggle such as bold does: true sets it, false inverts what
  // props already has. Paragraph lists have no such choice, so ApplyParagraph takes no mode.
  void ApplyRun(RUN_PROPS& props, const PROPERTY_LIST& list, bool set_mode) {
    import_.ApplyRunPropertyList(props, list, set_mode);
  }

 private:
  // Picks the member function that reads the children of one kind of properties element. The same
  // child can be legal under several kinds with different rules, for example jc under paragraph,
  // table and row, so the kind must be chosen by the caller and cannot be told from the element.
  static ElementHandler Handler(Recorder recorder) {
    switch (recorder) {
      case Recorder::kParagraph:
        return &CFImport::RecordParagraphProperty;
      case Recorder::kRun:
        return &CFImport::RecordRunProperty;
      case Recorder::kTable:
        return &CFImport::RecordTableProperty;
      case Recorder::kRow:
        return &CFImport::RecordRowProperty;
      case Recorder::kCell:
        return &CFImport::RecordCellProperty;
    }
    return nullptr;
  }

  // State lives as long as the access object: faces added to the font table by one Record call
  // keep their indexes in later ones. Tests that expect a certain index depend on what was
  // recorded before on the same object.
  CFImport import_;
};

namespace {

using Recorder = CFImportTestAccess::Recorder;

// List entries are signed 32-bit values, so the automatic colour is stored as the signed number
// with the same bits, -16777216. It cannot be confused with a parsed RRGGBB colour, whose top byte
// is zero.
constexpr std::int32_t kAuto = static_cast<std::int32_t>(0xFF000000u);
// The value that oversized lengths end up at. Plain truncation would instead turn 4294967295 into
// -1 and 3000000000 into -1294967296, so an indent or spacing would change its sign.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// One element and the flat list it must give. A simple property is a code followed by its value; a
// group is a code, then attribute and value pairs, then kPropertyListEnd. Groups nest, so a border
// list ends with two end markers, one for the side and one for the border element.
struct RecordCase {
  Recorder recorder;
  const char* element;
  PROPERTY_LIST expected;
};

// All cases of a call share one import, so their order counts where fonts are recorded: the first
// new face gets index 1, and a case inserted before it that names another face would shift the
// expected numbers. The element text is printed on failure because the cases have no names.
void ExpectRecords(const std::vector<RecordCase>& cases) {
  CFImportTestAccess access;
  for (const RecordCase& c : cases) EXPECT_EQ(access.Record(c.recorder, c.element), c.expected) << c.element;
}

// Attributes are recorded in the order they are written, not in a fixed order. An unknown keyword
// becomes -1 and stays in the list, while a colour that does not parse is left out. Units and byte
// order change on the way: a border space of 1 point is stored as 20 twentieths, and FF0000 as
// 0x0000FF with red in the low byte. numPr leaves no group of its own, only its ilvl and numId,
// and shd without a usable attribute leaves nothing at all.
TEST(PropertyListRecording, ParagraphProperties) {
  const Recorder p = Recorder::kParagraph;
  ExpectRecords({
      {p, "<w:keepNext/>", {EL_keepNext, 1}},
      {p, "<w:widowControl w:val=\"off\"/>", {EL_widowControl, 0}},
      {p, "<w:contextualSpacing w:val=\"maybe\"/>", {EL_contextualSpacing, 1}},
      {p, "<w:jc w:val=\"center\"/>", {EL_jc, JUSTIFY_CENTER}},
      {p, "<w:jc w:val=\"start\"/>", {EL_jc, -1}},
      {p, "<w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"7\"/><w:jc w:val=\"left\"/></w:numPr>",
       {EL_ilvl, 2, EL_numId, 7}},
      // Every length saturates: none wraps into a value of the other sign.
      {p, "<w:ind w:left=\"99999999999\" w:hanging=\"360\" w:firstLine=\"4294967295\"/>",
       {EL_ind, AT_left, kMax, AT_hanging, 360, AT_firstLine, kMax, kPropertyListEnd}},
      {p, "<w:spacing w:before=\"120\" w:afterAutospacing=\"maybe\" w:beforeAutospacing=\"0\" w:line=\"99999999999\" "
          "w:lineRule=\"exact\" w:afterLines=\"100\" w:after=\"3000000000\"/>",
       {EL_spacing, AT_before, 120, AT_afterAutospacing, 1, AT_beforeAutospacing, 0, AT_line, kMax, AT_lineRule,
        LINE_RULE_EXACT, AT_afterLines, 100, AT_after, kMax, kPropertyListEnd}},
      {p, "<w:spacing w:lineRule=\"often\"/>", {EL_spacing, AT_lineRule, -1, kPropertyListEnd}},
      // One group per side; the colour only when it parses.
      {p, "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/>"
          "<w:insideH w:val=\"wiggly\" w:color=\"zz\" w:themeColor=\"accent2\" w:themeShade=\"BF\" w:themeTint=\"x\"/>"
          "<w:bar w:color=\"FF0000\"/></w:pBdr>",
       {EL_pBdr, EL_top, AT_val, BORDER_SINGLE, AT_sz, 4, AT_space, 20, AT_color, kAuto, kPropertyListEnd,
        EL_insideH, AT_val, -1, AT_themeColor, THEME_ACCENT2, AT_themeShade, 0xBF, AT_themeTint, -1,
        kPropertyListEnd, EL_bar, AT_color, 0x0000FF, kPropertyListEnd, kPropertyListEnd}},
      {p, "<w:shd/>", {}},
      {p, "<w:shd w:color=\"nonsense\"/>", {}},
      {p, "<w:shd w:val=\"clear\" w:fill=\"00FF00\" w:themeFill=\"bogus\" w:themeFillTint=\"x\" w:themeColor=\"text1\"/>",
       {EL_shd, AT_val, SHADING_CLEAR, AT_fill, 0x00FF00, AT_themeFill, -1, AT_themeFillTint, -1, AT_themeColor,
        THEME_TEXT1, kPropertyListEnd}},
      {p, "<w:tabs><w:tab w:val=\"right\" w:pos=\"9000\"/><w:tab w:val=\"dot\"/></w:tabs>",
       {EL_tab, AT_val, TAB_RIGHT, AT_pos, 9000, kPropertyListEnd, EL_tab, AT_val, -1, kPropertyListEnd}},
      // Not recorded.
      {p, "<w:pStyle w:val=\"Heading1\"/>", {}},
      {p, "<w:rPr><w:b/></w:rPr>", {}},
      {p, "<w:framePr w:x=\"5\"/>", {}},
  });
}

// Missing and zero values differ by property. A size that is absent, zero or negative is not
// recorded, so an inherited size survives, but position without a value is recorded as 0 and
// resets an inherited one. The keyword auto is matched by case: AUTO does not parse, and color
// then leaves an empty group, unlike shd, which leaves none. Arial is expected as 1 because it is
// the first face added after the default entry, and it keeps that index when eastAsia names it
// again.
TEST(PropertyListRecording, RunProperties) {
  const Recorder r = Recorder::kRun;
  ExpectRecords({
      {r, "<w:b/>", {EL_b, 1}},
      {r, "<w:i w:val=\"0\"/>", {EL_i, 0}},
      {r, "<w:specVanish w:val=\"true\"/>", {EL_specVanish, 1}},
      {r, "<w:highlight w:val=\"yellow\"/>", {EL_highlight, 0x00FFFF}},
      {r, "<w:highlight w:val=\"none\"/>", {EL_highlight, kAuto}},
      {r, "<w:highlight/>", {EL_highlight, kAuto}},
      {r, "<w:position/>", {EL_position, 0}},
      {r, "<w:position w:val=\"-6\"/>", {EL_position, -6}},
      {r, "<w:sz w:val=\"0\"/>", {}},
      {r, "<w:sz w:val=\"-24\"/>", {}},  // a negative size is none
      {r, "<w:szCs w:val=\"-2147483648\"/>", {}},
      {r, "<w:sz/>", {}},
      {r, "<w:sz w:val=\"24\"/>", {EL_sz, 24}},
      {r, "<w:szCs w:val=\"28\"/>", {EL_szCs, 28}},
      {r, "<w:u w:val=\"double\"/>", {EL_u, UNDERLINE_DOUBLE}},
      {r, "<w:u w:val=\"squiggle\"/>", {EL_u, -1}},
      {r, "<w:vertAlign w:val=\"superscript\"/>", {EL_vertAlign, VERT_ALIGN_SUPERSCRIPT}},
      {r, "<w:color w:val=\"auto\" w:themeColor=\"accent1\" w:themeTint=\"99\"/>",
       {EL_color, AT_val, kAuto, AT_themeColor, THEME_ACCENT1, AT_themeTint, 0x99, kPropertyListEnd}},
      {r, "<w:color w:val=\"AUTO\"/>", {EL_color, kPropertyListEnd}},
      // Faces become font-table indexes (added when new); theme fonts and the
      // hint their rows; an unknown hint is left out.
      {r, "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Times New Roman\" w:eastAsia=\"Arial\" w:cstheme=\"minorBidi\" "
          "w:asciiTheme=\"nope\" w:hint=\"bogus\"/>",
       {EL_rFonts, AT_ascii, 1, AT_hAnsi, 0, AT_eastAsia, 1, AT_cstheme, THEME_FONT_MINOR_BIDI, AT_asciiTheme, -1,
        kPropertyListEnd}},
      {r, "<w:rFonts w:hint=\"eastAsia\"/>", {EL_rFonts, AT_hint, FONT_HINT_EAST_ASIA, kPropertyListEnd}},
      {r, "<w:shd w:val=\"pct50\"/>", {EL_shd, AT_val, 17, kPropertyListEnd}},
      {r, "<w:rStyle w:val=\"Strong\"/>", {}},
      {r, "<w:lang w:val=\"en-US\"/>", {}},
  });
}

// The accepted sides depend on the parent: a table border skips between, a cell border takes the
// diagonal tl2br but skips bar, and cell margins skip insideH. tblLook is folded into one mask:
// firstRow gives 0x20 and noVBand 0x400, together 0x420. When w:val is there it alone counts, so
// 04A0 with lastRow="1" stays 0x4A0 and does not become 0x4E0. Properties without a usable value,
// such as gridAfter, vMerge or a band size of 0, are not recorded.
TEST(PropertyListRecording, TableRowAndCellProperties) {
  const Recorder t = Recorder::kTable;
  const Recorder row = Recorder::kRow;
  const Recorder c = Recorder::kCell;
  ExpectRecords({
      {t, "<w:bidiVisual/>", {EL_bidiVisual, 1}},
      {t, "<w:jc w:val=\"right\"/>", {EL_jc, JUSTIFY_RIGHT}},
      {t, "<w:shd w:fill=\"auto\"/>", {EL_shd, AT_fill, kAuto, kPropertyListEnd}},
      // A table takes no paragraph sides.
      {t, "<w:tblBorders><w:top w:val=\"double\"/><w:between w:val=\"single\"/><w:insideV w:sz=\"8\"/></w:tblBorders>",
       {EL_tblBorders, EL_top, AT_val, BORDER_DOUBLE, kPropertyListEnd, EL_insideV, AT_sz, 8, kPropertyListEnd,
        kPropertyListEnd}},
      // Margin sides hold widths; no inside sides.
      {t, "<w:tblCellMar><w:left w:w=\"100\" w:type=\"dxa\"/><w:insideH w:w=\"5\"/><w:right w:type=\"wide\"/>"
          "</w:tblCellMar>",
       {EL_tblCellMar, EL_left, AT_w, 100, AT_type, WIDTH_DXA, kPropertyListEnd, EL_right, AT_type, -1,
        kPropertyListEnd, kPropertyListEnd}},
      {t, "<w:tblW w:w=\"2500\" w:type=\"pct\"/>", {EL_tblW, AT_w, 2500, AT_type, WIDTH_PCT, kPropertyListEnd}},
      {t, "<w:tblInd w:w=\"99999999999\"/>", {EL_tblInd, AT_w, kMax, kPropertyListEnd}},
      {t, "<w:tblLayout w:type=\"fixed\"/>", {EL_tblLayout, TABLE_LAYOUT_FIXED}},
      {t, "<w:tblLayout/>", {}},
      {t, "<w:tblLook w:firstRow=\"1\" w:noVBand=\"1\" w:lastRow=\"0\"/>", {EL_tblLook, 0x420}},
      {t, "<w:tblLook w:val=\"04A0\" w:lastRow=\"1\"/>", {EL_tblLook, 0x4A0}},
      {t, "<w:tblStyleRowBandSize w:val=\"0\"/>", {}},
      {t, "<w:tblStyleColBandSize w:val=\"2\"/>", {EL_tblStyleColBandSize, 2}},
      {t, "<w:tblStyle w:val=\"Grid\"/>", {}},

      {row, "<w:cantSplit/>", {EL_cantSplit, 1}},
      {row, "<w:tblHeader w:val=\"false\"/>", {EL_tblHeader, 0}},
      {row, "<w:gridBefore w:val=\"2\"/>", {EL_gridBefore, 2}},
      {row, "<w:gridAfter/>", {}},
      {row, "<w:jc w:val=\"center\"/>", {EL_jc, JUSTIFY_CENTER}},
      {row, "<w:trHeight w:val=\"400\" w:hRule=\"exact\"/>",
       {EL_trHeight, AT_val, 400, AT_hRule, LINE_RULE_EXACT, kPropertyListEnd}},
      {row, "<w:wBefore w:w=\"120\" w:type=\"dxa\"/>", {EL_wBefore, AT_w, 120, AT_type, WIDTH_DXA, kPropertyListEnd}},

      {c, "<w:gridSpan w:val=\"3\"/>", {EL_gridSpan, 3}},
      {c, "<w:vMerge/>", {}},
      {c, "<w:hMerge/>", {}},
      {c, "<w:vMerge w:val=\"restart\"/>", {EL_vMerge, CELL_MERGE_RESTART}},
      {c, "<w:hMerge w:val=\"continue\"/>", {EL_hMerge, CELL_MERGE_CONTINUE}},
      {c, "<w:vAlign w:val=\"center\"/>", {EL_vAlign, CELL_VALIGN_CENTER}},
      {c, "<w:vAlign/>", {}},
      {c, "<w:tcBorders><w:tl2br w:val=\"single\"/><w:bar/></w:tcBorders>",
       {EL_tcBorders, EL_tl2br, AT_val, BORDER_SINGLE, kPropertyListEnd, kPropertyListEnd}},
      {c, "<w:tcMar><w:top w:w=\"50\" w:type=\"dxa\"/></w:tcMar>",
       {EL_tcMar, EL_top, AT_w, 50, AT_type, WIDTH_DXA, kPropertyListEnd, kPropertyListEnd}},
      {c, "<w:tcW w:w=\"0\" w:type=\"auto\"/>", {EL_tcW, AT_w, 0, AT_type, WIDTH_AUTO, kPropertyListEnd}},
  });
}

// A present bit says that the style states a property, whatever the value: bold switched off marks
// 0x4 just as bold switched on would. The bits are kept in two words, one for the ordinary run
// properties and one for the complex script font, size and bold.
TEST(PropertyListRecording, StylePresentBits) {
  struct Case {
    const char* element;
    std::uint32_t run;
    std::uint32_t complex;
  };
  // Highlight and shading share bit 0x100. For rFonts only the ascii slot, by face or by theme,
  // marks 0x1, and cs marks 0x1 in the complex word; hAnsi alone is recorded but marks nothing.
  // The same holds for caps, which has no bit here.
  const Case cases[] = {
      {"<w:sz w:val=\"24\"/>", 0x2, 0},
      {"<w:sz w:val=\"0\"/>", 0, 0},  // not recorded, not present
      {"<w:b w:val=\"0\"/>", 0x4, 0},
      {"<w:i/>", 0x8, 0},
      {"<w:u w:val=\"single\"/>", 0x10, 0},
      {"<w:dstrike/>", 0x20, 0},
      {"<w:vertAlign w:val=\"subscript\"/>", 0x40, 0},
      {"<w:color w:val=\"FF0000\"/>", 0x80, 0},
      {"<w:highlight w:val=\"red\"/>", 0x100, 0},
      {"<w:shd w:fill=\"FF0000\"/>", 0x100, 0},
      {"<w:shd/>", 0, 0},
      {"<w:rFonts w:asciiTheme=\"minorHAnsi\"/>", 0x1, 0},
      {"<w:rFonts w:hAnsi=\"Arial\"/>", 0, 0},
      {"<w:rFonts w:ascii=\"Arial\" w:cs=\"Arial\"/>", 0x1, 0x1},
      {"<w:szCs w:val=\"20\"/>", 0, 0x2},
      {"<w:bCs/>", 0, 0x4},
      {"<w:caps/>", 0, 0},
  };
  CFImportTestAccess access;
  for (const Case& c : cases) {
    EXPECT_EQ(access.PresentBits(c.element, true), std::make_pair(c.run, c.complex)) << c.element;
  }
  // Outside the styles part nothing is marked.
  EXPECT_EQ(access.PresentBits("<w:b/>", false), std::make_pair(0u, 0u));
}

TEST(PropertyListRecording, EndHandlerTakesTheRecording) {
  CFImportTestAccess access;
  EXPECT_EQ(access.Take(Recorder::kCell, "<w:gridSpan w:val=\"2\"/>"), (PROPERTY_LIST{EL_gridSpan, 2}));
  // An element that records nothing still replaces the destination: the entries it held before are
  // gone and the list is empty.
  EXPECT_EQ(access.Take(Recorder::kCell, "<w:vMerge/>"), PROPERTY_LIST{});
}

// ---- Replay of paragraph lists ----------------------------------------------------

TEST(PropertyListReplay, RecordedParagraphPropertiesApplied) {
  CFImportTestAccess access;
  // The list comes from the recorders and not from hand-written codes, so this test fails when
  // recorder and replay stop agreeing on codes, units or group layout.
  const PROPERTY_LIST list = access.RecordAll(Recorder::kParagraph, {
      "<w:keepNext/>",
      "<w:widowControl w:val=\"0\"/>",
      "<w:jc w:val=\"right\"/>",
      "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"4\"/></w:numPr>",
      "<w:ind w:left=\"720\" w:right=\"360\" w:hanging=\"240\"/>",
      "<w:spacing w:before=\"100\" w:beforeLines=\"2\" w:after=\"200\" w:afterLines=\"3\" w:line=\"360\" "
      "w:lineRule=\"atLeast\" w:beforeAutospacing=\"1\"/>",
      "<w:shd w:val=\"solid\" w:color=\"0000FF\" w:themeFill=\"accent3\" w:themeFillShade=\"80\"/>",
      "<w:tabs><w:tab w:val=\"decimal\" w:pos=\"4000\"/><w:tab w:val=\"left\" w:pos=\"1000\"/></w:tabs>",
  });
  PARA_PROPS props;
  props.flags |= kParaAfterAutospacing;  // kept: the list does not state it
  access.ApplyParagraph(props, list);

  // The whole flag word is compared, so the check also covers widowControl, which is stated as off
  // and must leave no bit, and any flag that the list does not mention.
  EXPECT_EQ(props.flags, kParaKeepWithNext | kParaAfterAutospacing | kParaBeforeAutospacing);
  EXPECT_EQ(props.justification, JUSTIFY_RIGHT);
  EXPECT_EQ(props.numbering_level, 1);
  EXPECT_EQ(props.numbering_id, 4);
  EXPECT_EQ(props.left_indent, 720);
  EXPECT_EQ(props.right_indent, 360);
  // Hanging and first-line indents share one signed field: a hanging indent of 240 is stored as
  // -240.
  EXPECT_EQ(props.first_line_indent, -240);
  EXPECT_EQ(props.space_before, 100);
  // Spacing in lines has its own field and does not overwrite the spacing in twentieths of a
  // point: before is 100 and beforeLines 2, and both survive.
  EXPECT_EQ(props.space_before_lines, 2);
  EXPECT_EQ(props.space_after, 200);
  EXPECT_EQ(props.space_after_lines, 3);
  EXPECT_EQ(props.line, 360);
  EXPECT_EQ(props.line_rule, LINE_RULE_AT_LEAST);
  EXPECT_EQ(props.shading.pattern, SHADING_SOLID);
  // The text 0000FF is blue, which is 0xFF0000 with red in the low byte.
  EXPECT_EQ(props.shading.color, 0xFF0000u);
  // The element names a theme colour for the fill but no plain one, so fill keeps the automatic
  // colour that the group starts from.
  EXPECT_EQ(props.shading.fill, kAutoColor);
  EXPECT_EQ(props.shading.fill_theme.index, THEME_ACCENT3);
  EXPECT_EQ(props.shading.fill_theme.shade, 0x80);
  EXPECT_EQ(props.shading.color_theme.index, THEME_NONE);
  // The tabs were recorded as 4000 and then 1000; the replay keeps the stops sorted by position,
  // so they come out the other way round.
  ASSERT_EQ(props.tab_stops.size(), 2u);
  EXPECT_EQ(props.tab_stops[0].position, 1000);
  EXPECT_EQ(props.tab_stops[0].kind, TAB_LEFT);
  EXPECT_EQ(props.tab_stops[1].position, 4000);
  EXPECT_EQ(props.tab_stops[1].kind, TAB_DECIMAL);
}

TEST(PropertyListReplay, RecordedBorderChangesOnlyItsSides) {
  CFImportTestAccess access;
  PARA_PROPS props;
  for (BORDER_LINE& side : props.borders.sides) side.type = BORDER_DOUBLE;  // as a base style left them
  const PROPERTY_LIST list = access.Record(
      Recorder::kParagraph, "<w:pBdr><w:top w:val=\"single\" w:sz=\"12\" w:themeColor=\"bogus\"/></w:pBdr>");
  access.ApplyParagraph(props, list);

  // A stated side is rebuilt as a whole, but pBdr does not reset its siblings. That is how a
  // derived style can change the top border and keep the others from its base.
  EXPECT_EQ(props.borders.sides[BORDER_SIDE_TOP].type, BORDER_SINGLE);
  EXPECT_EQ(props.borders.sides[BORDER_SIDE_TOP].size, 12);
  EXPECT_EQ(props.borders.sides[BORDER_SIDE_TOP].theme.index, THEME_NONE);  // -1 becomes none
  // The loop covers the remaining sides because top is numbered before left; a new side placed
  // ahead of left would not be checked here.
  for (int side = BORDER_SIDE_LEFT; side < kBorderSideCount; ++side)
    EXPECT_EQ(props.borders.sides[side].type, BORDER_DOUBLE) << side;
}

TEST(PropertyListReplay, ParagraphValuesOutsideTheirTables) {
  CFImportTestAccess access;
  PARA_PROPS props;
  // These fields get values other than the defaults first, so the checks below can tell a group
  // that resets its target from one that only overwrites what it states.
  props.shading.pattern = SHADING_SOLID;
  props.shading.fill = 0x123456;
  props.borders.sides[BORDER_SIDE_LEFT].size = 99;
  access.ApplyParagraph(props, {EL_jc, 12, EL_spacing, AT_lineRule, 7, kPropertyListEnd,
                                // A shading group starts from the default shading.
                                EL_shd, AT_val, 38, AT_themeColor, -1, kPropertyListEnd,
                                // A border side starts from no border.
                                EL_pBdr, EL_left, AT_val, 191, AT_themeColor, -1, kPropertyListEnd, kPropertyListEnd});
  // Values outside a table fall back per property instead of being stored raw: justification to
  // left, line rule to auto, shading pattern to unknown, border type to none. Later code can
  // therefore use these fields without a range check of its own.
  EXPECT_EQ(props.justification, JUSTIFY_LEFT);
  EXPECT_EQ(props.line_rule, LINE_RULE_AUTO);
  EXPECT_EQ(props.shading.pattern, SHADING_UNKNOWN);
  EXPECT_EQ(props.shading.fill, kAutoColor);
  EXPECT_EQ(props.shading.color_theme.index, THEME_NONE);
  const BORDER_LINE& left = props.borders.sides[BORDER_SIDE_LEFT];
  EXPECT_EQ(left.type, BORDER_NONE);
  EXPECT_EQ(left.size, 0);
  EXPECT_EQ(left.theme.index, THEME_NONE);
}

TEST(PropertyListReplay, UnknownCodesEndTheParagraphReplay) {
  // The list has no lengths, so the replay cannot tell how many entries belong to a code it does
  // not know, nor where the next one begins. It therefore stops completely instead of searching
  // for the end of the group, and keeps what it has applied so far.
  CFImportTestAccess access;
  struct Case {
    const char* what;
    PROPERTY_LIST list;
  };
  // Each list sets justification right, then meets a code the replay does
  // not know; the keep-with-next after it is never applied.
  const Case cases[] = {
      {"top level", {EL_jc, JUSTIFY_RIGHT, 9999, EL_keepNext, 1}},
      {"run code", {EL_jc, JUSTIFY_RIGHT, EL_b, 1, EL_keepNext, 1}},
      {"inside a group", {EL_jc, JUSTIFY_RIGHT, EL_ind, AT_val, 5, kPropertyListEnd, EL_keepNext, 1}},
      {"inside shading", {EL_jc, JUSTIFY_RIGHT, EL_shd, AT_left, 5, kPropertyListEnd, EL_keepNext, 1}},
      {"inside tab", {EL_jc, JUSTIFY_RIGHT, EL_tab, AT_sz, 5, kPropertyListEnd, EL_keepNext, 1}},
      {"inside side", {EL_jc, JUSTIFY_RIGHT, EL_pBdr, EL_top, AT_w, 5, kPropertyListEnd, kPropertyListEnd, EL_keepNext, 1}},
      {"inside border",
       {EL_jc, JUSTIFY_RIGHT, EL_pBdr, EL_insideH, AT_val, 3, kPropertyListEnd, kPropertyListEnd, EL_keepNext, 1}},
  };
  // Fresh properties per case, so justification right can only come from that case's own list.
  for (const Case& c : cases) {
    PARA_PROPS props;
    access.ApplyParagraph(props, c.list);
    EXPECT_EQ(props.justification, JUSTIFY_RIGHT) << c.what;
    EXPECT_EQ(props.flags & kParaKeepWithNext, 0u) << c.what;
  }
}

TEST(PropertyListReplay, TabStopsFollowTheTabRules) {
  CFImportTestAccess access;
  PARA_PROPS props;
  // Traced through the list: 500 and 2000 become 500 alone after the clear, 500 turns from left to
  // center, the next three groups change nothing, and the decimal stop at 100 goes in front.
  props.tab_stops = {{TAB_LEFT, 500}, {TAB_RIGHT, 2000}};
  // Kind and position may come in either order, as the last group shows, so a stop can be entered
  // only when its group is complete. Clearing or replacing needs both values too.
  access.ApplyParagraph(props, {EL_tab, AT_pos, 2000, AT_val, TAB_CLEAR, kPropertyListEnd,   // removes 2000
                                EL_tab, AT_pos, 500, AT_val, TAB_CENTER, kPropertyListEnd,   // replaces 500
                                EL_tab, AT_pos, 900, AT_val, TAB_BAR, kPropertyListEnd,      // bar: dropped
                                EL_tab, AT_pos, 0, AT_val, TAB_LEFT, kPropertyListEnd,       // position 0: dropped
                                EL_tab, AT_pos, 700, AT_val, -1, kPropertyListEnd,           // unknown kind
                                EL_tab, AT_val, TAB_DECIMAL, AT_pos, 100, kPropertyListEnd}); // before 500
  ASSERT_EQ(props.tab_stops.size(), 2u);
  EXPECT_EQ(props.tab_stops[0].position, 100);
  EXPECT_EQ(props.tab_stops[0].kind, TAB_DECIMAL);
  EXPECT_EQ(props.tab_stops[1].position, 500);
  EXPECT_EQ(props.tab_stops[1].kind, TAB_CENTER);
}

// ---- Replay of run lists ---------------------------------------------------------

TEST(PropertyListReplay, SetModeSetsAndToggleModeInverts) {
  CFImportTestAccess access;
  // A style that states w:b over a base style that states it: inheritance
  // puts the base's list first.
  const PROPERTY_LIST base = access.Record(Recorder::kRun, "<w:b/>");
  // The list now holds bold twice, as b 1, b 1. Toggling twice from plain text would go on and
  // then off again; set mode must end with bold on, since a derived style that repeats its base's
  // bold still means bold.
  PROPERTY_LIST style = base;
  style.insert(style.end(), base.begin(), base.end());

  RUN_PROPS set;
  access.ApplyRun(set, style, true);
  EXPECT_EQ(set.flags & kRunBold, kRunBold);

  // In toggle mode a stated toggle inverts what the text has, and an off
  // value clears it in either mode.
  RUN_PROPS bold_text;
  bold_text.flags = kRunBold | kRunItalic;
  // Only bold is inverted; italic is not in the list and stays.
  access.ApplyRun(bold_text, base, false);
  EXPECT_EQ(bold_text.flags, kRunItalic);
  // Italic is on and is cleared by its 0. Caps and strike are off, so inverting turns them on.
  access.ApplyRun(bold_text, {EL_i, 0, EL_caps, 1, EL_strike, 1}, false);
  EXPECT_EQ(bold_text.flags, kRunAllCaps | kRunStrike);

  // Complex script, double strike, right to left and special hidden are set
  // by 1 and cleared by 0 in both modes.
  RUN_PROPS flags;
  flags.flags = kRunDoubleStrike;
  // Double strike is already on here and is stated as 1 in toggle mode. If it were treated like
  // strike it would go off; it must stay on.
  access.ApplyRun(flags, {EL_cs, 1, EL_rtl, 1, EL_specVanish, 1, EL_dstrike, 1}, false);
  EXPECT_EQ(flags.flags, kRunComplexScript | kRunRightToLeft | kRunSpecialHidden | kRunDoubleStrike);
  access.ApplyRun(flags, {EL_rtl, 0, EL_dstrike, 0}, false);
  EXPECT_EQ(flags.flags, kRunComplexScript | kRunSpecialHidden);
}

TEST(PropertyListReplay, RecordedRunPropertiesApplied) {
  CFImportTestAccess access;
  const PROPERTY_LIST list = access.RecordAll(Recorder::kRun, {
      "<w:sz w:val=\"28\"/>",
      "<w:szCs w:val=\"30\"/>",
      "<w:highlight w:val=\"yellow\"/>",
      "<w:position w:val=\"-4\"/>",
      "<w:u w:val=\"squiggle\"/>",
      "<w:vertAlign w:val=\"superscript\"/>",
      "<w:color w:val=\"00FF00\" w:themeColor=\"bogus\" w:themeShade=\"40\"/>",
      "<w:rFonts w:ascii=\"Arial\" w:cstheme=\"majorBidi\" w:hint=\"cs\"/>",
      "<w:shd w:val=\"pct10\" w:fill=\"FF0000\"/>",
  });
  RUN_PROPS props;
  // The theme font shows that setting a face leaves the slot's theme entry alone, and the shading
  // colour below shows that a shading group starts from the defaults.
  props.theme_fonts[FONT_SLOT_ASCII] = THEME_FONT_MINOR_ASCII;
  props.shading.color = 0x123456;
  access.ApplyRun(props, list, true);

  EXPECT_EQ(props.size, 28);
  EXPECT_EQ(props.complex_size, 30);
  EXPECT_EQ(props.highlight, 0x00FFFFu);
  EXPECT_EQ(props.position, -4);
  // The recorder wrote -1 for the unknown keyword. The text did ask for an underline, so the
  // replay falls back to a single line and not to none.
  EXPECT_EQ(props.underline, UNDERLINE_SINGLE);  // unrecognised
  EXPECT_EQ(props.vertical_align, VERT_ALIGN_SUPERSCRIPT);
  EXPECT_EQ(props.color, 0x00FF00u);
  // The unknown theme name becomes none, yet the shade beside it is still stored: the two
  // attributes are applied independently.
  EXPECT_EQ(props.color_theme.index, THEME_NONE);
  EXPECT_EQ(props.color_theme.shade, 0x40);
  // Arial is the first face added to this import's table, hence index 1 after the default font.
  EXPECT_EQ(props.fonts[FONT_SLOT_ASCII], 1);
  // A font index set here leaves the slot's theme font as it was.
  EXPECT_EQ(props.theme_fonts[FONT_SLOT_ASCII], THEME_FONT_MINOR_ASCII);
  EXPECT_EQ(props.theme_fonts[FONT_SLOT_COMPLEX], THEME_FONT_MAJOR_BIDI);
  EXPECT_EQ(props.font_hint, FONT_HINT_CS);
  EXPECT_EQ(props.shading.pattern, 6);  // pct10
  EXPECT_EQ(props.shading.fill, 0x0000FFu);
  EXPECT_EQ(props.shading.color, kAutoColor);  // reset before the group's values
}

TEST(PropertyListReplay, RunValuesOutsideTheirTablesAndUnknownCodes) {
  CFImportTestAccess access;
  RUN_PROPS props;
  // The out-of-range values do not stop the replay, only the unknown code does: size 30 comes
  // after three bad values and is applied, whereas the complex size 40 comes after keepNext and is
  // not.
  access.ApplyRun(props, {EL_u, 18, EL_vertAlign, 3, EL_rFonts, AT_hint, 3, kPropertyListEnd, EL_sz, 30,
                          EL_keepNext, 1, EL_szCs, 40},
                  true);
  EXPECT_EQ(props.underline, UNDERLINE_SINGLE);
  EXPECT_EQ(props.vertical_align, VERT_ALIGN_BASELINE);
  EXPECT_EQ(props.font_hint, FONT_HINT_DEFAULT);
  EXPECT_EQ(props.size, 30);
  EXPECT_EQ(props.complex_size, kDefaultRunSize);  // after the paragraph code that ended the replay

  RUN_PROPS in_group;
  // fill is a shading attribute and unknown inside color. The colour read before it is kept, but
  // the group is not skipped, so the bold that follows is never reached.
  access.ApplyRun(in_group, {EL_color, AT_val, 0xFF, AT_fill, 1, kPropertyListEnd, EL_b, 1}, true);
  EXPECT_EQ(in_group.color, 0xFFu);
  EXPECT_EQ(in_group.flags, 0u);
}

// ---- Malformed lists ---------------------------------------------------------------

TEST(PropertyListReplay, MalformedListsEndAtTheirEnd) {
  CFImportTestAccess access;
  // Groups without their end, codes without their value: the replay applies
  // what the list holds and stops at its end.
  const PROPERTY_LIST lists[] = {
      {EL_ind, AT_left, 5},
      {EL_ind, AT_left},
      {EL_ind},
      {EL_pBdr, EL_top, AT_val, BORDER_SINGLE},
      {EL_pBdr, EL_top},
      {EL_pBdr},
      {EL_tab, AT_pos, 300, AT_val, TAB_LEFT},
      {EL_shd, AT_fill},
      {EL_jc},
      {EL_keepNext},
      {EL_rFonts, AT_ascii, 0},
      {EL_color, AT_val},
      {EL_b},
      {EL_cs},
      {EL_sz},
      {kPropertyListEnd, kPropertyListEnd},
  };
  // Both replays run on all the lists, so codes of the other kind are met as well. There is no
  // expectation in the loop: it checks that the calls return, and a sanitizer build also catches a
  // read past the end.
  for (const PROPERTY_LIST& list : lists) {
    PARA_PROPS para;
    access.ApplyParagraph(para, list);
    RUN_PROPS run;
    access.ApplyRun(run, list, false);
  }
  PARA_PROPS para;
  // A group cut off by the end of the list keeps the values already read.
  access.ApplyParagraph(para, {EL_ind, AT_left, 5});
  EXPECT_EQ(para.left_indent, 5);
  // A tab stop is entered at the end of its group, and the end of the list must count as that end;
  // otherwise this complete stop would be lost.
  access.ApplyParagraph(para, {EL_tab, AT_pos, 300, AT_val, TAB_LEFT});
  ASSERT_EQ(para.tab_stops.size(), 1u);
  EXPECT_EQ(para.tab_stops[0].position, 300);
}

TEST(PropertyListReplay, RandomListsStayInsideTheirVector) {
  // Lists of known codes, end markers and stray numbers in any order: under
  // the sanitizers every replay reads inside its vector and returns.
  const std::int32_t codes[] = {
      kPropertyListEnd, EL_jc,     EL_ind,      EL_spacing, EL_shd,    EL_pBdr,   EL_tab,    EL_top,
      EL_bar,           EL_b,      EL_cs,       EL_sz,      EL_color,  EL_rFonts, EL_keepNext, EL_ilvl,
      AT_val,           AT_left,   AT_themeColor, AT_pos,   AT_ascii,  AT_hint,   0,         1,
      7,                1000,      -2,          std::numeric_limits<std::int32_t>::min(),
  };
  // The fixed seed gives the same lists on each run with one standard library, so a failure can be
  // repeated. The distributions are not specified bit for bit, so another library may draw
  // different lists.
  std::mt19937 random(20261226);
  // The upper bound is inclusive, hence size minus one.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(codes) - 1);
  // Length 0 is included, so empty lists are replayed too.
  std::uniform_int_distribution<std::size_t> length(0, 40);
  CFImportTestAccess access;
  for (int round = 0; round < 3000; ++round) {
    PROPERTY_LIST list(length(random));
    for (std::int32_t& entry : list) entry = codes[pick(random)];
    PARA_PROPS para;
    access.ApplyParagraph(para, list);
    RUN_PROPS run;
    // Odd rounds use set mode and even rounds toggle mode, so both paths see about 1500 random
    // lists.
    access.ApplyRun(run, list, (round & 1) != 0);
  }
}

}  // namespace
