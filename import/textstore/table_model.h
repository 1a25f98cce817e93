// CTbl: the import's model of one w:tbl of a story. The table element
// handlers open and close rows and cells on it while the body handlers keep
// appending the cells' text to the story's CFTextStore; the model records,
// for every cell, where its text lies, which properties apply to it and how
// it spans the table's grid. Tables nest: a w:tbl inside a w:tc becomes a
// child CTbl in its parent's list. When the outermost table of a nest
// closes (CFTableNesting::CloseTable), the rows are built, the grid turns
// into cell positions and widths, and the descriptors and cells are written
// into the text store.
//
// Text positions are the store's (1-based). A cell's text runs from its text
// start to its text end, its closing paragraph end included; an empty cell
// has text end = text start - 1.
//
// The model lives in three files: table_model.cpp (construction, rows and
// cells as they are read), table_rows.cpp (the row build, the grid and
// horizontal merges) and table_emit.cpp (finishing, emission and position
// shifts). The table style's formatting and the replay of its stored lists
// are in table_style.cpp, the border resolution and the border editors in
// cell_borders.cpp; the vertical merges are in table_vmerge_joined.cpp
// (hosts that join rows) and table_vmerge_nested.cpp (hosts that do not).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/hostblock/cell_format_pool.h"
#include "foundation/hostblock/table_records.h"
#include "import/reader/formatting_records.h"
#include "import/reader/section_records.h"
#include "import/textstore/table_props.h"

class CFImport;
class CFTextStore;
struct STYLE_RECORD;
struct VMERGE_SEGMENT;

// ---- Cell flags (CELL::flags) ------------------------------------------------
// The merge bits are the cell's CELL_PROPS merge flags (kCellHMergeRestart,
// kCellHMergeContinue, kCellVMergeRestart, kCellVMergeContinue: 0x1 to 0x8).
inline constexpr std::uint32_t kCellFirstInRow = 0x10;
inline constexpr std::uint32_t kCellLastInRow = 0x20;
inline constexpr std::uint32_t kCellHasNested = 0x40;
inline constexpr std::uint32_t kCellAbsorbed = 0x80;  // absorbed into a merged neighbour

// ---- Row flags (ROW::flags; the cell bits arrive by OR) --------------------------
inline constexpr std::uint32_t kRowHasNested = 0x40;
inline constexpr std::uint32_t kRowHasAbsorbed = 0x80;
inline constexpr std::uint32_t kRowFirst = 0x100;
inline constexpr std::uint32_t kRowLast = 0x200;
inline constexpr std::uint32_t kRowCantSplit = 0x400;
inline constexpr std::uint32_t kRowRepeatedHeader = 0x800;
inline constexpr std::uint32_t kRowJoinedPrevious = 0x1000;  // one host table record with the row before
inline constexpr std::uint32_t kRowJoinedNext = 0x2000;      // ... with the row after

// Width of a grid column that a cell creates without a width of its own.
inline constexpr int kDefaultGridColumn = 283;
// The grid never holds more columns than this (a cell's span is cut to it),
// and a column is at most this wide, so that sums of widths fit 32 bits.
inline constexpr std::size_t kMaxGridColumns = 0xFFFF;
inline constexpr int kMaxColumnWidth = 0x7FFF;
// A cell shading of at most this luminance (0..255) turns automatic text white.
inline constexpr int kDarkShadingLuminance = 60;

// Twips of a width against `base`: dxa the value; pct fiftieths of a percent
// of base (0 when base is 0); auto, nil and a value of 0 give 0.
int ResolveWidth(WIDTH_VALUE width, int base);

// A cell of a row. The first seven fields are the store's CELL_ENTRY.
struct CELL {
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  std::int32_t grid_start = 0;  // first grid column; after finishing, the left edge in twips
  std::int32_t grid_end = 0;    // column after the last; after finishing, the width in twips
  std::uint32_t format = 0;     // 1-based into the table's pool, then the store's
  std::uint16_t merge_flags = 0;  // HOST_CELL merge flags (kMergedLeft, kMergedAbove, kMergesRight)
  std::uint16_t reserved = 0;
  std::uint32_t flags = 0;  // kCell*
  int grid_span = 1;
  WIDTH_VALUE preferred_width;  // {dxa, 0}

  bool HasText() const { return text_start <= text_end; }
};

struct ROW {
  std::vector<CELL> cells;
  std::uint32_t flags = 0;       // kRow*, with the cells' flags
  int alignment = JUSTIFY_LEFT;  // Justification
  int indent = 0;                // twips
};

struct GRID_COLUMN {
  int declared = 0;  // the w:gridCol value; 0 for a column the row build added
  int width = 0;     // twips
  int right = 0;     // right edge from the grid's left, filled when the table is finished
};

class CTbl : public std::enable_shared_from_this<CTbl> {
 public:
  // The operation on one row (by index) that resolves horizontally merged cells.
  using MergeStrategy = void (CTbl::*)(std::size_t row);
  // The operation that resolves vertically merged cells at the end of a nest.
  using EndStrategy = void (CTbl::*)();

  // `owner` may be null (the table then takes its feature mask from the
  // store's owner and knows no reader).
  CTbl(CFImport* owner, CFTextStore* store, CTbl* parent, int outer_row, int outer_cell);
  CTbl(const CTbl&) = delete;
  CTbl& operator=(const CTbl&) = delete;

  // ---- Reading (table_model.cpp) ----------------------------------------------
  void OpenRow(std::uint32_t length);
  void OpenCell(std::uint32_t length);
  void CloseCell(std::uint32_t length);
  void CloseRow();
  // The look of a row's w:tblPrEx.
  void SetTableContextFlags(std::uint32_t look);
  // At a paragraph start in a cell: the cell's style text defaults become
  // the reader's; false when the table has no style.
  bool ApplyStyleTextDefaults(PARA_PROPS* para, RUN_PROPS* run) const;
  // The row and cell being read; CFError 9 when there is none.
  ROW& CurrentRow();
  CELL& CurrentCell();
  bool HasCurrentRow() const { return has_row_; }
  bool HasCurrentCell() const { return has_cell_; }

  // ---- Row build, grid, horizontal merges (table_rows.cpp) ----------------------
  void BuildRow();
  void ScaleGrid(int added);
  void EndTable(std::uint32_t position);
  void KeepMergedCells(std::size_t row);
  void JoinMergedCells(std::size_t row);
  void RelinkNestedTables();

  // ---- Finishing and emission (table_emit.cpp) ----------------------------------
  void FinishTable();
  void MoveFormatsToStore();
  void EmitTable();
  void ShiftPositions(std::uint32_t first, std::uint32_t last);

  // ---- Table style (table_style.cpp) ------------------------------------------------
  // w:tblStyle: the 1-based style index, 0 none. A style that is not a table
  // style leaves the table without one.
  void SetTableStyle(int index);
  // The style's table and row lists of the current row's kinds, at the end
  // of OpenRow; the style's cell lists of the current cell's kinds.
  void ApplyRowStyle();
  void ApplyCellStyle();
  // Replays a stored table, row or cell list into the current TABLE_PROPS,
  // TABLE_PROPS_EX or CELL_PROPS. The border sides of the list go to
  // `borders`; the result says whether the list stored at least one. A
  // replay stops at the first element it does not handle.
  bool ReplayTableProps(const PROPERTY_LIST& list, BORDER_SET* borders);
  void ReplayRowProps(const PROPERTY_LIST& list);
  bool ReplayCellProps(const PROPERTY_LIST& list, BORDER_SET* borders);

  // ---- Border resolution and editors (cell_borders.cpp) -----------------------------
  // One side of the cell `cell` of the current row into `format`: its host
  // width and colour, from the cell, its conditional formats, its row and
  // the table.
  void ResolveCellBorder(std::size_t cell, const CELL_PROPS& props, CellSide side, HOST_CELL_FORMAT* format);
  // The cell's format re-interned with border sides taken away (flags 0x1
  // top, 0x2 left, 0x4 bottom, 0x8 right: width, distance and colour; the
  // same bits << 4: width and colour) or copied from the format `source`
  // (the same bits << 12 and << 16).
  void ClearCellBorders(CELL* cell, unsigned flags);
  void CopyCellBorders(CELL* cell, std::uint32_t source, unsigned flags);
  void JoinVerticalMerges();  // hosts with feature bit 0x2000 (table_vmerge_joined.cpp)
  void NestVerticalMerges();  // older hosts with vertical merges (table_vmerge_nested.cpp)

  // ---- Vertical merges (table_vmerge_joined.cpp, table_vmerge_nested.cpp) --------
  // Inserts `count` empty cells, merged into the cell on their left, after
  // cell `cell` of row `row` (after the kept horizontal merge it is part of)
  // and shares the cell's width among them; returns where they went.
  std::size_t SplitCell(std::size_t row, std::size_t cell, std::size_t count);
  // Deletes the texts of the cells `cells` (ascending indexes of row `row`,
  // each absorbed and with text); false when the deletion removed rows or
  // the whole table.
  bool DeleteAbsorbedTexts(std::size_t row, const std::vector<std::size_t>& cells);
  // The reader's default host cell format for a new cell of a row with
  // `row_flags` (can't split, header row), interned in the table's pool.
  std::uint32_t InternDefaultCellFormat(std::uint32_t row_flags);
  // The end strategies of `children` (the tables nested here before the
  // table's own strategy ran) while the table stays in the story.
  void RunNestedEndStrategies(const std::vector<std::shared_ptr<CTbl>>& children);
  // The segments of the group of rows first..*last that vertical merges tie
  // together; may end the group earlier. False when no merge ties rows.
  bool BuildSegments(std::vector<VMERGE_SEGMENT>* segments, std::size_t first, std::size_t* last);
  // After the text start..end moved to target: the tables that lay in
  // target..start - 1 follow it, the tables in the range move with it.
  static void MoveTablePositions(const std::vector<CTbl*>& tables, std::uint32_t start, std::uint32_t end,
                                 std::uint32_t target);
  // Cells of a table built from finished cells hold edges and widths.
  void MarkFinished() { finished_ = true; }

  // The table and the tables nested in it leave the story: a deletion took
  // their whole text. Whatever still runs on them stops changing the store.
  void Detach();

  // ---- The model ------------------------------------------------------------------
  bool detached = false;
  CTbl* parent = nullptr;
  int outer_row = 0;   // 0-based row of the parent that holds this table
  int outer_cell = 0;  // 0-based cell of that row
  TABLE_SHAPE shape;   // from the structure pass; empty when none matched
  std::vector<std::shared_ptr<CTbl>> nested;
  std::vector<ROW> rows;
  int row_count = 0;     // rows opened
  int cells_in_row = 0;  // cells opened in the current row
  int cell_count = 0;    // cells opened in the table
  std::uint32_t flags = 0;
  CellFormatPool cell_formats;  // the table's own pool
  const STYLE_RECORD* table_style = nullptr;
  CFImport* owner = nullptr;
  CFTextStore* store = nullptr;
  std::uint32_t feature_mask = 0;
  std::uint32_t first_position = 0;
  std::uint32_t end_position = 0;  // 0 while open
  std::vector<GRID_COLUMN> grid;
  int grid_width = 0;
  int available_width = 0;
  std::uint32_t row_band_flag = kKindBand1Horz;
  int row_band_counter = 0;
  std::uint32_t column_band_flag = kKindBand1Vert;
  int column_band_counter = 0;
  TABLE_PROPS table_props;
  TABLE_PROPS_EX row_props;
  CELL_PROPS cell_props;
  TABLE_PROPS saved_table_props;
  TABLE_PROPS_EX saved_row_props;
  CELL_PROPS saved_cell_props;
  CELL_PROPS row_cell_defaults;
  int expected_cells = 0;
  PARA_PROPS table_para;
  RUN_PROPS table_run;
  std::vector<CELL_PROPS> closed_cell_props;
  PARA_PROPS cell_para;
  RUN_PROPS cell_run;
  MergeStrategy merge_strategy = nullptr;
  EndStrategy end_strategy = nullptr;

 private:
  // Grid start and end of every cell of the row become its left edge and
  // width, plus the row's indent.
  void PlaceCells(ROW& row) const;
  int RightEdgeBefore(int column) const;
  void ComputeRightEdges();
  void FitNestedTable();
  void AlignTopLevelRows();
  void DeleteCellText(std::uint32_t first, std::uint32_t last);

  bool has_row_ = false;
  bool has_cell_ = false;
  bool finished_ = false;  // cells hold edges and widths instead of grid columns
  // One-shot marks of the first row of a top-level table.
  bool record_mark_ = false;
  bool indent_mark_ = false;
};
