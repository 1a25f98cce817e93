// The table element handlers of the content pass: they open and close
// tables, rows and cells on the table model (CFTableNesting, CTbl) and
// store the values of w:tblGrid, w:tblPr, w:tblPrEx, w:trPr and w:tcPr into
// the current table's records; and the table style's formatting of a cell's
// paragraphs and runs.
#include <algorithm>

#include "foundation/entry/error.h"
#include "foundation/util/number_parsers.h"
#include "foundation/util/sorted_search.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"

namespace {

// The row of `name` in a sorted value table, -1 when it is not there.
int ValueIndex(std::u16string_view name, const char16_t* const* table, int count) {
  // The row number itself is what callers store or compare, with CELL_MERGE_CONTINUE and
  // LINE_RULE_AT_LEAST as defaults in the same numbering, so those constants must follow the
  // sorted order of their name tables.
  return FindSortedString(name, table, count);
}

}  // namespace

// Null while no table is open: IsLastParagraphOfCell and the text formatting take that as an
// ordinary case, while the handlers that write records go through RequireTable and fail.
CTbl* CFImport::CurrentTable() const { return store_->TableNesting().CurrentTable(); }

// The table that a handler inside w:tbl writes to; CFError 9 when none is
// open (its nest was released under it).
static CTbl& RequireTable(CTbl* table) {
  if (table == nullptr) ThrowFilterError(FILTER_INTERNAL);
  return *table;
}

// The working margins of a margin element become a record's.
static void TakeMargins(const int (&working)[kCellMarginCount], int (&margins)[kCellMarginCount]) {
  std::copy(std::begin(working), std::end(working), margins);
}

// ---- Tables, rows and cells -------------------------------------------------------

void CFImport::BeginTable() {
  // An end left by a preceding table would mislead EndCellElement. If that table ended at 50 and
  // the first cell here holds one empty paragraph, the length is 51, and the cell's only paragraph
  // end would be deleted.
  store_->SetLastTableEnd(0);
  // The table is opened before its handlers are pushed because they reach it through CurrentTable.
  store_->TableNesting().OpenTable(store_->TextLength());
  PushHandlers(&CFImport::HandleTableChild, &CFImport::EndTableElement);
}

void CFImport::HandleTableChild() {
  switch (CurrentKey()) {
    case WordKey(EL_tblGrid):
      PushChildHandler(&CFImport::HandleGridChild);
      break;
    case WordKey(EL_tblPr):
      PushChildHandler(&CFImport::HandleTablePropertiesChild);
      break;
    default:
      HandleTableContent();  // rows; anything it does not take goes to the range markup
      return;
  }
  SetParseFlags(kParseRecognised);
}

// A w:gridCol without a width adds no column, so the grid can have fewer entries than the element
// has children.
void CFImport::HandleGridChild() {
  if (CurrentKey() != WordKey(EL_gridCol) || !FindAttribute(AT_w)) return;
  CTbl& table = RequireTable(CurrentTable());
  if (table.grid.size() >= kMaxGridColumns) return;  // the grid holds no more
  // The clamped value goes into both the column and grid_width, which keeps the total equal to the
  // sum of the stored columns: a width of -5 is stored as 0 and adds nothing.
  const int value = std::clamp(ParseInt(Attributes().value(), true), 0, kMaxColumnWidth);
  table.grid.push_back(GRID_COLUMN{value, value, 0});
  table.grid_width += value;
}

void CFImport::HandleTableContent() {
  switch (CurrentKey()) {
    case WordKey(EL_tr):
      BeginRow();
      break;
    case WordKey(EL_customXml):
      PushChildHandler(&CFImport::HandleTableCustomXmlChild);
      break;
    case WordKey(EL_sdt):
      PushChildHandler(&CFImport::HandleTableSdtChild);
      break;
    default:
      // The recognised flag is not set on this path; it is left to the revision markup handler to
      // decide whether the element is known.
      HandleRevisionMarkup();
      return;
  }
  SetParseFlags(kParseRecognised);
}

void CFImport::BeginRow() {
  CTbl& table = RequireTable(CurrentTable());
  // A row that the structure pass found without cells is skipped whole.
  TABLE_SHAPE& shape = table.shape;
  // EndRowStructure listed these rows in document order, so rows_skipped works as a cursor and
  // only the next entry needs comparing. With entries 40 and 75, the row at 40 matches and moves
  // the cursor on to 75. This relies on both passes numbering elements alike.
  if (shape.rows_skipped < shape.rows_without_cells.size() &&
      shape.rows_without_cells[shape.rows_skipped] == ElementSequence()) {
    ++shape.rows_skipped;
    // Nothing is opened and no handlers are pushed, so EndRowElement does not run for this row and
    // CloseRow stays paired with OpenRow.
    SetParseFlags(kParseRecognised);
    return;
  }
  table.OpenRow(store_->TextLength());
  PushHandlers(&CFImport::HandleRowChild, &CFImport::EndRowElement);
}

void CFImport::HandleRowChild() {
  switch (CurrentKey()) {
    case WordKey(EL_tblPrEx):
      PushChildHandler(&CFImport::HandleTablePropertyExceptionsChild);
      break;
    case WordKey(EL_trPr):
      PushChildHandler(&CFImport::HandleRowPropertiesChild);
      break;
    default:
      HandleRowContent();
      return;
  }
  SetParseFlags(kParseRecognised);
}

void CFImport::EndRowElement() { RequireTable(CurrentTable()).CloseRow(); }

void CFImport::BeginCell() {
  RequireTable(CurrentTable()).OpenCell(store_->TextLength());
  PushHandlers(&CFImport::HandleCellContent, &CFImport::EndCellElement);
}

void CFImport::EndCellElement() {
  // The paragraph that closes a cell after a nested table is dropped when
  // it holds nothing but its end: the cell then ends with the table.
  const std::uint32_t length = store_->TextLength();
  const std::uint32_t table_end = store_->LastTableEnd();
  // With a nested table ending at 120, a bare closing paragraph makes the length 121 and position
  // 121 is deleted; a paragraph with text makes it longer and is kept. An end of 0 means that no
  // table closed since the last reset.
  if (table_end != 0 && length == table_end + 1) store_->DeleteRange(length, length);
  // Without the reset, the next cell would be measured against a table that lies in this one.
  store_->SetLastTableEnd(0);
  // The length is read again because the deletion above may have made the local copy too large.
  RequireTable(CurrentTable()).CloseCell(store_->TextLength());
}

void CFImport::EndTableElement() {
  store_->TableNesting().CloseTable(store_->TextLength());
  // Taken after the close: resolving merged cells may have deleted text of
  // the table, and the end must be where the table now ends.
  store_->SetLastTableEnd(store_->TextLength());
}

bool CFImport::IsLastParagraphOfCell() const {
  const CTbl* table = CurrentTable();
  // The cell count is one-based here, so 0 means that no cell has been opened yet and there is no
  // entry to look up.
  if (table == nullptr || table->cell_count <= 0) return false;
  const std::vector<int>& last = table->shape.cell_last_paragraphs;
  const auto cell = static_cast<std::size_t>(table->cell_count) - 1;
  // EndCellStructure recorded one paragraph number per cell in the order the cells ended; the
  // third cell compares with entry 2. Both passes must count paragraphs alike, and a cell without
  // an entry answers false.
  return cell < last.size() && last[cell] == paragraph_sequence_;
}

bool CFImport::ApplyCellTextDefaults() {
  const CTbl* table = CurrentTable();
  // Outside a table para_ and run_ stay as they are and the result is false.
  return table != nullptr && table->ApplyStyleTextDefaults(&para_, &run_);
}

// ---- Table, row and cell properties ------------------------------------------------

int CFImport::ReadTableJustification(int current) {
  return FindAttribute(AT_val) ? ValueIndex(Attributes().value(), kJustificationNames, kJustificationCount) : current;
}

int CFImport::ReadDxaWidth() {
  WIDTH_VALUE width;
  ReadWidth(&width);
  // Only a width in WIDTH_DXA has a usable value here: 120 of that type gives 120, while a width
  // of another type gives 0, which then replaces the earlier indent or margin.
  return width.type == WIDTH_DXA ? width.value : 0;
}

std::uint8_t CFImport::ReadFixedLayout() { return FindAttribute(AT_type) && Attributes().value() == u"fixed" ? 1 : 0; }

// Simple values go straight into table_props. Borders and margins have child elements, so they are
// gathered in the working members and stored by the end handler pushed with them.
void CFImport::HandleTablePropertiesChild() {
  CTbl& table = RequireTable(CurrentTable());
  TABLE_PROPS& props = table.table_props;
  WIDTH_VALUE width;
  switch (CurrentKey()) {
    case WordKey(EL_bidiVisual):
      props.right_to_left = ReadValOnOff() ? 1 : 0;
      return;
    case WordKey(EL_jc):
      props.alignment = ReadTableJustification(props.alignment);
      return;
    case WordKey(EL_shd):
      ReadShading(&props.shading);
      return;
    case WordKey(EL_tblBorders):
      // The working set is shared by table, row and cell borders, so it is emptied first. Sides
      // the element does not name stay BORDER_NOT_GIVEN, which lets ResolveCellBorder look further
      // for a line.
      InitBorderSet(&working_borders_, BORDER_NOT_GIVEN);
      PushHandlers(&CFImport::HandleBorderChild, &CFImport::EndTableBorders);
      return;
    case WordKey(EL_tblCellMar):
      // The end handler stores all the sides at once, so the working copy starts from the present
      // margins. With left and right at 108, an element that gives only left as 200 yields 200 and
      // 108.
      std::copy(std::begin(props.cell_margins), std::end(props.cell_margins), working_margins_);
      PushHandlers(&CFImport::HandleCellMarginChild, &CFImport::EndTableCellMargins);
      return;
    case WordKey(EL_tblInd):
      props.indent = ReadDxaWidth();
      return;
    case WordKey(EL_tblLayout):
      props.fixed_layout = ReadFixedLayout();
      return;
    case WordKey(EL_tblLook):
      props.look = ReadTblLook();
      return;
    case WordKey(EL_tblStyle):
      table.SetTableStyle(FindAttribute(AT_val) ? FindStyleById(Attributes().value()) : 0);
      return;
    case WordKey(EL_tblStyleColBandSize):
      if (ReadValInt()) props.column_band_size = ClampBandSize(CurrentValue());
      return;
    case WordKey(EL_tblStyleRowBandSize):
      if (ReadValInt()) props.row_band_size = ClampBandSize(CurrentValue());
      return;
    case WordKey(EL_tblW):
      ReadWidth(&width);
      props.preferred_width = ValidateWidth(width);
      // The width is resolved from the validated preferred width, so the line above must come
      // first.
      props.width = ResolveWidth(props.preferred_width, table.available_width);
      return;
    default:
      return;
  }
}

// The values go into row_props, which leaves table_props as the table gave them.
void CFImport::HandleTablePropertyExceptionsChild() {
  CTbl& table = RequireTable(CurrentTable());
  TABLE_PROPS_EX& props = table.row_props;
  WIDTH_VALUE width;
  switch (CurrentKey()) {
    case WordKey(EL_jc):
      props.alignment = ReadTableJustification(props.alignment);
      return;
    case WordKey(EL_shd):
      ReadShading(&props.shading);
      return;
    case WordKey(EL_tblBorders):
      InitBorderSet(&working_borders_, BORDER_NOT_GIVEN);
      PushHandlers(&CFImport::HandleBorderChild, &CFImport::EndExceptionBorders);
      return;
    case WordKey(EL_tblCellMar):
      // Sides that the exception leaves out come from the table's margins, not from what the row
      // record holds so far.
      std::copy(std::begin(table.table_props.cell_margins), std::end(table.table_props.cell_margins),
                working_margins_);
      PushHandlers(&CFImport::HandleCellMarginChild, &CFImport::EndExceptionCellMargins);
      return;
    case WordKey(EL_tblInd):
      props.indent = ReadDxaWidth();
      return;
    case WordKey(EL_tblLayout):
      props.fixed_layout = ReadFixedLayout();
      return;
    case WordKey(EL_tblLook):
      table.SetTableContextFlags(ReadTblLook());
      return;
    case WordKey(EL_tblW):
      ReadWidth(&width);
      props.preferred_width = ValidateWidth(width);
      return;
    default:
      return;
  }
}

// This writes the same record as the w:tblPrEx handler, so for w:jc, which both accept, the
// element read later wins.
void CFImport::HandleRowPropertiesChild() {
  TABLE_PROPS_EX& props = RequireTable(CurrentTable()).row_props;
  switch (CurrentKey()) {
    case WordKey(EL_cantSplit):
      props.cant_split = ReadValOnOff() ? 1 : 0;
      return;
    case WordKey(EL_tblHeader):
      props.header_row = ReadValOnOff() ? 1 : 0;
      return;
    case WordKey(EL_gridBefore):
      if (ReadValInt()) props.grid_before = std::max(CurrentValue(), 0);
      return;
    case WordKey(EL_gridAfter):
      if (ReadValInt()) props.grid_after = std::max(CurrentValue(), 0);
      return;
    case WordKey(EL_jc):
      props.alignment = ReadTableJustification(props.alignment);
      return;
    case WordKey(EL_trHeight): {
      int value = 0;
      // A height without w:hRule counts as a minimum height.
      int rule = LINE_RULE_AT_LEAST;
      while (NextAttribute()) {
        if (Attributes().id() == AT_val) value = ParseInt(Attributes().value(), true);
        if (Attributes().id() == AT_hRule) rule = ValueIndex(Attributes().value(), kLineRuleNames, kLineRuleCount);
      }
      // Worked out after the loop because the two attributes may come in either order.
      props.height = RowHeightOf(value, rule);
      return;
    }
    case WordKey(EL_wBefore):
      ReadWidth(&props.width_before);
      return;
    case WordKey(EL_wAfter):
      ReadWidth(&props.width_after);
      return;
    default:
      return;
  }
}

void CFImport::HandleCellPropertiesChild() {
  CTbl& table = RequireTable(CurrentTable());
  CELL_PROPS& props = table.cell_props;
  WIDTH_VALUE width;
  switch (CurrentKey()) {
    case WordKey(EL_gridSpan):
      if (ReadValInt()) props.grid_span = GridSpanOf(CurrentValue());
      return;
    case WordKey(EL_hMerge):
    case WordKey(EL_vMerge): {
      // A merge element without w:val continues the merge begun by an earlier cell.
      const int value =
          FindAttribute(AT_val) ? ValueIndex(Attributes().value(), kCellMergeNames, kCellMergeCount) : CELL_MERGE_CONTINUE;
      // The flags are added, not assigned, so a cell can carry both a horizontal and a vertical
      // merge.
      props.merge_flags |= CellMergeFlagOf(CurrentKey() == WordKey(EL_vMerge), value);
      return;
    }
    case WordKey(EL_shd):
      ReadShading(&props.shading);
      return;
    case WordKey(EL_tcBorders):
      InitBorderSet(&working_borders_, BORDER_NOT_GIVEN);
      PushHandlers(&CFImport::HandleBorderChild, &CFImport::EndCellBorders);
      return;
    case WordKey(EL_tcMar):
      // Cell margins start from the row's, so w:tblPrEx margins reach the sides that w:tcMar does
      // not name.
      std::copy(std::begin(table.row_props.cell_margins), std::end(table.row_props.cell_margins), working_margins_);
      PushHandlers(&CFImport::HandleCellMarginChild, &CFImport::EndCellMargins);
      return;
    case WordKey(EL_tcW):
      ReadWidth(&width);
      props.preferred_width = ValidateWidth(width);
      return;
    case WordKey(EL_vAlign):
      if (FindAttribute(AT_val)) {
        const int align = ValueIndex(Attributes().value(), kCellVerticalAlignNames, kCellVerticalAlignCount);
        // An unknown name gives -1 and leaves the earlier alignment in place.
        if (align >= 0) props.vertical_alignment = align;
      }
      return;
    default:
      return;
  }
}

void CFImport::HandleCellMarginChild() {
  int side;
  switch (CurrentKey()) {
    case WordKey(EL_left):
      side = MARGIN_LEFT;
      break;
    case WordKey(EL_top):
      side = MARGIN_TOP;
      break;
    case WordKey(EL_right):
      side = MARGIN_RIGHT;
      break;
    case WordKey(EL_bottom):
      side = MARGIN_BOTTOM;
      break;
    default:
      return;
  }
  working_margins_[side] = ReadDxaWidth();
}

// The whole set is replaced, sides not given included, whereas the row and cell handlers merge
// theirs into the borders already held.
void CFImport::EndTableBorders() { RequireTable(CurrentTable()).table_props.borders = working_borders_; }

void CFImport::EndTableCellMargins() { TakeMargins(working_margins_, RequireTable(CurrentTable()).table_props.cell_margins); }

void CFImport::EndExceptionBorders() {
  MergeBorderSet(&RequireTable(CurrentTable()).row_props.borders, working_borders_);
}

void CFImport::EndExceptionCellMargins() { TakeMargins(working_margins_, RequireTable(CurrentTable()).row_props.cell_margins); }

void CFImport::EndCellBorders() {
  MergeBorderSet(&RequireTable(CurrentTable()).cell_props.borders, working_borders_);
}

void CFImport::EndCellMargins() { TakeMargins(working_margins_, RequireTable(CurrentTable()).cell_props.cell_margins); }

// ---- Table-style formatting of a cell's text -----------------------------------------

void CFImport::ApplyTableStyleBaseFormat(const STYLE_RECORD& style) {
  // The style's own properties are copied first and the whole-table lists laid over them, so the
  // lists win where both set a value. The conditional formats have to follow this call, or the
  // copy would overwrite them.
  CopyParaProps(&para_, style.para);
  CopyRunProps(&run_, style.run);
  const TABLE_STYLE_CONDITION& whole = style.conditions[TABLE_KIND_WHOLE_TABLE];
  if ((style.paragraph_mask & kKindWholeTable) != 0) ApplyParagraphPropertyList(para_, whole.paragraph_list);
  if ((style.run_mask & kKindWholeTable) != 0) ApplyRunPropertyList(run_, whole.run_list, false);
}

void CFImport::ApplyTableStyleConditionalFormats() {
  const CTbl* table = CurrentTable();
  if (table == nullptr || table->table_style == nullptr) return;
  const STYLE_RECORD& style = *table->table_style;
  // Keeps the cell's kinds for which the style formats paragraphs or runs. The whole-table kind is
  // left out because ApplyTableStyleBaseFormat handles it. A first-row cell in a band that the
  // style does not format keeps only its first-row bit.
  std::uint32_t kinds = table->cell_props.cell_kinds & (style.paragraph_mask | style.run_mask) & ~kKindWholeTable;
  // The order of the table is the precedence: a later kind overwrites what an earlier one set.
  // ResolveCellBorder walks the same table, so text and borders agree on which kind wins.
  for (const TABLE_KIND_ENTRY& entry : kTableKindOrder) {
    if (kinds == 0) break;
    const std::uint32_t mask = entry.mask;
    if ((kinds & mask) == 0) continue;
    const TABLE_STYLE_CONDITION& condition = style.conditions[entry.kind];
    if ((style.paragraph_mask & mask) != 0) ApplyParagraphPropertyList(para_, condition.paragraph_list);
    if ((style.run_mask & mask) != 0) ApplyRunPropertyList(run_, condition.run_list, false);
    // Clearing the bit lets the loop stop once the cell's last kind is applied.
    kinds &= ~mask;
  }
}
