// The table model while the table is read: construction, and the opening
// and closing of rows and cells with the banding of the table style's kinds.
#include "import/textstore/table_model.h"

#include <algorithm>

#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"
#include "import/textstore/text_store.h"

// Never throws: a zero value, a percentage of a zero base and the types without a length all give
// 0, so a caller cannot tell a missing width from a width of zero.
int ResolveWidth(WIDTH_VALUE width, int base) {
  if (width.value == 0) return 0;
  switch (width.type) {
    case WIDTH_DXA:
      return width.value;
    case WIDTH_PCT: {
      if (base == 0) return 0;
      // Adding 2500, half the divisor, rounds a positive share to the nearest twip: base 9001 at
      // 2500 gives 22505000 / 5000 = 4501. The product is formed in 64 bits because it can exceed
      // an int before the division.
      const std::int64_t twips = (static_cast<std::int64_t>(base) * width.value + 2500) / 5000;
      return static_cast<int>(std::clamp<std::int64_t>(twips, INT32_MIN, INT32_MAX));
    }
    default:  // auto, nil
      return 0;
  }
}

CTbl::CTbl(CFImport* owner_import, CFTextStore* text_store, CTbl* parent_table, int row, int cell)
    : parent(parent_table), outer_row(row), outer_cell(cell), owner(owner_import), store(text_store) {
  if (owner != nullptr) {
    feature_mask = owner->HostFeatureMask();
    available_width = owner->TextWidth();
  } else if (store != nullptr && store->Owner() != nullptr) {
    feature_mask = store->Owner()->HostFeatureMask();
  }
  merge_strategy = (feature_mask & kFeatureMergedCells) != 0 ? &CTbl::KeepMergedCells : &CTbl::JoinMergedCells;
  // With both bits set, joining rows wins. With neither, end_strategy stays null and
  // CFTableNesting::CloseTable skips the vertical merge pass.
  if ((feature_mask & (kFeatureJoinedRows | kFeatureVerticalMerges)) != 0) {
    end_strategy = (feature_mask & kFeatureJoinedRows) != 0 ? &CTbl::JoinVerticalMerges : &CTbl::NestVerticalMerges;
  }
}

ROW& CTbl::CurrentRow() {
  if (!has_row_ || rows.empty()) ThrowFilterError(FILTER_INTERNAL);
  return rows.back();
}

CELL& CTbl::CurrentCell() {
  if (!has_cell_ || !has_row_ || rows.empty() || rows.back().cells.empty()) ThrowFilterError(FILTER_INTERNAL);
  return rows.back().cells.back();
}

namespace {

// The next band flag of a banding counter: the counter grows and, beyond the
// band size, starts again at 1 with the other band of the pair.
void StepBand(int* counter, std::uint32_t* flag, int size, std::uint32_t first, std::uint32_t second) {
  // With size 2 and a counter at 0, three steps give counter 1, 2, then 1 with the flag switched,
  // so each band covers two rows or columns.
  ++*counter;
  if (*counter > size) {
    *counter = 1;
    *flag = *flag == first ? second : first;
  }
}

}  // namespace

void CTbl::OpenRow(std::uint32_t) {
  if (rows.empty()) {
    if (owner != nullptr) {
      CopyParaProps(&table_para, owner->para_);
      CopyRunProps(&table_run, owner->run_);
    }
    // The copies must be taken before the row's derivation and style change the properties; later
    // rows start from them, so one row's settings do not leak into the next.
    saved_table_props = table_props;
    saved_row_props = row_props;
    saved_cell_props = cell_props;
  } else {
    // The previous row is built while its own properties are still current, before the restore
    // below overwrites them.
    BuildRow();
    if (owner != nullptr) {
      CopyParaProps(&owner->para_, table_para);
      CopyRunProps(&owner->run_, table_run);
    }
    table_props = saved_table_props;
    row_props = saved_row_props;
    cell_props = saved_cell_props;
  }
  rows.emplace_back();
  has_row_ = true;
  has_cell_ = false;
  cells_in_row = 0;
  // Column banding restarts with each row, whereas the row band counter and flag carry on through
  // the table.
  column_band_counter = 0;
  column_band_flag = kKindBand1Vert;
  ROW& row = rows.back();

  DeriveRowTableProps(&row_props, table_props);
  row_props.row_kinds = 0;
  const std::uint32_t look = row_props.look;
  if ((look & kLookNoHorizontalBand) == 0 && row_props.row_band_size != 0) {
    StepBand(&row_band_counter, &row_band_flag, row_props.row_band_size, kKindBand2Horz, kKindBand1Horz);
    row_props.row_kinds |= row_band_flag;
  }
  if (rows.size() == 1) {
    row.flags |= kRowFirst;
    if ((look & kLookFirstRow) != 0) {
      // A first row takes no band: its bit is removed and the counter returns to 0, so the second
      // row counts as the first of its band.
      row_props.row_kinds = (row_props.row_kinds | kKindFirstRow) & ~row_band_flag;
      row_band_counter = 0;
    }
  }
  ++row_count;
  if (row_count == shape.row_count) {
    row.flags |= kRowLast;
    if ((look & kLookLastRow) != 0) {
      row_props.row_kinds = (row_props.row_kinds | kKindLastRow) & ~row_band_flag;
      row_band_counter = 0;
    }
  }
  ApplyRowStyle();
}

void CTbl::OpenCell(std::uint32_t length) {
  ROW& row = CurrentRow();
  if (cells_in_row == 0) {
    FillUnsetCellProps(&cell_props, row_props);
    // Later cells of the row start from this copy, which keeps one cell's properties and kinds out
    // of the next.
    row_cell_defaults = cell_props;
    // The index names the run that covers this row. With runs of 3 cells up to row 2 and 2 cells
    // up to row 5, rows 1 and 2 expect 3 cells and row 3 expects 2.
    if (shape.row_runs_passed < shape.row_runs.size()) expected_cells = shape.row_runs[shape.row_runs_passed].cell_count;
  } else {
    cell_props = row_cell_defaults;
  }
  if (owner != nullptr) {
    CopyParaProps(&owner->para_, table_para);
    CopyRunProps(&owner->run_, table_run);
  }
  CELL& cell = row.cells.emplace_back();
  has_cell_ = true;
  cell.text_start = length + 1;
  ++cell_count;
  ++cells_in_row;
  // The last cell has to be recognised on opening, since the last-column formatting is applied
  // below; the mark set by CloseRow comes too late for that.
  if (cells_in_row == expected_cells) cell.flags |= kCellLastInRow;

  const std::uint32_t look = row_props.look;
  std::uint32_t& kinds = cell_props.cell_kinds;
  if ((look & kLookNoVerticalBand) == 0 && row_props.column_band_size != 0) {
    StepBand(&column_band_counter, &column_band_flag, row_props.column_band_size, kKindBand2Vert, kKindBand1Vert);
    kinds |= column_band_flag;
  }
  if (cells_in_row == 1) {
    cell.flags |= kCellFirstInRow;
    if ((look & kLookFirstColumn) != 0) {
      kinds |= kKindFirstCol;
      // Corner kinds depend on the row kinds already being present in cell_kinds. A row's single
      // cell can receive both left and right corners.
      if ((kinds & kKindFirstRow) != 0) kinds |= kKindNwCell;
      if ((kinds & kKindLastRow) != 0) kinds |= kKindSwCell;
      column_band_counter = 0;
      kinds &= ~column_band_flag;
    }
  }
  if ((cell.flags & kCellLastInRow) != 0 && (look & kLookLastColumn) != 0) {
    kinds |= kKindLastCol;
    if ((kinds & kKindFirstRow) != 0) kinds |= kKindNeCell;
    if ((kinds & kKindLastRow) != 0) kinds |= kKindSeCell;
    column_band_counter = 0;
    kinds &= ~column_band_flag;
  }
  cell_props.column_band_position = column_band_counter;
  if (kinds != 0) {
    ApplyCellStyle();
    if (owner != nullptr) owner->ApplyTableStyleConditionalFormats();
  }
  if (owner != nullptr) {
    // Taken after the conditional formats ran, so ApplyStyleTextDefaults later hands out the
    // cell's styled text properties.
    CopyParaProps(&cell_para, owner->para_);
    CopyRunProps(&cell_run, owner->run_);
  }
}

void CTbl::CloseCell(std::uint32_t length) {
  CELL& cell = CurrentCell();
  cell.text_end = length;
  // The mask admits only the four merge bits, because the same word also holds the position and
  // nesting flags.
  cell.flags |= cell_props.merge_flags & (kCellHMergeRestart | kCellHMergeContinue | kCellVMergeRestart |
                                          kCellVMergeContinue);
  closed_cell_props.push_back(cell_props);
}

void CTbl::CloseRow() {
  // A row without cells has no current cell: CFError 9.
  CurrentCell().flags |= kCellLastInRow;
  // row_count already includes the row being closed, so it compares directly with the run's last
  // row; the next OpenCell then reads the following run.
  if (shape.row_runs_passed < shape.row_runs.size() && shape.row_runs[shape.row_runs_passed].last_row == row_count) {
    ++shape.row_runs_passed;
  }
}

void CTbl::Detach() {
  detached = true;
  // Nested tables are marked too, since each one's detached flag is tested separately.
  for (const std::shared_ptr<CTbl>& child : nested) child->Detach();
}

// The leading :: selects the free function; without it the name would resolve to this member.
void CTbl::SetTableContextFlags(std::uint32_t look) { ::SetTableContextFlags(&row_props, &row_band_counter, look); }

bool CTbl::ApplyStyleTextDefaults(PARA_PROPS* para, RUN_PROPS* run) const {
  return ::ApplyStyleTextDefaults(table_props, cell_para, cell_run, para, run);
}
