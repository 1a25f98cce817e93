// The table model's property records: defaults and sentinels, the kinds and
// their masks, the stored forms of widths, heights and merges, and how a
// value travels from the table through the row to the cell.
#include "import/textstore/table_props.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Checks that only the type tells one unset border from another: size and spacing are 0, the
// colour is automatic, and there is no theme colour, with shade and tint at -1. The text in what
// names the record in a failure message.
void ExpectAllSides(const BORDER_SET& set, int type, const char* what) {
  for (int side = 0; side < kBorderSideCount; ++side) {
    const BORDER_LINE& line = set.sides[side];
    EXPECT_EQ(line.type, type) << what << " side " << side;
    EXPECT_EQ(line.size, 0) << what;
    EXPECT_EQ(line.space, 0) << what;
    EXPECT_EQ(line.color, kAutoColor) << what;
    EXPECT_EQ(line.theme.index, THEME_NONE) << what;
    EXPECT_EQ(line.theme.shade, -1) << what;
    EXPECT_EQ(line.theme.tint, -1) << what;
  }
}

// The pattern is a parameter because the records differ in it: a table starts with SHADING_NIL,
// while rows and cells start with SHADING_NOT_GIVEN.
void ExpectAutoShading(const SHADING_PROPS& s, int pattern) {
  EXPECT_EQ(s.pattern, pattern);
  EXPECT_EQ(s.color, kAutoColor);
  EXPECT_EQ(s.fill, kAutoColor);
  EXPECT_EQ(s.color_theme.index, THEME_NONE);
  EXPECT_EQ(s.fill_theme.index, THEME_NONE);
}

// Taking the array by reference keeps its length in the type, so an array of another size does not
// compile. The expected values go left, top, right, bottom.
void ExpectMargins(const int (&margins)[kCellMarginCount], int left, int top, int right, int bottom) {
  EXPECT_EQ(margins[MARGIN_LEFT], left);
  EXPECT_EQ(margins[MARGIN_TOP], top);
  EXPECT_EQ(margins[MARGIN_RIGHT], right);
  EXPECT_EQ(margins[MARGIN_BOTTOM], bottom);
}

// The table record starts with usable values, while the row and cell records start many fields
// with markers for "not stated". The later derivation steps depend on these markers to tell a
// missing value from a stated one.
TEST(TableProps, RecordsStartWithTheirDefaults) {
  const TABLE_PROPS table;
  EXPECT_EQ(table.style, 0);
  EXPECT_EQ(table.look, 0x04A0u);
  EXPECT_EQ(table.fixed_layout, 0);
  EXPECT_EQ(table.right_to_left, 0);
  EXPECT_EQ(table.column_band_size, 0);
  EXPECT_EQ(table.row_band_size, 0);
  EXPECT_EQ(table.indent, 0);
  EXPECT_EQ(table.alignment, JUSTIFY_LEFT);
  EXPECT_EQ(table.preferred_width.type, WIDTH_DXA);
  EXPECT_EQ(table.preferred_width.value, 0);
  EXPECT_EQ(table.width, 0);
  ExpectAllSides(table.borders, BORDER_NOT_GIVEN, "table borders");
  for (const BORDER_SET& set : table.conditional_borders) ExpectAllSides(set, BORDER_NOT_GIVEN, "table conditional");
  // These are real margins, not markers: a table that states none still hands 108 to the left and
  // right of its cells.
  ExpectMargins(table.cell_margins, 108, 0, 108, 0);
  ExpectAutoShading(table.shading, SHADING_NIL);
  EXPECT_EQ(table.first_cell_margin, -1);

  const TABLE_PROPS_EX row;
  // The cast gives the lowest int, a marker that cannot be confused with an indent of 0 or a small
  // negative one.
  EXPECT_EQ(row.indent, static_cast<int>(0x80000000u));
  EXPECT_EQ(row.alignment, -1);
  EXPECT_EQ(row.preferred_width.type, WIDTH_DXA);
  ExpectAllSides(row.borders, BORDER_NOT_GIVEN, "row borders");
  const int unset = kNotGiven;
  // Each side has its own marker, so a cell can state one margin and inherit the other three.
  ExpectMargins(row.cell_margins, unset, unset, unset, unset);
  ExpectAutoShading(row.shading, SHADING_NOT_GIVEN);
  EXPECT_EQ(row.width_before.type, WIDTH_DXA);
  EXPECT_EQ(row.width_after.type, WIDTH_DXA);
  EXPECT_EQ(row.grid_before, 0);
  EXPECT_EQ(row.grid_after, 0);
  EXPECT_EQ(row.row_kinds, 0u);
  EXPECT_EQ(row.height, 0);
  EXPECT_EQ(row.cant_split, 0);
  EXPECT_EQ(row.header_row, 0);

  const CELL_PROPS cell;
  EXPECT_EQ(cell.preferred_width.type, WIDTH_DXA);
  EXPECT_EQ(cell.preferred_width.value, 0);
  ExpectAllSides(cell.borders, BORDER_NOT_GIVEN, "cell borders");
  for (const BORDER_SET& set : cell.conditional_borders) ExpectAllSides(set, BORDER_NOT_GIVEN, "cell conditional");
  EXPECT_EQ(cell.conditional_border_mask, 0u);
  ExpectMargins(cell.cell_margins, unset, unset, unset, unset);
  ExpectAutoShading(cell.shading, SHADING_NOT_GIVEN);
  EXPECT_EQ(cell.cell_kinds, 0u);
  // A cell covers at least one grid column, so the default is 1 and not 0.
  EXPECT_EQ(cell.grid_span, 1);
  EXPECT_EQ(cell.vertical_alignment, CELL_VALIGN_TOP);
  EXPECT_EQ(cell.merge_flags, 0u);
  EXPECT_EQ(cell.column_band_position, 0);
}

TEST(TableProps, KindsByNameAndMask) {
  // Every kind is found by its name, the names are in code-unit order, and
  // the 13 masks are distinct single bits.
  std::uint32_t all = 0;
  for (int kind = 0; kind < kTableKindCount; ++kind) {
    EXPECT_EQ(TableStyleKindOf(kTableKindNames[kind]), kind);
    if (kind > 0) {
      // The strict comparison also rules out two kinds with the same name.
      EXPECT_LT(std::u16string_view(kTableKindNames[kind - 1]), std::u16string_view(kTableKindNames[kind]));
    }
    const std::uint32_t mask = kTableKindMasks[kind];
    // Clearing the lowest set bit of a single-bit mask leaves 0, as in 0x20 & 0x1F. A mask of 0
    // would pass this too; the union checked after the loop excludes that, since 13 masks can fill
    // the 13 bits of 0x1FFF only if each brings a bit of its own.
    EXPECT_EQ(mask & (mask - 1), 0u) << kind;
    all |= mask;
  }
  EXPECT_EQ(all, 0x1FFFu);
  EXPECT_EQ(TableStyleKindOf(u"firstRow"), TABLE_KIND_FIRST_ROW);
  EXPECT_EQ(kTableKindMasks[TABLE_KIND_FIRST_ROW], 0x800u);
  EXPECT_EQ(kTableKindMasks[TABLE_KIND_BAND1_HORZ], 0x20u);
  EXPECT_EQ(kTableKindMasks[TABLE_KIND_SW_CELL], 0x1u);
  // The lookup is case-sensitive, and -1 means that no kind has the name.
  EXPECT_EQ(TableStyleKindOf(u"FirstRow"), -1);
}

TEST(TableProps, StoredFormsOfWidthsHeightsAndMerges) {
  struct WidthCase {
    WIDTH_VALUE in;
    WIDTH_VALUE out;
  };
  // Percent and dxa widths survive only with a positive value. The other inputs become auto with
  // value 0, including nil with a value of 500 and the types -1 and 4, which lie outside the known
  // ones.
  const WidthCase widths[] = {
      {{WIDTH_PCT, 2500}, {WIDTH_PCT, 2500}},
      {{WIDTH_DXA, 1440}, {WIDTH_DXA, 1440}},
      {{WIDTH_AUTO, 0}, {WIDTH_AUTO, 0}},
      {{WIDTH_NIL, 500}, {WIDTH_AUTO, 0}},
      {{WIDTH_DXA, 0}, {WIDTH_AUTO, 0}},
      {{WIDTH_PCT, -5}, {WIDTH_AUTO, 0}},
      {{4, 100}, {WIDTH_AUTO, 0}},
      {{-1, 100}, {WIDTH_AUTO, 0}},
  };
  for (const WidthCase& c : widths) {
    const WIDTH_VALUE out = ValidateWidth(c.in);
    EXPECT_EQ(out.type, c.out.type) << c.in.type << " " << c.in.value;
    EXPECT_EQ(out.value, c.out.value) << c.in.type << " " << c.in.value;
  }

  // One int holds both height and rule: positive means at least, negative means exact, and 0 means
  // automatic. An unknown rule such as -1 counts as automatic.
  EXPECT_EQ(RowHeightOf(400, LINE_RULE_AT_LEAST), 400);
  EXPECT_EQ(RowHeightOf(400, LINE_RULE_EXACT), -400);
  EXPECT_EQ(RowHeightOf(400, LINE_RULE_AUTO), 0);
  EXPECT_EQ(RowHeightOf(400, -1), 0);
  // The lowest int has no positive counterpart, so negating it would overflow. It comes back
  // unchanged, which still reads as an exact height.
  EXPECT_EQ(RowHeightOf(std::numeric_limits<int>::min(), LINE_RULE_EXACT), std::numeric_limits<int>::min());

  // Band sizes are held within 0 to 3, so -1 becomes 0 and 7 becomes 3.
  EXPECT_EQ(ClampBandSize(-1), 0);
  EXPECT_EQ(ClampBandSize(2), 2);
  EXPECT_EQ(ClampBandSize(7), 3);
  EXPECT_EQ(GridSpanOf(0), 1);
  EXPECT_EQ(GridSpanOf(-3), 1);
  EXPECT_EQ(GridSpanOf(4), 4);

  // The first argument selects the direction: false gives the horizontal flags and true the
  // vertical ones.
  EXPECT_EQ(CellMergeFlagOf(false, CELL_MERGE_RESTART), kCellHMergeRestart);
  EXPECT_EQ(CellMergeFlagOf(false, CELL_MERGE_CONTINUE), kCellHMergeContinue);
  EXPECT_EQ(CellMergeFlagOf(true, CELL_MERGE_RESTART), 0x4u);
  EXPECT_EQ(CellMergeFlagOf(true, -1), 0x8u);  // w:vMerge without w:val continues
}

TEST(TableProps, TableWithoutPropertiesGivesDefaultCellMargins) {
  const TABLE_PROPS table;
  TABLE_PROPS_EX row;
  // The order matters: the cell fills its gaps from the row, never from the table directly, so the
  // row must have taken the table's values first.
  DeriveRowTableProps(&row, table);
  CELL_PROPS cell;
  FillUnsetCellProps(&cell, row);
  ExpectMargins(cell.cell_margins, 108, 0, 108, 0);
  ExpectAutoShading(cell.shading, SHADING_NIL);
  // The row's alignment marker -1 and its indent marker have both been replaced by the table's
  // values.
  EXPECT_EQ(row.alignment, JUSTIFY_LEFT);
  EXPECT_EQ(row.indent, 0);
  EXPECT_EQ(row.look, 0x04A0u);
}

TEST(TableProps, RowDerivesFromTheTable) {
  TABLE_PROPS table;
  table.look = 0x0020;
  table.fixed_layout = 1;
  table.right_to_left = 1;
  table.column_band_size = 2;
  table.row_band_size = 1;
  table.indent = 300;
  table.alignment = JUSTIFY_CENTER;
  table.borders.sides[BORDER_SIDE_TOP].type = BORDER_SINGLE;
  std::fill(std::begin(table.cell_margins), std::end(table.cell_margins), 50);
  table.shading.pattern = SHADING_SOLID;

  TABLE_PROPS_EX row;
  row.borders.sides[BORDER_SIDE_LEFT].type = BORDER_DOUBLE;  // replaced: the whole set is copied
  // These fields describe the row alone and have no source in the table. They are set before the
  // derivation to show that it does not reset them.
  row.width_before = {WIDTH_DXA, 200};
  row.grid_before = 1;
  row.grid_after = 2;
  row.row_kinds = kKindFirstRow;
  row.height = -400;
  row.cant_split = 1;
  row.header_row = 1;
  DeriveRowTableProps(&row, table);

  EXPECT_EQ(row.look, 0x0020u);
  EXPECT_EQ(row.fixed_layout, 1);
  EXPECT_EQ(row.right_to_left, 1);
  EXPECT_EQ(row.column_band_size, 2);
  EXPECT_EQ(row.row_band_size, 1);
  EXPECT_EQ(row.indent, 300);
  EXPECT_EQ(row.alignment, JUSTIFY_CENTER);
  EXPECT_EQ(row.borders.sides[BORDER_SIDE_TOP].type, BORDER_SINGLE);
  // The double line set on the row is gone: the border set is replaced as a unit and not merged
  // side by side.
  EXPECT_EQ(row.borders.sides[BORDER_SIDE_LEFT].type, BORDER_NOT_GIVEN);
  ExpectMargins(row.cell_margins, 50, 50, 50, 50);
  EXPECT_EQ(row.shading.pattern, SHADING_SOLID);
  // The row's own values stay.
  EXPECT_EQ(row.width_before.value, 200);
  EXPECT_EQ(row.grid_before, 1);
  EXPECT_EQ(row.grid_after, 2);
  EXPECT_EQ(row.row_kinds, kKindFirstRow);
  EXPECT_EQ(row.height, -400);
  EXPECT_EQ(row.cant_split, 1);
  EXPECT_EQ(row.header_row, 1);

  // A row that states its alignment keeps it.
  TABLE_PROPS_EX aligned;
  // Alignment is copied only over the marker -1, so a stated value wins over the table's centring.
  aligned.alignment = JUSTIFY_RIGHT;
  DeriveRowTableProps(&aligned, table);
  EXPECT_EQ(aligned.alignment, JUSTIFY_RIGHT);
}

TEST(TableProps, CellFillsWhatItDoesNotState) {
  TABLE_PROPS table;
  // After the derivation the row's margins are 108, 40, 108 and 0. The 40 lets the checks below
  // tell an inherited top margin from a stated one.
  table.cell_margins[MARGIN_TOP] = 40;
  TABLE_PROPS_EX row;
  // The derivation comes before the row's own shading is set, so the row's exception lies on top
  // of what the table gave.
  DeriveRowTableProps(&row, table);
  row.row_kinds = kKindBand1Horz;
  // The row's w:tblPrEx gives a shading with theme references.
  row.shading.pattern = SHADING_CLEAR;
  row.shading.fill = 0x00FF00;
  row.shading.fill_theme = {THEME_ACCENT1, 0x80, -1};

  // A w:tcMar with only the top margin keeps the row's (so the table's)
  // left, right and bottom.
  CELL_PROPS with_top;
  with_top.cell_margins[MARGIN_TOP] = 10;
  with_top.cell_kinds = kKindFirstCol;  // replaced by the row kinds
  FillUnsetCellProps(&with_top, row);
  // The stated 10 wins over the row's 40, and the other three sides come from the row.
  ExpectMargins(with_top.cell_margins, 108, 10, 108, 0);
  EXPECT_EQ(with_top.cell_kinds, kKindBand1Horz);
  // Without w:shd the cell takes the row's shading whole.
  EXPECT_EQ(with_top.shading.pattern, SHADING_CLEAR);
  EXPECT_EQ(with_top.shading.fill, 0x00FF00u);
  EXPECT_EQ(with_top.shading.fill_theme.index, THEME_ACCENT1);
  EXPECT_EQ(with_top.shading.fill_theme.shade, 0x80);

  // A cell with its own w:shd keeps it.
  CELL_PROPS shaded;
  shaded.shading.pattern = SHADING_SOLID;
  shaded.shading.color = 0x0000FF;
  FillUnsetCellProps(&shaded, row);
  EXPECT_EQ(shaded.shading.pattern, SHADING_SOLID);
  EXPECT_EQ(shaded.shading.color, 0x0000FFu);
  // Shading is kept or inherited as one value. The row's theme reference is not mixed into a cell
  // that states its own pattern, as it would change the fill the cell asked for.
  EXPECT_EQ(shaded.shading.fill_theme.index, THEME_NONE);
  // Margins are decided apart from shading: this cell states none, so it takes the row's four
  // values, 40 at the top included.
  ExpectMargins(shaded.cell_margins, 108, 40, 108, 0);
  // Borders are not inherited.
  ExpectAllSides(shaded.borders, BORDER_NOT_GIVEN, "cell borders");
}

// The look is replaced and not added to: the second call leaves only the first-column flag.
TEST(TableProps, RowLookWithoutHorizontalBanding) {
  TABLE_PROPS_EX row;
  row.row_kinds = kKindBand1Horz | kKindFirstRow;
  int counter = 2;
  SetTableContextFlags(&row, &counter, kLookFirstRow | kLookNoHorizontalBand);
  EXPECT_EQ(row.look, kLookFirstRow | kLookNoHorizontalBand);
  // Only the band bit is removed, since a first row stays a first row without banding. The band
  // counter goes back to 0 with it.
  EXPECT_EQ(row.row_kinds, kKindFirstRow);
  EXPECT_EQ(counter, 0);

  row.row_kinds = kKindBand2Horz;
  counter = 1;
  SetTableContextFlags(&row, &counter, kLookFirstColumn);
  EXPECT_EQ(row.look, kLookFirstColumn);
  // When the look allows horizontal banding, the row's kinds and the counter pass through
  // untouched.
  EXPECT_EQ(row.row_kinds, kKindBand2Horz);
  EXPECT_EQ(counter, 1);
}

TEST(TableProps, StyleTextDefaultsOnlyWithATableStyle) {
  PARA_PROPS cell_para;
  cell_para.justification = JUSTIFY_CENTER;
  cell_para.tab_stops = {{TAB_LEFT, 100}};
  RUN_PROPS cell_run;
  cell_run.flags = kRunBold;

  TABLE_PROPS table;
  PARA_PROPS para;
  RUN_PROPS run;
  // Style index 0 means no table style. The call then returns false and leaves both output records
  // at their defaults.
  EXPECT_FALSE(ApplyStyleTextDefaults(table, cell_para, cell_run, &para, &run));
  EXPECT_EQ(para.justification, JUSTIFY_LEFT);
  EXPECT_EQ(run.flags, 0u);

  table.style = 2;
  // The same call with a non-zero style copies the paragraph and run values, tab stops included,
  // and reports it with true.
  EXPECT_TRUE(ApplyStyleTextDefaults(table, cell_para, cell_run, &para, &run));
  EXPECT_EQ(para.justification, JUSTIFY_CENTER);
  ASSERT_EQ(para.tab_stops.size(), 1u);
  EXPECT_EQ(run.flags, kRunBold);
}

}  // namespace
