/*
 * Checks the paragraph, run, border and tab-stop records that the reader fills while it parses
 * formatting. Records are dirtied first and then reset, copied or merged, so an expectation holds
 * only if the function under test did the work. Many expected values are plain numbers rather than
 * the named constants, which makes a renumbered constant fail here. The name lookups are tested
 * twice: by their results for known and unknown names, and by the order of the tables they search.
 */
#include "import/reader/formatting_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool SameLine(const BORDER_LINE& a, const BORDER_LINE& b) {
  return a.type == b.type && a.size == b.size && a.space == b.space && a.color == b.color &&
         a.theme.index == b.theme.index && a.theme.shade == b.theme.shade && a.theme.tint == b.theme.tint;
}

// No theme colour is index 14 with shade and tint at -1, not a record of zeros.
void ExpectNoTheme(const THEME_COLOR_REF& ref) {
  EXPECT_EQ(ref.index, 14);
  EXPECT_EQ(ref.shade, -1);
  EXPECT_EQ(ref.tint, -1);
}

// 0xFF000000 has bits above the 24 of an RGB value, so an unset colour cannot be mistaken for
// black, which is 0.
void ExpectDefaultShading(const SHADING_PROPS& s) {
  EXPECT_EQ(s.pattern, 5);
  EXPECT_EQ(s.color, 0xFF000000u);
  EXPECT_EQ(s.fill, 0xFF000000u);
  ExpectNoTheme(s.color_theme);
  ExpectNoTheme(s.fill_theme);
}

// Every field gets a value other than its default before the reset, so a field that the reset
// forgets keeps the odd value and fails.
TEST(FormattingRecords, ResetRunPropsGivesEveryDefault) {
  RUN_PROPS p;
  p.style = 3;
  p.size = p.complex_size = 48;
  p.highlight = p.color = 0x123456;
  p.color_theme = {2, 10, 20};
  p.language = p.bidi_language = p.east_asian_language = 1033;
  p.position = -4;
  p.fonts[2] = 7;
  p.font_hint = 2;
  p.theme_fonts[1] = 3;
  p.shading.pattern = 30;
  p.shading.fill_theme.index = 1;
  p.underline = UNDERLINE_DOUBLE;
  p.vertical_align = VERT_ALIGN_SUPERSCRIPT;
  p.flags = kRunBold | kRunHidden;
  ResetRunProps(&p);

  EXPECT_EQ(p.style, 0);
  EXPECT_EQ(p.size, 20);
  EXPECT_EQ(p.complex_size, 20);
  EXPECT_EQ(p.highlight, 0xFF000000u);
  EXPECT_EQ(p.color, 0xFF000000u);
  ExpectNoTheme(p.color_theme);
  EXPECT_EQ(p.language, 1024u);
  EXPECT_EQ(p.bidi_language, 1024u);
  EXPECT_EQ(p.east_asian_language, 1024u);
  EXPECT_EQ(p.position, 0);
  // All slots are checked, not just the two changed above. The two arrays differ in their default:
  // 0 for a font, but -1 for a theme font, which is also what ThemeFontOf gives for an unknown
  // name.
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    EXPECT_EQ(p.fonts[slot], 0);
    EXPECT_EQ(p.theme_fonts[slot], -1);
  }
  EXPECT_EQ(p.font_hint, 1);
  ExpectDefaultShading(p.shading);
  // 11 is the kind that the name "none" reads as; a zeroed field would not mean "no underline".
  EXPECT_EQ(p.underline, 11);
  EXPECT_EQ(p.vertical_align, 0);
  EXPECT_EQ(p.flags, 0u);

  RUN_PROPS fresh;
  fresh.size = 99;
  InitRunProps(&fresh);
  EXPECT_EQ(fresh.size, 20);
}

TEST(FormattingRecords, ResetParaPropsGivesEveryDefaultAndEmptiesTheTabs) {
  PARA_PROPS p;
  p.style = 2;
  p.left_indent = p.first_line_indent = p.right_indent = 100;
  p.justification = JUSTIFY_RIGHT;
  p.numbering_id = 4;
  p.numbering_level = 1;
  p.borders.sides[BORDER_SIDE_TOP].type = BORDER_SINGLE;
  p.shading.pattern = 30;
  p.space_before = p.space_before_lines = p.space_after = p.space_after_lines = 5;
  p.line = 360;
  p.line_rule = LINE_RULE_EXACT;
  p.tab_stops = {{TAB_LEFT, 720}, {TAB_RIGHT, 1440}};
  p.frame_anchor = FRAME_ANCHOR_TEXT;
  p.frame_x = 30;
  p.frame_alignment = FRAME_ALIGN_RIGHT;
  p.flags = kParaKeepWithNext | kParaHasFrame;
  ResetParaProps(&p);

  EXPECT_EQ(p.style, 0);
  EXPECT_EQ(p.left_indent, 0);
  EXPECT_EQ(p.first_line_indent, 0);
  EXPECT_EQ(p.right_indent, 0);
  EXPECT_EQ(p.justification, 4);
  EXPECT_EQ(p.numbering_id, 0);
  EXPECT_EQ(p.numbering_level, 0);
  for (const BORDER_LINE& side : p.borders.sides) EXPECT_TRUE(SameLine(side, BORDER_LINE{}));
  // The loop above only compares with a fresh BORDER_LINE and would follow any change of its
  // default; this pins the number.
  EXPECT_EQ(p.borders.sides[0].type, 107);
  ExpectDefaultShading(p.shading);
  // Each of the four was set to 5, so one left alone would make the sum 5.
  EXPECT_EQ(p.space_before + p.space_before_lines + p.space_after + p.space_after_lines, 0);
  EXPECT_EQ(p.line, 240);
  EXPECT_EQ(p.line_rule, 1);
  EXPECT_TRUE(p.tab_stops.empty());
  EXPECT_EQ(p.frame_anchor, 0);
  EXPECT_EQ(p.frame_x, 0);
  EXPECT_EQ(p.frame_alignment, 0);
  // One flag stays set after a reset, unlike the run flags, so clearing the whole word would be
  // wrong.
  EXPECT_EQ(p.flags, 0x8u);
}

TEST(FormattingRecords, CopiesAreWholeAndACopyOntoItselfChangesNothing) {
  RUN_PROPS run;
  run.size = 32;
  run.fonts[3] = 5;
  CopyRunProps(&run, run);
  EXPECT_EQ(run.size, 32);
  RUN_PROPS other;
  CopyRunProps(&other, run);
  EXPECT_EQ(other.fonts[3], 5);

  // The tab stops are a container, so a copy that emptied the target before reading the source
  // would lose them when both are the same record.
  PARA_PROPS para;
  para.tab_stops = {{TAB_CENTER, 500}};
  CopyParaProps(&para, para);
  ASSERT_EQ(para.tab_stops.size(), 1u);
  PARA_PROPS copy;
  CopyParaProps(&copy, para);
  para.tab_stops[0].position = 1;  // by value
  EXPECT_EQ(copy.tab_stops[0].position, 500);
}

// BORDER_NOT_GIVEN (-2) marks a side about which a level says nothing; the merge skips such sides
// and takes over the others whole, colour and theme included.
TEST(FormattingRecords, BorderSetsMergeOnlyTheSidesALevelStates) {
  BORDER_SET table;
  EXPECT_EQ(&ConstructBorderSet(&table, BORDER_NOT_GIVEN), &table);
  for (const BORDER_LINE& side : table.sides) {
    EXPECT_EQ(side.type, -2);
    EXPECT_EQ(side.color, 0xFF000000u);
    ExpectNoTheme(side.theme);
  }
  BORDER_SET target;
  target.sides[BORDER_SIDE_LEFT].type = BORDER_DOUBLE;
  target.sides[BORDER_SIDE_LEFT].size = 12;
  const BORDER_SET before = target;

  MergeBorderSet(&target, table);  // nothing stated: nothing changes
  for (int i = 0; i < kBorderSideCount; ++i) EXPECT_TRUE(SameLine(target.sides[i], before.sides[i]));

  table.sides[BORDER_SIDE_INSIDE_V].type = BORDER_SINGLE;
  table.sides[BORDER_SIDE_INSIDE_V].color = 0x00FF00;
  MergeBorderSet(&target, table);
  EXPECT_TRUE(SameLine(target.sides[BORDER_SIDE_INSIDE_V], table.sides[BORDER_SIDE_INSIDE_V]));
  EXPECT_TRUE(SameLine(target.sides[BORDER_SIDE_LEFT], before.sides[BORDER_SIDE_LEFT]));
}

TEST(FormattingRecords, AParagraphBorderElementReplacesAllSixSides) {
  // A style gave the paragraph a left and a bottom border; w:pBdr lists only
  // w:top. The reader fills a working set initialised with "none" and merges
  // it whole.
  PARA_PROPS para;
  para.borders.sides[BORDER_SIDE_LEFT].type = BORDER_SINGLE;
  para.borders.sides[BORDER_SIDE_BOTTOM].type = BORDER_THICK;
  BORDER_SET working;
  // BORDER_NONE counts as a stated value, unlike BORDER_NOT_GIVEN, so the merge below overwrites
  // the style's left and bottom borders with it.
  InitBorderSet(&working, BORDER_NONE);
  working.sides[BORDER_SIDE_TOP].type = BORDER_DOUBLE;
  working.sides[BORDER_SIDE_TOP].size = 4;
  MergeBorderSet(&para.borders, working);
  EXPECT_EQ(para.borders.sides[BORDER_SIDE_TOP].type, BORDER_DOUBLE);
  // Starts at 1 because the top side, checked just above, is side 0.
  for (int i = 1; i < kBorderSideCount; ++i) EXPECT_EQ(para.borders.sides[i].type, BORDER_NONE);
}

// Names match by exact case, so "Exact" falls back to auto. Most lookups fall back to a usable
// kind, but theme fonts and tab kinds give -1, which callers must tell apart from a real value.
TEST(FormattingRecords, UnknownNamesReadAsTheirDefaults) {
  EXPECT_EQ(UnderlineKindOf(u"zigzag"), UNDERLINE_SINGLE);
  EXPECT_EQ(UnderlineKindOf(u"none"), 11);
  EXPECT_EQ(UnderlineKindOf(u"words"), 17);
  EXPECT_EQ(JustificationOf(u"start"), JUSTIFY_LEFT);
  EXPECT_EQ(JustificationOf(u"right"), 8);
  EXPECT_EQ(LineRuleOf(u"Exact"), LINE_RULE_AUTO);
  EXPECT_EQ(LineRuleOf(u"exact"), 2);
  EXPECT_EQ(FontHintOf(u"other"), FONT_HINT_DEFAULT);
  EXPECT_EQ(FontHintOf(u"eastAsia"), 2);
  EXPECT_EQ(ThemeFontOf(u"majorFont"), -1);
  EXPECT_EQ(ThemeFontOf(u"minorHAnsi"), 7);
  EXPECT_EQ(TabKindOf(u"start"), -1);
  EXPECT_EQ(TabKindOf(u"right"), TAB_RIGHT);
  EXPECT_EQ(RunVerticalAlignOf(u"raised"), VERT_ALIGN_BASELINE);
  EXPECT_EQ(RunVerticalAlignOf(u"superscript"), 2);
}

// Looks up each row by its own text and expects its own index back. A row out of order can be
// missed by a search that relies on sorting, and of two equal rows one must fail. N comes from the
// array itself, so added rows are covered.
template <int N>
void ExpectEveryRowFound(const char16_t* const (&table)[N]) {
  for (int row = 0; row < N; ++row) EXPECT_EQ(FindSortedString(table[row], table, N), row) << "row " << row;
}

TEST(FormattingRecords, ValueTablesAreSorted) {
  ExpectEveryRowFound(kUnderlineNames);
  ExpectEveryRowFound(kJustificationNames);
  ExpectEveryRowFound(kLineRuleNames);
  ExpectEveryRowFound(kFontHintNames);
  ExpectEveryRowFound(kThemeFontNames);
  ExpectEveryRowFound(kTabKindNames);
  ExpectEveryRowFound(kRunVerticalAlignNames);
}

}  // namespace

namespace {

std::vector<int> Positions(const PARA_PROPS& props) {
  std::vector<int> positions;
  for (const TAB_STOP& stop : props.tab_stops) positions.push_back(stop.position);
  return positions;
}

// However many stops come, in whatever order, a paragraph keeps the lowest
// kMaxTabStops of them in position order.
TEST(FormattingRecords, TabStopsAreBounded) {
  const int many = 4 * static_cast<int>(kMaxTabStops);
  std::vector<int> lowest;
  for (int position = 1; position <= static_cast<int>(kMaxTabStops); ++position) lowest.push_back(position * 10);
  for (const bool descending : {true, false}) {
    SCOPED_TRACE(descending);
    PARA_PROPS props;
    for (int i = 0; i < many; ++i) {
      // Descending, the positions run from many * 10 down to 10, so each stop added to a full list
      // pushes out the highest. Ascending, they run from 10 up, and those after the first
      // kMaxTabStops are turned away.
      const int position = (descending ? many - i : i + 1) * 10;
      AddTabStop(&props, TAB_STOP{TAB_LEFT, position});
    }
    EXPECT_EQ(Positions(props), lowest);
    // A stop between kept ones still comes in, and pushes the last out; one
    // beyond them all does not; a stop at a kept position replaces it.
    AddTabStop(&props, TAB_STOP{TAB_RIGHT, 15});
    AddTabStop(&props, TAB_STOP{TAB_LEFT, 99999});
    AddTabStop(&props, TAB_STOP{TAB_CENTER, 20});
    // The list now starts 10, 15, 20: the 15 pushed out the last stop, 10 * kMaxTabStops, and the
    // centre stop at 20 replaced the left one without adding to the count.
    ASSERT_EQ(props.tab_stops.size(), kMaxTabStops);
    EXPECT_EQ(props.tab_stops[1].position, 15);
    EXPECT_EQ(props.tab_stops[1].kind, TAB_RIGHT);
    EXPECT_EQ(props.tab_stops[2].kind, TAB_CENTER);
    EXPECT_EQ(props.tab_stops.back().position, 10 * (static_cast<int>(kMaxTabStops) - 1));
    // A clear makes room again.
    AddTabStop(&props, TAB_STOP{TAB_CLEAR, 15});
    // Clearing 15 left one place free, so the position refused before is now kept as the last.
    AddTabStop(&props, TAB_STOP{TAB_LEFT, 99999});
    EXPECT_EQ(props.tab_stops.back().position, 99999);
  }
}

}  // namespace
