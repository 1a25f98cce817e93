// The structure pass over the tables of a story: one TABLE_SHAPE per w:tbl
// in document order, with its rows grouped in runs of equal cell counts and
// the last paragraph of every cell, for the content pass to match with the
// tables it opens.
#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"

void CFImport::BeginTableStructure() {
  const int enclosing = table_shape_ != 0 ? table_shapes_[table_shape_ - 1].sequence : 0;
  TABLE_SHAPE& shape = table_shapes_.emplace_back();
  shape.sequence = ElementSequence();
  shape.enclosing_sequence = enclosing;
  table_shape_ = table_shapes_.size();
  ++table_shape_depth_;
  PushHandlers(&CFImport::HandleTableStructure, &CFImport::EndTableStructure);
}

void CFImport::HandleTableStructure() {
  switch (CurrentKey()) {
    case WordKey(EL_tr):
      BeginRowStructure();
      return;
    case WordKey(EL_customXml):
      PushChildHandler(&CFImport::HandleTableStructureCustomXmlChild);
      return;
    case WordKey(EL_sdt):
      PushChildHandler(&CFImport::HandleTableStructureSdtChild);
      return;
    default:
      return;  // w:tblGrid, w:tblPr and anything else
  }
}

void CFImport::BeginRowStructure() {
  TABLE_SHAPE& shape = table_shapes_[table_shape_ - 1];
  ++shape.row_count;
  shape.current_row_cells = 0;
  shape.current_row_sequence = ElementSequence();
  PushHandlers(&CFImport::HandleRowStructure, &CFImport::EndRowStructure);
}

void CFImport::HandleRowStructure() {
  switch (CurrentKey()) {
    case WordKey(EL_tc):
      BeginCellStructure();
      return;
    case WordKey(EL_customXml):
      PushChildHandler(&CFImport::HandleRowStructureCustomXmlChild);
      return;
    case WordKey(EL_sdt):
      PushChildHandler(&CFImport::HandleRowStructureSdtChild);
      return;
    default:
      return;  // w:tblPrEx, w:trPr and anything else
  }
}

void CFImport::EndRowStructure() {
  TABLE_SHAPE& shape = table_shapes_[table_shape_ - 1];
  if (shape.current_row_cells == 0) {
    // A row without cells is no row of the table.
    --shape.row_count;
    shape.rows_without_cells.push_back(shape.current_row_sequence);
    return;
  }
  if (!shape.row_runs.empty() && shape.row_runs.back().cell_count == shape.current_row_cells) {
    shape.row_runs.back().last_row = shape.row_count;
  } else {
    shape.row_runs.push_back(ROW_RUN{shape.row_count, shape.row_count, shape.current_row_cells});
  }
}

void CFImport::BeginCellStructure() {
  ++table_shapes_[table_shape_ - 1].current_row_cells;
  PushHandlers(&CFImport::HandleCellStructure, &CFImport::EndCellStructure);
}

void CFImport::HandleCellStructure() {
  switch (CurrentKey()) {
    case WordKey(EL_tcPr):
    case WordKey(EL_altChunk):
      return;
    default:
      HandleBlockStructure();  // paragraphs and nested tables
      return;
  }
}

void CFImport::EndCellStructure() { table_shapes_[table_shape_ - 1].cell_last_paragraphs.push_back(paragraph_sequence_); }

void CFImport::EndTableStructure() {
  if (table_shape_depth_ <= 0 || table_shape_ == 0) ThrowFilterError(FILTER_MALFORMED);
  --table_shape_depth_;
  if (table_shape_depth_ == 0) {
    table_shape_ = 0;
    return;
  }
  // Back to the record of the enclosing table.
  const int enclosing = table_shapes_[table_shape_ - 1].enclosing_sequence;
  std::size_t at = table_shape_ - 1;
  while (at > 0 && table_shapes_[at - 1].sequence != enclosing) --at;
  if (at == 0) ThrowFilterError(FILTER_INTERNAL);
  table_shape_ = at;
}

// w:customXml (its w:customXmlPr skipped) and w:sdt (its w:sdtContent)
// around rows and cells: their children are read as the table's or the row's.
void CFImport::HandleTableStructureCustomXmlChild() {
  if (CurrentKey() != WordKey(EL_customXmlPr)) HandleTableStructure();
}

void CFImport::HandleTableStructureSdtChild() {
  if (CurrentKey() == WordKey(EL_sdtContent)) PushChildHandler(&CFImport::HandleTableStructure);
}

void CFImport::HandleRowStructureCustomXmlChild() {
  if (CurrentKey() != WordKey(EL_customXmlPr)) HandleRowStructure();
}

void CFImport::HandleRowStructureSdtChild() {
  if (CurrentKey() == WordKey(EL_sdtContent)) PushChildHandler(&CFImport::HandleRowStructure);
}
