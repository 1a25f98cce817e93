// Table markup: the export's table model becomes w:tbl elements while the
// body loop walks the text. Before a paragraph, AdvanceTableLevel opens the
// tables that start at the current character (or splits the paragraph at a
// table that starts inside it); after a paragraph that ends a cell,
// AdvanceCell closes the cell and opens the next one, the next row, or
// closes the table and returns to the enclosing cell or the story.
//
// The paragraph container (container_) is the element that receives the
// body loop's paragraphs: while a table is open it is the current w:tc, and
// the w:tr and w:tbl above it are reached through its parents.
//
// Every index that comes from the model is checked: a format number beyond
// the table's formats, a level beyond the level vector, a missing cursor or
// a container without a parent gives CFError 9.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"

namespace {

using fltexp::FE_CELL;
using fltexp::FE_TABLE;

constexpr char16_t kW[] = u"w";
constexpr char16_t kLineBreak = 11;

// Border sides of w:tblBorders, in the order of the model's outer borders.
constexpr ELEMENT_ID kTableBorderElements[fltexp::kTableSideCount] = {EL_top,   EL_left,    EL_bottom,
                                                                      EL_right, EL_insideH, EL_insideV};
// Sides of w:tcBorders, w:tblCellMar and w:tcMar, in the order of the
// table's default margins.
constexpr ELEMENT_ID kCellSideElements[4] = {EL_top, EL_left, EL_bottom, EL_right};
constexpr CellSide kCellSides[4] = {kSideTop, kSideLeft, kSideBottom, kSideRight};

// Widths in twips go out as 32-bit decimals; sums and differences of the
// model's 32-bit edges are made in 64 bits and kept in that range.
std::int32_t Twips(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::int64_t RightEdge(const FE_CELL& cell) { return std::int64_t{cell.left} + cell.width; }

const HOST_CELL_FORMAT& FormatOf(const FE_TABLE& table, const FE_CELL& cell) {
  if (cell.format == 0 || cell.format > table.formats.size()) ThrowFilterError(FILTER_INTERNAL);
  return table.formats[cell.format - 1];
}

// The index of `edge` in the grid; `absent` when it is not a boundary.
std::size_t GridIndex(const std::vector<std::int32_t>& grid, std::int64_t edge, std::size_t absent) {
  const auto at = std::lower_bound(grid.begin(), grid.end(), edge);
  if (at == grid.end() || *at != edge) return absent;
  return static_cast<std::size_t>(at - grid.begin());
}

// An element with w:w and w:type "dxa".
void AddWidth(CFElementWriter* parent, ELEMENT_ID element, std::int32_t width) {
  CFElementWriter* child = parent->AddChild(element, NS_w);
  child->SetAttrInt(AT_w, kW, width);
  child->SetAttr(AT_type, kW, u"dxa");
}

// A present border side: w:val "single", the width in eighths, no space and
// the colour.
void SetSingleBorder(CFExport& exporter, CFElementWriter* side, std::int32_t eighths, std::uint32_t colour,
                     std::u16string& text) {
  side->SetAttr(AT_val, kW, u"single");
  side->SetAttrInt(AT_sz, kW, eighths);
  side->SetAttrInt(AT_space, kW, 0);
  exporter.WriteColorAttribute(colour, text, false);
  side->SetAttr(AT_color, kW, text);
}

}  // namespace

void CFExport::AdvanceTableLevel() {
  for (;;) {
    const std::size_t next_level = std::size_t{table_level_} + 1;
    FE_TABLE* table = next_level < table_levels_.size() ? table_levels_[next_level] : nullptr;
    if (!table) return;
    const std::uint32_t start = table->first_position;
    if (start < para_start_ || start > para_end_) {
      if (start <= cell_end_) next_table_pos_ = start;
      return;
    }
    if (!table->cells) ThrowFilterError(FILTER_INTERNAL);
    next_table_pos_ = start;
    cell_end_ = table->cells->text_end;
    if (start > char_pos_) {
      // The table starts inside the paragraph: the text before it becomes a
      // paragraph of its own, and the body loop writes the same record again
      // from the table's start. A line break right before the table is not
      // written.
      flags_ |= kParagraphSplit;
      para_end_ = start;
      const std::u16string_view text = block_.Text();
      if (start >= 2 && start - 2 < text.size() && text[start - 2] == kLineBreak) dropped_break_ = start;
      return;
    }
    // A table whose start lies behind the character position (paragraph
    // records that overlap) opens here; a split there would give back what
    // was already read and never move on.
    table_level_ = static_cast<std::uint32_t>(next_level);
    table_ = table;
    next_table_pos_ = 0;
    WriteTableStart();
  }
}

void CFExport::WriteTableStart() {
  if (!container_ || !table_) return;
  FE_TABLE& table = *table_;
  const FE_TABLE& frame = table.Frame();
  if (!table.cells || frame.grid.empty()) ThrowFilterError(FILTER_INTERNAL);
  // A table joined to the one before it continues that one's w:tbl, when
  // nothing has been written after it.
  CFElementWriter* open = std::exchange(open_table_, nullptr);
  if (table.joined_before && open && container_ == open_table_receiver_ && container_->Node() && open->Node() &&
      container_->Node()->LastChild() == static_cast<const platform::XmlNode*>(open->Node())) {
    container_ = open;
    WriteRowStart();
    return;
  }
  container_ = container_->AddChild(EL_tbl, NS_w);
  CFElementWriter* properties = container_->AddChild(EL_tblPr, NS_w);

  CFElementWriter* width = properties->AddChild(EL_tblW, NS_w);
  width->SetAttrInt(AT_w, kW, 0);
  width->SetAttr(AT_type, kW, u"auto");
  properties->AddChild(EL_jc, NS_w)->SetAttr(AT_val, kW, u"left");

  std::int64_t indent = frame.grid.front();
  if (table.level == 1) {
    const HOST_CELL_FORMAT& first = FormatOf(table, *table.cells);
    indent += std::int64_t{first.BorderWidth(kSideLeft)} + first.Distance(kSideLeft);
  }
  AddWidth(properties, EL_tblInd, Twips(indent));

  std::u16string colour;
  CFElementWriter* borders = properties->AddChild(EL_tblBorders, NS_w);
  for (unsigned side = 0; side < fltexp::kTableSideCount; ++side) {
    CFElementWriter* border = borders->AddChild(kTableBorderElements[side], NS_w);
    if (frame.border_widths[side] <= 0) {
      border->SetAttr(AT_val, kW, u"none");
    } else {
      SetSingleBorder(*this, border, frame.border_widths[side], frame.border_colours[side], colour);
    }
  }

  properties->AddChild(EL_tblLayout, NS_w)->SetAttr(AT_type, kW, u"fixed");
  CFElementWriter* margins = properties->AddChild(EL_tblCellMar, NS_w);
  for (unsigned side = 0; side < 4; ++side) AddWidth(margins, kCellSideElements[side], frame.margins[side]);

  WriteTableGrid(table, container_->AddChild(EL_tblGrid, NS_w));
  WriteRowStart();
}

void CFExport::WriteTableGrid(FE_TABLE& table, CFElementWriter* grid) {
  const std::vector<std::int32_t>& edges = table.Frame().grid;
  for (std::size_t k = 1; k < edges.size(); ++k) {
    grid->AddChild(EL_gridCol, NS_w)->SetAttrInt(AT_w, kW, Twips(std::int64_t{edges[k]} - edges[k - 1]));
  }
}

void CFExport::WriteRowStart() {
  if (!container_ || !table_) return;
  FE_TABLE& table = *table_;
  const FE_CELL* row = table.row_cursor;
  const std::vector<std::int32_t>& grid = table.Frame().grid;
  if (!row || table.columns == 0 || grid.empty()) ThrowFilterError(FILTER_INTERNAL);

  // The row's flags and height: each change of format along the row adds
  // that format's.
  std::uint8_t row_flags = 0;
  std::int32_t height = 0;
  std::uint16_t previous = 0;
  for (std::uint32_t j = 0; j < table.columns; ++j) {
    if (row[j].format == previous) continue;
    previous = row[j].format;
    const HOST_CELL_FORMAT& format = FormatOf(table, row[j]);
    row_flags |= format.RowFlags();
    height = std::max<std::int32_t>(height, format.RowHeight());
  }

  // Grid columns before the row's first cell and after its last.
  const std::size_t last = grid.size() - 1;
  const std::size_t before = GridIndex(grid, row[0].left, 0);
  const std::size_t end = GridIndex(grid, RightEdge(row[table.columns - 1]), last);
  const std::size_t after = last - end;

  // A row of a table in the body is written out once it is finished.
  if (stream_container_ && container_->Parent() == stream_container_) document_part_->BeginStreamedRow();
  container_ = container_->AddChild(EL_tr, NS_w);
  CFElementWriter* properties = container_->AddChild(EL_trPr, NS_w);
  if (row_flags & kRowNoBreak) properties->AddChild(EL_cantSplit, NS_w);
  if (row_flags & kRowHeader) properties->AddChild(EL_tblHeader, NS_w);
  if (before > 0) {
    properties->AddChild(EL_gridBefore, NS_w)->SetAttrInt(AT_val, kW, static_cast<std::int32_t>(before));
    AddWidth(properties, EL_wBefore, Twips(std::int64_t{grid[before]} - grid[0]));
  }
  if (after > 0) {
    properties->AddChild(EL_gridAfter, NS_w)->SetAttrInt(AT_val, kW, static_cast<std::int32_t>(after));
    AddWidth(properties, EL_wAfter, Twips(std::int64_t{grid[last]} - grid[end]));
  }
  if (height > 0) {
    CFElementWriter* row_height = properties->AddChild(EL_trHeight, NS_w);
    row_height->SetAttrInt(AT_val, kW, height);
    row_height->SetAttr(AT_hRule, kW, u"atLeast");
  }
  DiscardIfEmpty(properties);
  WriteCellStart();
}

void CFExport::WriteCellStart() {
  using namespace fltexp;
  if (!container_ || !table_) return;
  FE_TABLE& table = *table_;
  if (!table.cell_cursor) ThrowFilterError(FILTER_INTERNAL);
  const FE_CELL& cell = *table.cell_cursor;
  const HOST_CELL_FORMAT& format = FormatOf(table, cell);

  flags_ |= kInTableCell;
  container_ = container_->AddChild(EL_tc, NS_w);
  CFElementWriter* properties = container_->AddChild(EL_tcPr, NS_w);
  AddWidth(properties, EL_tcW, cell.width);
  if (cell.grid_span != 1) properties->AddChild(EL_gridSpan, NS_w)->SetAttrInt(AT_val, kW, cell.grid_span);
  if (const std::uint16_t merge = cell.flags & (kCellMergesBelow | kCellMergedAbove)) {
    properties->AddChild(EL_vMerge, NS_w)->SetAttr(AT_val, kW, merge == kCellMergesBelow ? u"restart" : u"continue");
  }

  // Each side against the border of the w:tbl that it would inherit; the
  // outer sides next to a touching table are always written. The first and
  // last rows are those of the w:tbl, which joined tables share.
  const FE_TABLE& frame = table.Frame();
  const bool first_row = table.current_row == 0 && !table.joined_before;
  const bool last_row = table.current_row + 1 >= table.rows && !table.joined_after;
  const bool first_column = table.current_column == 0;
  const bool last_column = table.current_column + 1 >= table.columns;
  const TableSide inherited[4] = {first_row ? kTableTop : kTableInsideH, first_column ? kTableLeft : kTableInsideV,
                                  last_row ? kTableBottom : kTableInsideH, last_column ? kTableRight : kTableInsideV};
  const bool always[4] = {first_row && (table.flags & kTableTouchesBefore), false,
                          last_row && (table.flags & kTableTouchesAfter), false};
  std::int32_t widths[4];
  std::uint32_t colours[4];
  bool written[4];
  bool any = false;
  for (unsigned k = 0; k < 4; ++k) {
    const std::int32_t width = format.BorderWidth(kCellSides[k]);
    widths[k] = width > 0 ? BorderWidthToEighths(width) : 0;
    colours[k] = width > 0 ? format.BorderColour(kCellSides[k]) : 0;
    written[k] =
        always[k] || widths[k] != frame.border_widths[inherited[k]] || colours[k] != frame.border_colours[inherited[k]];
    any = any || written[k];
  }
  if (any) {
    std::u16string colour;
    CFElementWriter* borders = properties->AddChild(EL_tcBorders, NS_w);
    for (unsigned k = 0; k < 4; ++k) {
      if (!written[k]) continue;
      CFElementWriter* side = borders->AddChild(kCellSideElements[k], NS_w);
      if (widths[k] > 0) {
        SetSingleBorder(*this, side, widths[k], colours[k], colour);
      } else {
        side->SetAttr(AT_val, kW, u"nil");
      }
    }
  }

  WriteShading(properties, format.Shading());

  const std::int32_t margins[4] = {
      format.Distance(kSideTop), std::int32_t{format.BorderWidth(kSideLeft)} + format.Distance(kSideLeft),
      format.Distance(kSideBottom), std::int32_t{format.Distance(kSideRight)} + format.BorderWidth(kSideRight)};
  if (!std::equal(margins, margins + 4, frame.margins)) {
    CFElementWriter* cell_margins = properties->AddChild(EL_tcMar, NS_w);
    for (unsigned k = 0; k < 4; ++k) {
      if (margins[k] != frame.margins[k]) AddWidth(cell_margins, kCellSideElements[k], margins[k]);
    }
  }

  static constexpr const char16_t* kAlignments[] = {u"top", u"center", u"bottom"};
  const std::uint8_t alignment = format.VerticalAlignment();
  if (alignment < std::size(kAlignments))
    properties->AddChild(EL_vAlign, NS_w)->SetAttr(AT_val, kW, kAlignments[alignment]);
}

bool CFExport::AdvanceCell() {
  using namespace fltexp;
  if (!container_ || !table_) return false;
  // The container's parent: the w:tr of a w:tc, the w:tbl of a w:tr, the
  // receiver of a w:tbl.
  auto leave = [this] {
    CFElementWriter* parent = container_->Parent();
    if (!parent) ThrowFilterError(FILTER_INTERNAL);
    container_ = parent;
  };
  bool closed = false;
  bool keep_container = false;
  for (;;) {
    if (!keep_container) {
      leave();
      flags_ &= ~kInTableCell;
    }
    keep_container = false;
    FE_TABLE& table = *table_;
    const std::uint32_t column = table.current_column + 1;
    if (column < table.columns) {
      table.current_column = column;
      table.cell_cursor = table.row_cursor + column;
      const FE_CELL& cell = *table.cell_cursor;
      cell_end_ = cell.text_end;
      if (!(cell.flags & (kCellMergedLeft | kCellMergedAbove | kCellFirstRowAbove))) {
        WriteCellStart();
        break;
      }
      if (cell.flags & kCellMergedLeft) {
        // Covered by the horizontal merge of a cell to its left: no w:tc.
        keep_container = true;
        continue;
      }
      // A continuation without text of its own closes at once.
      WriteCellStart();
      WriteEmptyParagraph(container_);
      continue;
    }

    // The row is complete.
    leave();
    table.current_column = column;
    ++table.current_row;
    if (table.current_row < table.rows) {
      table.current_column = 0;
      table.row_cursor += table.columns;
      table.cell_cursor = table.row_cursor;
      cell_end_ = table.cell_cursor->text_end;
      WriteRowStart();
      // A first cell that continues a vertical merge has no text of its own.
      // (The model never leaves a row's first cell merged to the left.)
      if (table.cell_cursor->flags & kCellMergedAbove) {
        WriteEmptyParagraph(container_);
        continue;
      }
      break;
    }

    // The table is complete: back to the element that received it, and the
    // level vector now leads to the tables that follow it. The w:tbl stays
    // open for a table joined to this one.
    CFElementWriter* written = container_;
    leave();
    if (table.joined_after) {
      open_table_ = written;
      open_table_receiver_ = container_;
    }
    closed = true;
    FE_TABLE* following = table.next;
    std::size_t level = table_level_;
    for (FE_TABLE* entry = following; entry; entry = entry->first_child) {
      if (level >= table_levels_.size()) ThrowFilterError(FILTER_INTERNAL);
      table_levels_[level++] = entry;
    }
    if (level < table_levels_.size()) table_levels_[level] = nullptr;
    --table_level_;
    if (table_level_ == 0) {
      table_ = nullptr;
      cell_end_ = 0;
      next_table_pos_ = following ? following->first_position : 0;
      break;
    }
    if (table_level_ >= table_levels_.size() || !table_levels_[table_level_]) ThrowFilterError(FILTER_INTERNAL);
    table_ = table_levels_[table_level_];
    if (!table_->cell_cursor) ThrowFilterError(FILTER_INTERNAL);
    cell_end_ = table_->cell_cursor->text_end;
    if (cell_end_ > para_end_) {
      // The enclosing cell goes on after the nested table: the paragraphs
      // that follow are again inside a cell.
      flags_ |= kInTableCell;
      break;
    }
    // The enclosing cell ends with the nested table; a cell ends with a
    // paragraph.
    container_->AddChild(EL_p, NS_w);
  }

  // A nested table that starts in the cell now open.
  const std::size_t below = std::size_t{table_level_} + 1;
  if (cell_end_ != 0 && below < table_levels_.size() && table_levels_[below] &&
      table_levels_[below]->first_position <= cell_end_)
    next_table_pos_ = table_levels_[below]->first_position;
  return closed;
}
