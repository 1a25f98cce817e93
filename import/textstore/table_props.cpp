/*
 * Holds the name tables for table property values, brings raw widths, heights, band sizes and
 * spans into the range the records keep, and hands values down the levels. New records start with
 * every border side marked as not given, so a later step can tell a stated value from an absent
 * one. DeriveRowTableProps has to run before FillUnsetCellProps, because the cell copies from the
 * row whatever the row took from the table.
 */
#include "import/textstore/table_props.h"

#include <algorithm>

#include "foundation/util/sorted_search.h"

// Order matters twice: the search needs ascending names, and the index found is the
// TableStyleKind, so "firstRow" at index 5 is TABLE_KIND_FIRST_ROW.
const char16_t* const kTableKindNames[kTableKindCount] = {
    u"band1Horz", u"band1Vert", u"band2Horz", u"band2Vert", u"firstCol", u"firstRow",   u"lastCol",
    u"lastRow",   u"neCell",    u"nwCell",    u"seCell",    u"swCell",   u"wholeTable",
};
const char16_t* const kTableLayoutNames[kTableLayoutCount] = {u"autofit", u"fixed"};
const char16_t* const kCellMergeNames[kCellMergeCount] = {u"continue", u"restart"};
const char16_t* const kCellVerticalAlignNames[kCellVerticalAlignCount] = {u"both", u"bottom", u"center", u"top"};

int TableStyleKindOf(std::u16string_view name) { return FindSortedString(name, kTableKindNames, kTableKindCount); }

namespace {

void SetNotGiven(BORDER_SET* sets, int count) {
  for (int i = 0; i < count; ++i) {
    // Constructed as a set without borders, then every side left to the
    // levels below.
    InitBorderSet(&ConstructBorderSet(&sets[i], BORDER_NONE), BORDER_NOT_GIVEN);
  }
}

}  // namespace

// Shading keeps its own default here, unlike in the row and cell records, because the table is the
// level those inherit from.
TABLE_PROPS::TABLE_PROPS() {
  SetNotGiven(&borders, 1);
  SetNotGiven(conditional_borders, kTableKindCount);
}

TABLE_PROPS_EX::TABLE_PROPS_EX() {
  SetNotGiven(&borders, 1);
  shading.pattern = SHADING_NOT_GIVEN;
}

CELL_PROPS::CELL_PROPS() {
  SetNotGiven(&borders, 1);
  SetNotGiven(conditional_borders, kTableKindCount);
  shading.pattern = SHADING_NOT_GIVEN;
}

WIDTH_VALUE ValidateWidth(WIDTH_VALUE width) {
  switch (width.type) {
    case WIDTH_AUTO:
      return width;
    case WIDTH_DXA:
    case WIDTH_PCT:
      if (width.value > 0) return width;
      break;
    default:  // nil, or a type outside the table
      break;
  }
  return WIDTH_VALUE{WIDTH_AUTO, 0};
}

// The sign carries the rule, so one int holds both: 300 at least stays 300, 300 exact becomes
// -300. BuildRow takes the magnitude.
int RowHeightOf(int value, int rule) {
  switch (rule) {
    case LINE_RULE_AT_LEAST:
      return value;
    case LINE_RULE_EXACT:
      // Negated in unsigned arithmetic: the most negative value stays itself.
      return static_cast<int>(0u - static_cast<unsigned>(value));
    default:
      return 0;
  }
}

int ClampBandSize(int size) { return std::clamp(size, 0, kMaxBandSize); }

int GridSpanOf(int span) { return span < 1 ? 1 : span; }

std::uint32_t CellMergeFlagOf(bool vertical, int value) {
  const bool restart = value == CELL_MERGE_RESTART;
  if (vertical) return restart ? kCellVMergeRestart : kCellVMergeContinue;
  return restart ? kCellHMergeRestart : kCellHMergeContinue;
}

void DeriveRowTableProps(TABLE_PROPS_EX* row, const TABLE_PROPS& table) {
  row->look = table.look;
  row->fixed_layout = table.fixed_layout;
  row->right_to_left = table.right_to_left;
  row->column_band_size = table.column_band_size;
  row->row_band_size = table.row_band_size;
  row->indent = table.indent;
  if (row->alignment == kRowAlignmentNotGiven) row->alignment = table.alignment;
  // Replaces the whole set, so sides stated by the row must be merged in after this call.
  row->borders = table.borders;
  std::copy(std::begin(table.cell_margins), std::end(table.cell_margins), row->cell_margins);
  row->shading = table.shading;
}

void FillUnsetCellProps(CELL_PROPS* cell, const TABLE_PROPS_EX& row) {
  // An assignment, not an OR: kinds already set in the cell record are lost.
  cell->cell_kinds = row.row_kinds;
  for (int side = 0; side < kCellMarginCount; ++side) {
    if (cell->cell_margins[side] == kNotGiven) cell->cell_margins[side] = row.cell_margins[side];
  }
  if (cell->shading.pattern == SHADING_NOT_GIVEN) cell->shading = row.shading;
}

void SetTableContextFlags(TABLE_PROPS_EX* row, int* row_band_counter, std::uint32_t look) {
  row->look = look;
  if ((look & kLookNoHorizontalBand) != 0) {
    *row_band_counter = 0;
    // Other kinds survive: a first row in band 1 (0x820) becomes 0x800.
    row->row_kinds &= ~(kKindBand1Horz | kKindBand2Horz);
  }
}

bool ApplyStyleTextDefaults(const TABLE_PROPS& table, const PARA_PROPS& cell_para, const RUN_PROPS& cell_run,
                            PARA_PROPS* para, RUN_PROPS* run) {
  if (table.style == 0) return false;
  CopyParaProps(para, cell_para);
  CopyRunProps(run, cell_run);
  return true;
}
