// The property records of the table model: TABLE_PROPS for a table,
// TABLE_PROPS_EX for the table as the current row sees it, CELL_PROPS for
// the current cell; the conditional-format kinds of table styles with their
// masks; the table look bits; and the steps that carry values down from the
// table to its rows and cells.
//
// A value stated at the table level reaches every cell unless a row or a cell
// overrides it: at each row start the row record is derived from the table
// record (DeriveRowTableProps), and at the first cell of each row the cell
// record takes the row's values where it states none (FillUnsetCellProps).
// Borders are not inherited into the cell record; a cell side that stays
// BORDER_NOT_GIVEN is resolved against the conditional and row borders when
// the row is built.
//
// Sentinels (besides those of formatting_records.h):
//   kNotGiven (0x80000000)  a cell margin, the row indent: not given here
//   -1                      row alignment: not given by the row
//   -1                      first cell margin: not yet known
//   BORDER_NOT_GIVEN,       border type, shading pattern: not given at this
//   SHADING_NOT_GIVEN (-2)  level (inherit)
//
// The records are plain data, copied by assignment; a default-constructed
// record holds its defaults. Lengths are twips.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "import/reader/formatting_records.h"
#include "import/reader/style_records.h"

// ---- Conditional-format kinds ----------------------------------------------
// The w:type values of w:tblStylePr, by their row in the sorted name table.
// Each kind also has a one-bit mask; the masks are the table model's own and
// are the same everywhere in it.

enum TableStyleKind : int {
  TABLE_KIND_BAND1_HORZ = 0,
  TABLE_KIND_BAND1_VERT,
  TABLE_KIND_BAND2_HORZ,
  TABLE_KIND_BAND2_VERT,
  TABLE_KIND_FIRST_COL,
  TABLE_KIND_FIRST_ROW,
  TABLE_KIND_LAST_COL,
  TABLE_KIND_LAST_ROW,
  TABLE_KIND_NE_CELL,
  TABLE_KIND_NW_CELL,
  TABLE_KIND_SE_CELL,
  TABLE_KIND_SW_CELL,
  TABLE_KIND_WHOLE_TABLE,
};
inline constexpr int kTableKindCount = 13;
static_assert(kTableKindCount == kTableStyleKindCount, "a style keeps one condition per kind");

inline constexpr std::uint32_t kKindSwCell = 0x1;
inline constexpr std::uint32_t kKindSeCell = 0x2;
inline constexpr std::uint32_t kKindNwCell = 0x4;
inline constexpr std::uint32_t kKindNeCell = 0x8;
inline constexpr std::uint32_t kKindBand2Horz = 0x10;
inline constexpr std::uint32_t kKindBand1Horz = 0x20;
inline constexpr std::uint32_t kKindBand2Vert = 0x40;
inline constexpr std::uint32_t kKindBand1Vert = 0x80;
inline constexpr std::uint32_t kKindLastCol = 0x100;
inline constexpr std::uint32_t kKindFirstCol = 0x200;
inline constexpr std::uint32_t kKindLastRow = 0x400;
inline constexpr std::uint32_t kKindFirstRow = 0x800;
inline constexpr std::uint32_t kKindWholeTable = 0x1000;

extern const char16_t* const kTableKindNames[kTableKindCount];
// The mask of each kind, by kind.
inline constexpr std::uint32_t kTableKindMasks[kTableKindCount] = {
    kKindBand1Horz, kKindBand1Vert, kKindBand2Horz, kKindBand2Vert, kKindFirstCol, kKindFirstRow,   kKindLastCol,
    kKindLastRow,   kKindNeCell,    kKindNwCell,    kKindSeCell,    kKindSwCell,   kKindWholeTable,
};

// The kind of a w:tblStylePr w:type; -1 for a name that is not a kind.
int TableStyleKindOf(std::u16string_view name);

// The order in which a table style's kinds apply: later entries override
// earlier ones. The border resolution starts with the whole-table entry;
// the style's row, cell, paragraph and run formatting skips it.
struct TABLE_KIND_ENTRY {
  int kind;
  std::uint32_t mask;
};
inline constexpr TABLE_KIND_ENTRY kTableKindOrder[kTableKindCount] = {
    {TABLE_KIND_WHOLE_TABLE, kKindWholeTable}, {TABLE_KIND_BAND1_HORZ, kKindBand1Horz},
    {TABLE_KIND_BAND2_HORZ, kKindBand2Horz},   {TABLE_KIND_BAND1_VERT, kKindBand1Vert},
    {TABLE_KIND_BAND2_VERT, kKindBand2Vert},   {TABLE_KIND_FIRST_COL, kKindFirstCol},
    {TABLE_KIND_LAST_COL, kKindLastCol},       {TABLE_KIND_FIRST_ROW, kKindFirstRow},
    {TABLE_KIND_LAST_ROW, kKindLastRow},       {TABLE_KIND_NW_CELL, kKindNwCell},
    {TABLE_KIND_NE_CELL, kKindNeCell},         {TABLE_KIND_SW_CELL, kKindSwCell},
    {TABLE_KIND_SE_CELL, kKindSeCell},
};

// ---- Table look bits (w:tblLook) ---------------------------------------------

inline constexpr std::uint32_t kLookFirstRow = 0x20;
inline constexpr std::uint32_t kLookLastRow = 0x40;
inline constexpr std::uint32_t kLookFirstColumn = 0x80;
inline constexpr std::uint32_t kLookLastColumn = 0x100;
inline constexpr std::uint32_t kLookNoHorizontalBand = 0x200;
inline constexpr std::uint32_t kLookNoVerticalBand = 0x400;
// First row, first column, no vertical banding.
inline constexpr std::uint32_t kDefaultTableLook = kLookFirstRow | kLookFirstColumn | kLookNoVerticalBand;

// ---- Value tables of the table properties ------------------------------------

enum TableLayout : int { TABLE_LAYOUT_AUTOFIT = 0, TABLE_LAYOUT_FIXED = 1 };
inline constexpr int kTableLayoutCount = 2;
extern const char16_t* const kTableLayoutNames[kTableLayoutCount];

// w:hMerge and w:vMerge values.
enum CellMerge : int { CELL_MERGE_CONTINUE = 0, CELL_MERGE_RESTART = 1 };
inline constexpr int kCellMergeCount = 2;
extern const char16_t* const kCellMergeNames[kCellMergeCount];

// w:vAlign of a cell.
enum CellVerticalAlign : int {
  CELL_VALIGN_BOTH = 0,
  CELL_VALIGN_BOTTOM,
  CELL_VALIGN_CENTER,
  CELL_VALIGN_TOP,  // 3: the default
};
inline constexpr int kCellVerticalAlignCount = 4;
extern const char16_t* const kCellVerticalAlignNames[kCellVerticalAlignCount];

// CELL_PROPS::merge_flags.
inline constexpr std::uint32_t kCellHMergeRestart = 0x1;
inline constexpr std::uint32_t kCellHMergeContinue = 0x2;
inline constexpr std::uint32_t kCellVMergeRestart = 0x4;
inline constexpr std::uint32_t kCellVMergeContinue = 0x8;

// ---- Sentinels and small derivations -----------------------------------------

// A cell margin or row indent that this level does not give.
inline constexpr int kNotGiven = std::numeric_limits<int>::min();
// TABLE_PROPS_EX::alignment when the row gives none.
inline constexpr int kRowAlignmentNotGiven = -1;
// TABLE_PROPS::first_cell_margin until the row build records it.
inline constexpr int kFirstCellMarginUnknown = -1;

inline constexpr int kDefaultCellMarginLeftRight = 108;
// The largest band size that a table keeps (w:tblStyleColBandSize and
// w:tblStyleRowBandSize are clamped to 0..3).
inline constexpr int kMaxBandSize = 3;

// Order of the four cell margins in every record.
enum CellMarginSide : int { MARGIN_LEFT = 0, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM };
inline constexpr int kCellMarginCount = 4;

// A width as the records keep it: a type outside the width types or
// nil, and a dxa or pct width of 0 or less, become {auto, 0}.
WIDTH_VALUE ValidateWidth(WIDTH_VALUE width);
// The stored row height of w:trHeight: `rule` a LineRule (-1 for a rule not
// in the table): at least gives the value, exact its negative, anything else
// 0. A w:trHeight without w:hRule is at least.
int RowHeightOf(int value, int rule);
// A band size clamped to 0..kMaxBandSize.
int ClampBandSize(int size);
// A grid span below 1 is 1.
int GridSpanOf(int span);
// The merge flag of a w:hMerge (`vertical` false) or w:vMerge: `value` a
// CellMerge; restart starts a merge, and anything else (continue, no w:val)
// continues one.
std::uint32_t CellMergeFlagOf(bool vertical, int value);

// ---- The records ---------------------------------------------------------------

// One table.
struct TABLE_PROPS {
  TABLE_PROPS();

  int style = 0;  // 1-based STYLE_RECORD of the table style, 0 none
  std::uint32_t look = kDefaultTableLook;
  std::uint8_t fixed_layout = 0;   // 1: w:tblLayout "fixed"
  std::uint8_t right_to_left = 0;  // w:bidiVisual
  int column_band_size = 0;        // columns per vertical band, 0..3
  int row_band_size = 0;           // rows per horizontal band, 0..3
  int indent = 0;                  // w:tblInd when dxa, else 0
  int alignment = JUSTIFY_LEFT;    // Justification
  WIDTH_VALUE preferred_width;     // w:tblW, validated; {dxa, 0}
  int width = 0;                   // resolved preferred width; 0 not resolved
  BORDER_SET borders;              // w:tblBorders; every side not given
  // By kind; every side not given. Only the whole-table set is read by the
  // row build; the table style fills the others too.
  BORDER_SET conditional_borders[kTableKindCount];
  int cell_margins[kCellMarginCount] = {kDefaultCellMarginLeftRight, 0, kDefaultCellMarginLeftRight, 0};
  SHADING_PROPS shading;                            // w:shd; pattern nil, automatic colours
  int first_cell_margin = kFirstCellMarginUnknown;  // left margin of the first row's first cell

  friend bool operator==(const TABLE_PROPS&, const TABLE_PROPS&) = default;
};

// The table as the current row sees it: the row's own w:tblPrEx and w:trPr
// values over the table's.
struct TABLE_PROPS_EX {
  TABLE_PROPS_EX();

  std::uint32_t look = 0;  // the table's; a row's w:tblPrEx w:tblLook replaces it
  std::uint8_t fixed_layout = 0;
  std::uint8_t right_to_left = 0;
  int column_band_size = 0;
  int row_band_size = 0;
  int indent = kNotGiven;                 // the table's after derivation
  int alignment = kRowAlignmentNotGiven;  // the row's, else the table's
  WIDTH_VALUE preferred_width;            // w:tblPrEx w:tblW, validated
  BORDER_SET borders;                     // the table's, with the row's stated sides over them
  int cell_margins[kCellMarginCount] = {kNotGiven, kNotGiven, kNotGiven, kNotGiven};
  SHADING_PROPS shading;        // pattern not given
  WIDTH_VALUE width_before;     // w:wBefore
  WIDTH_VALUE width_after;      // w:wAfter
  int grid_before = 0;          // w:gridBefore, 0 or more
  int grid_after = 0;           // w:gridAfter, 0 or more
  std::uint32_t row_kinds = 0;  // kind masks of the whole row
  int height = 0;               // w:trHeight: at least +, exact -, auto 0
  std::uint8_t cant_split = 0;  // w:cantSplit
  std::uint8_t header_row = 0;  // w:tblHeader

  friend bool operator==(const TABLE_PROPS_EX&, const TABLE_PROPS_EX&) = default;
};

// The current cell.
struct CELL_PROPS {
  CELL_PROPS();

  WIDTH_VALUE preferred_width;  // w:tcW, validated
  BORDER_SET borders;           // every side not given; w:tcBorders' stated sides merged over it
  // By kind, every side not given; filled by the table style for the kinds
  // that apply to the cell.
  BORDER_SET conditional_borders[kTableKindCount];
  std::uint32_t conditional_border_mask = 0;  // kinds whose conditional set received values
  int cell_margins[kCellMarginCount] = {kNotGiven, kNotGiven, kNotGiven, kNotGiven};
  SHADING_PROPS shading;         // pattern not given
  std::uint32_t cell_kinds = 0;  // kind masks that apply to the cell
  int grid_span = 1;
  int vertical_alignment = CELL_VALIGN_TOP;
  std::uint32_t merge_flags = 0;  // kCell*Merge*
  int column_band_position = 0;   // 1..column band size; 0 first or last column

  friend bool operator==(const CELL_PROPS&, const CELL_PROPS&) = default;
};

// ---- Derivation ------------------------------------------------------------------

// At each row start, after the row record was reset to its saved copy: copies
// the table's look, layout, direction, band sizes and indent, its alignment
// when the row gives none, and its whole border set, cell margins and
// shading. The row's own widths, grid, kinds, height and flags stay.
void DeriveRowTableProps(TABLE_PROPS_EX* row, const TABLE_PROPS& table);

// At the first cell of each row: the cell kinds become the row kinds; each
// margin the cell does not give takes the row's; a cell shading that is not
// given becomes the row's, whole.
void FillUnsetCellProps(CELL_PROPS* cell, const TABLE_PROPS_EX& row);

// For the w:tblLook of a row's w:tblPrEx: the bits become the row's look;
// with no horizontal banding the table's row band counter becomes 0 and the
// row loses its horizontal band kinds. The table model calls it with its
// current row record and its row band counter.
void SetTableContextFlags(TABLE_PROPS_EX* row, int* row_band_counter, std::uint32_t look);

// At the start of every paragraph in a table: when the table has a style,
// the paragraph and run properties that the style gave the current cell
// (`cell_para`, `cell_run`) become the reader's current ones and the result
// is true; without a style nothing changes. The table model calls it with
// its current table record and its cell style defaults.
bool ApplyStyleTextDefaults(const TABLE_PROPS& table, const PARA_PROPS& cell_para, const RUN_PROPS& cell_run,
                            PARA_PROPS* para, RUN_PROPS* run);
