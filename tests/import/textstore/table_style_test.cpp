// The replay of stored table, row and cell property lists into the table
// model's records: what each element sets, where a replay stops, and lists
// that end early or hold absurd values.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "foundation/vocabulary/markup_names.h"
#include "import/textstore/table_model.h"

namespace {

// A property list is a flat run of integers: an element followed by its value, or a group followed
// by its contents and this end mark. Nested groups need one mark each, so two in a row close a
// border side and then the border group.
constexpr std::int32_t kEnd = kPropertyListEnd;

// A table model without reader or store: the replays need neither.
struct ReplayTest : ::testing::Test {
  CTbl table{nullptr, nullptr, nullptr, 0, 0};
  // Receives the border sides of a replay. It starts with no side given, so a side that was
  // written can be told from one that was not.
  BORDER_SET target;
  ReplayTest() {
    // The base for percentage widths, so that the expected results can be worked out.
    table.available_width = 8000;
    InitBorderSet(&target, BORDER_NOT_GIVEN);
  }
};

TEST_F(ReplayTest, TableListSetsEveryValueItHolds) {
  const PROPERTY_LIST list = {
      EL_jc, JUSTIFY_CENTER, EL_bidiVisual, 1, EL_tblLayout, TABLE_LAYOUT_FIXED, EL_tblLook, 0x4A0,
      EL_tblStyleColBandSize, 2, EL_tblStyleRowBandSize, 99,
      EL_shd, AT_val, 1, AT_fill, 0x123456, kEnd,
      EL_tblBorders, EL_top, AT_val, BORDER_SINGLE, AT_sz, 8, AT_color, 0xFF, kEnd, EL_insideV, AT_val, 999, kEnd, kEnd,
      EL_tblCellMar, EL_left, AT_w, 50, kEnd, EL_top, AT_type, WIDTH_PCT, AT_w, 70, kEnd, EL_right, AT_type, 9, AT_w,
      80, kEnd, kEnd,
      EL_tblInd, AT_type, WIDTH_DXA, AT_w, 300, kEnd,
      EL_tblW, AT_type, WIDTH_PCT, AT_w, 2500, kEnd,
  };
  // The result says whether a border side was stored in the target, not whether the whole list was
  // handled.
  EXPECT_TRUE(table.ReplayTableProps(list, &target));
  const TABLE_PROPS& p = table.table_props;
  EXPECT_EQ(p.alignment, JUSTIFY_CENTER);
  EXPECT_EQ(p.right_to_left, 1);
  EXPECT_EQ(p.fixed_layout, 1);
  EXPECT_EQ(p.look, 0x4A0u);
  EXPECT_EQ(p.column_band_size, 2);
  // The list asks for 99, which is cut to the largest allowed band size.
  EXPECT_EQ(p.row_band_size, kMaxBandSize);
  EXPECT_EQ(p.shading.pattern, 1);
  EXPECT_EQ(p.shading.fill, 0x123456u);
  EXPECT_EQ(target.sides[BORDER_SIDE_TOP].type, BORDER_SINGLE);
  EXPECT_EQ(target.sides[BORDER_SIDE_TOP].size, 8);
  EXPECT_EQ(target.sides[BORDER_SIDE_TOP].color, 0xFFu);
  EXPECT_EQ(target.sides[BORDER_SIDE_INSIDE_V].type, BORDER_NONE);  // a type beyond the table
  EXPECT_EQ(target.sides[BORDER_SIDE_LEFT].type, BORDER_NOT_GIVEN);
  // Margins: dxa without a type; pct gives 0; a type beyond the table gives
  // dxa and forgets a width before it; the bottom is not in the list.
  EXPECT_EQ(p.cell_margins[MARGIN_LEFT], 50);
  EXPECT_EQ(p.cell_margins[MARGIN_TOP], 0);
  EXPECT_EQ(p.cell_margins[MARGIN_RIGHT], 80);
  EXPECT_EQ(p.cell_margins[MARGIN_BOTTOM], 0);
  EXPECT_EQ(p.indent, 300);
  EXPECT_EQ(p.preferred_width.type, WIDTH_PCT);
  // Percent widths count in fiftieths of a percent, so 5000 is the whole: 8000 * 2500 / 5000 =
  // 4000.
  EXPECT_EQ(p.width, 4000);  // half the available width
}

// Where a list goes on past the trouble spot, its last entry is a centring that serves as a probe:
// the alignment changes only if the replay got that far.
TEST_F(ReplayTest, ReplayStopsAtTheFirstElementItDoesNotHandle) {
  struct Case {
    const char* name;
    PROPERTY_LIST list;
    int alignment;
    bool stored;
  };
  // What was stored before the stop stays stored. The case with an unknown side has already
  // written the top border, so it returns true although the replay ends there.
  const Case cases[] = {
      {"an unknown element", {EL_tblInd, AT_w, 10, kEnd, EL_pBdr, 5, EL_jc, JUSTIFY_CENTER}, JUSTIFY_LEFT, false},
      {"an unknown attribute in a group",
       {EL_shd, AT_sz, 1, kEnd, EL_jc, JUSTIFY_CENTER}, JUSTIFY_LEFT, false},
      {"an unknown side of the borders",
       {EL_tblBorders, EL_top, AT_sz, 4, kEnd, EL_between, AT_sz, 4, kEnd, kEnd, EL_jc, JUSTIFY_CENTER}, JUSTIFY_LEFT,
       true},
      {"a value that the list does not hold", {EL_jc}, JUSTIFY_LEFT, false},
      {"a group without its end", {EL_tblBorders, EL_top, AT_sz}, JUSTIFY_LEFT, true},
      {"everything handled", {EL_tblInd, AT_w, 10, kEnd, EL_jc, JUSTIFY_CENTER}, JUSTIFY_CENTER, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, or a centring reached in one case would show up in the next.
    table.table_props = TABLE_PROPS{};
    EXPECT_EQ(table.ReplayTableProps(c.list, &target), c.stored);
    EXPECT_EQ(table.table_props.alignment, c.alignment);
  }
}

TEST_F(ReplayTest, RowListSetsTheRowRecord) {
  const PROPERTY_LIST list = {
      EL_cantSplit, 1, EL_tblHeader, 1, EL_gridBefore, -4, EL_gridAfter, 2, EL_jc, JUSTIFY_CENTER,
      EL_trHeight, AT_hRule, LINE_RULE_EXACT, AT_val, 400, kEnd,
      EL_wBefore, AT_type, WIDTH_PCT, AT_w, 100, kEnd, EL_wAfter, AT_w, 7, AT_type, 12, kEnd,
  };
  table.ReplayRowProps(list);
  const TABLE_PROPS_EX& p = table.row_props;
  EXPECT_EQ(p.cant_split, 1);
  EXPECT_EQ(p.header_row, 1);
  // A negative count of skipped grid columns becomes 0.
  EXPECT_EQ(p.grid_before, 0);
  EXPECT_EQ(p.grid_after, 2);
  EXPECT_EQ(p.alignment, JUSTIFY_CENTER);
  // The rule comes before the value here and after it in one of the height lists below, so the two
  // can only be combined once both are known.
  EXPECT_EQ(p.height, -400);
  EXPECT_EQ(p.width_before.type, WIDTH_PCT);
  EXPECT_EQ(p.width_before.value, 100);
  EXPECT_EQ(p.width_after.type, WIDTH_DXA);
  // An unknown type falls back to dxa and drops the width read before it, so the 7 is lost.
  EXPECT_EQ(p.width_after.value, 0);

  struct Height {
    PROPERTY_LIST list;
    int height;
  };
  const Height heights[] = {
      {{EL_trHeight, AT_val, 300, kEnd}, 300},                               // at least without a rule
      {{EL_trHeight, AT_val, 300, AT_hRule, LINE_RULE_AUTO, kEnd}, 0},       // auto
      {{EL_trHeight, AT_hRule, 7, AT_val, 300, kEnd}, 0},                    // beyond the rules: auto
      {{EL_trHeight, AT_hRule, LINE_RULE_EXACT, AT_val, INT_MIN, kEnd}, INT_MIN},
  };
  // The row record is not reset between the lists, so each replay has to overwrite the height left
  // by the one before.
  for (const Height& h : heights) {
    table.ReplayRowProps(h.list);
    EXPECT_EQ(table.row_props.height, h.height);
  }
}

TEST_F(ReplayTest, CellListSetsTheCellRecord) {
  const PROPERTY_LIST list = {
      EL_gridSpan, -3, EL_hMerge, CELL_MERGE_RESTART, EL_vMerge, CELL_MERGE_CONTINUE, EL_vMerge, -1,
      EL_vAlign, CELL_VALIGN_CENTER, EL_shd, AT_val, 99, AT_themeFill, 77, kEnd,
      EL_tcBorders, EL_tl2br, AT_val, BORDER_SINGLE, kEnd, EL_bottom, AT_val, BORDER_SINGLE, AT_sz, 12, kEnd, kEnd,
      EL_tcMar, EL_bottom, AT_type, WIDTH_DXA, AT_w, 44, kEnd, kEnd,
      EL_tcW, AT_type, WIDTH_DXA, AT_w, -5, kEnd,
  };
  EXPECT_TRUE(table.ReplayCellProps(list, &target));
  const CELL_PROPS& p = table.cell_props;
  // A span of -3 is raised to the minimum of 1.
  EXPECT_EQ(p.grid_span, 1);
  // Merge flags add up over the list. The second vertical merge has no valid value, -1, and counts
  // as a continuation, so it sets the same flag again.
  EXPECT_EQ(p.merge_flags, kCellHMergeRestart | kCellVMergeContinue);
  EXPECT_EQ(p.vertical_alignment, CELL_VALIGN_CENTER);
  // Values beyond the known ranges are mapped and not stored raw: pattern 99 becomes the unknown
  // pattern, and theme index 77 becomes no theme.
  EXPECT_EQ(p.shading.pattern, SHADING_UNKNOWN);
  EXPECT_EQ(p.shading.fill_theme.index, THEME_NONE);
  // The diagonal is read over; the bottom goes to the target, not the cell.
  EXPECT_EQ(target.sides[BORDER_SIDE_BOTTOM].size, 12);
  EXPECT_EQ(p.borders.sides[BORDER_SIDE_BOTTOM].type, BORDER_NOT_GIVEN);
  EXPECT_EQ(p.cell_margins[MARGIN_BOTTOM], 44);
  // A negative dxa width is not usable and is stored as auto.
  EXPECT_EQ(p.preferred_width.type, WIDTH_AUTO);
  // A list without a border side stores none.
  EXPECT_FALSE(table.ReplayCellProps({EL_gridSpan, 2, EL_tcBorders, kEnd}, &target));
  EXPECT_EQ(table.cell_props.grid_span, 2);
}

TEST_F(ReplayTest, WithoutAStyleRowsAndCellsTakeNoConditionalValues) {
  // The kinds are set on purpose: without a style record there are no lists to replay, whatever
  // kinds the row or cell has.
  table.row_props.row_kinds = kKindFirstRow;
  table.ApplyRowStyle();
  table.cell_props.cell_kinds = kKindFirstRow | kKindFirstCol;
  table.ApplyCellStyle();
  EXPECT_EQ(table.cell_props.conditional_border_mask, 0u);
  // Without a reader the index is kept, but no style record is found.
  table.SetTableStyle(3);
  EXPECT_EQ(table.table_style, nullptr);
}

// The cell gets three kinds, and the style has lists for these and one more. The checks show which
// lists are replayed, in what order, and where their borders end up.
TEST_F(ReplayTest, KindsApplyInTheirOrderAndMarkTheBordersTheyStore) {
  STYLE_RECORD style;
  style.type = STYLE_TYPE_TABLE;
  // firstCol and nwCell give a cell alignment, nwCell later; firstRow
  // gives a border side; band1Vert is not among the cell's kinds.
  style.conditions[TABLE_KIND_FIRST_COL].cell_list = {EL_vAlign, CELL_VALIGN_BOTTOM};
  style.conditions[TABLE_KIND_NW_CELL].cell_list = {EL_vAlign, CELL_VALIGN_CENTER};
  style.conditions[TABLE_KIND_FIRST_ROW].cell_list = {EL_tcBorders, EL_left, AT_sz, 4, kEnd, kEnd};
  style.conditions[TABLE_KIND_BAND1_VERT].cell_list = {EL_gridSpan, 5};
  style.conditions[TABLE_KIND_FIRST_ROW].row_list = {EL_tblHeader, 1};
  style.conditions[TABLE_KIND_FIRST_ROW].table_list = {EL_tblBorders, EL_top, AT_sz, 8, kEnd, kEnd};
  // The masks name the kinds that have a list. The vertical band is included, so only the cell's
  // own kinds can keep its list from being replayed.
  style.cell_mask = kKindFirstCol | kKindNwCell | kKindFirstRow | kKindBand1Vert;
  style.row_mask = kKindFirstRow;
  style.table_mask = kKindFirstRow;
  // Set directly, because without a reader SetTableStyle finds no record.
  table.table_style = &style;

  table.row_props.row_kinds = kKindFirstRow;
  table.ApplyRowStyle();
  EXPECT_EQ(table.row_props.header_row, 1);
  // ApplyRowStyle replays the kind's table list as well as its row list. The border goes into the
  // slot for that kind, apart from the table's own borders.
  EXPECT_EQ(table.table_props.conditional_borders[TABLE_KIND_FIRST_ROW].sides[BORDER_SIDE_TOP].size, 8);

  table.cell_props.cell_kinds = kKindFirstRow | kKindFirstCol | kKindNwCell;
  table.ApplyCellStyle();
  // Both lists set the alignment. The corner's is replayed after the first column's, so centre
  // replaces bottom.
  EXPECT_EQ(table.cell_props.vertical_alignment, CELL_VALIGN_CENTER);
  // The span of 5 belongs to the vertical band, which this cell does not have.
  EXPECT_EQ(table.cell_props.grid_span, 1);
  // Three kinds were applied, but only the first row's list stored a border side, so only its bit
  // is set. The mask tells which conditional border slots hold something.
  EXPECT_EQ(table.cell_props.conditional_border_mask, kKindFirstRow);
  EXPECT_EQ(table.cell_props.conditional_borders[TABLE_KIND_FIRST_ROW].sides[BORDER_SIDE_LEFT].size, 4);
}

}  // namespace
