// The children of w:tblPr, w:tblPrEx, w:trPr and w:tcPr into the current
// table's records, and a table style's conditional formatting of a cell's
// runs.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"
#include "platform/unicode.h"
#include "support/docx_packages.h"

// The reader's internals that these tests drive.
class CFImportTestAccess {
 public:
  enum class Level { kTable, kExceptions, kRow, kCell };

  // The table opened here is what the property handlers write to and what Table() dereferences
  // without a check, so it must exist before any Read. The available width of 9000 is the base for
  // percentage widths in the tests.
  CFImportTestAccess() : import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.ReadFontTable();
    import_.store_->TableNesting().OpenTable(0);
    Table().available_width = 9000;
  }

  CTbl& Table() { return *import_.store_->TableNesting().CurrentTable(); }

  // Reads `element` as a child of the properties element of `level`.
  void Read(Level level, std::string_view element) {
    // The element is parsed as the root of a document of its own, so the handler installed for the
    // root sees it just as it would see a child of the properties element. The handler has to be
    // in place before the parse starts. Values stay in the table's records, so a later Read on the
    // same object builds on the earlier ones.
    import_.InstallRootHandler(Handler(level));
    import_.RunSaxReader(platform::ToUtf16(docxfx::WithWordNamespace(element)));
  }

  // A table style whose kinds in `kinds` have the run list that `run`
  // records, each kind its own; the style becomes the table's.
  void SetStyleRunLists(std::initializer_list<std::pair<int, std::string_view>> kinds) {
    // The old style records are replaced here, and the table is pointed at the new one only at the
    // end. That pointer leads into the vector, so styles_ must not be resized while the table
    // still uses it.
    import_.styles_.assign(1, STYLE_RECORD{});
    STYLE_RECORD& style = import_.styles_[0];
    style.type = STYLE_TYPE_TABLE;
    for (const auto& [kind, run] : kinds) {
      // Without the clear, a kind's list would also hold the properties recorded for the kinds
      // before it.
      import_.recording_.clear();
      import_.InstallRootHandler(&CFImport::RecordRunProperty);
      import_.RunSaxReader(platform::ToUtf16(docxfx::WithWordNamespace(run)));
      style.conditions[kind].run_list = import_.recording_;
      // The kind is an index into both the conditions and the masks, while the mask gathers one
      // entry for each kind that has a run list.
      style.run_mask |= kTableKindMasks[kind];
    }
    Table().table_style = &style;
  }
  const RUN_PROPS& ConditionalRun(std::uint32_t cell_kinds) {
    // Starting from fresh run properties shows only what this call's kinds apply. The result
    // refers to the importer's own run_, so the next call overwrites it; read the value before
    // calling again.
    import_.run_ = RUN_PROPS{};
    Table().cell_props.cell_kinds = cell_kinds;
    import_.ApplyTableStyleConditionalFormats();
    return import_.run_;
  }

 private:
  static ElementHandler Handler(Level level) {
    switch (level) {
      case Level::kTable:
        return &CFImport::HandleTablePropertiesChild;
      case Level::kExceptions:
        return &CFImport::HandleTablePropertyExceptionsChild;
      case Level::kRow:
        return &CFImport::HandleRowPropertiesChild;
      case Level::kCell:
        return &CFImport::HandleCellPropertiesChild;
    }
    // The switch returns for each named level; this return serves a value outside the enumeration.
    return nullptr;
  }

  CFImport import_;
};

namespace {

using Level = CFImportTestAccess::Level;

TEST(TableProperties, TableWidthsAndValues) {
  CFImportTestAccess access;
  TABLE_PROPS& table = access.Table().table_props;
  // Percentages are in fiftieths of a percent: 2500 is 50 percent, and half of the available 9000
  // is 4500.
  access.Read(Level::kTable, "<w:tblW w:w=\"2500\" w:type=\"pct\"/>");
  EXPECT_EQ(table.preferred_width.type, WIDTH_PCT);
  EXPECT_EQ(table.width, 4500);
  // A width of zero twips counts as automatic, and it also replaces the 4500 left by the read
  // before.
  access.Read(Level::kTable, "<w:tblW w:w=\"0\" w:type=\"dxa\"/>");
  EXPECT_EQ(table.preferred_width.type, WIDTH_AUTO);
  EXPECT_EQ(table.width, 0);
  // An unknown alignment gives -1 rather than a default side.
  access.Read(Level::kTable, "<w:jc w:val=\"sideways\"/>");
  EXPECT_EQ(table.alignment, -1);
  access.Read(Level::kTable, "<w:jc w:val=\"center\"/>");
  EXPECT_EQ(table.alignment, JUSTIFY_CENTER);
  // The band size is capped, so 7 becomes 3.
  access.Read(Level::kTable, "<w:tblStyleRowBandSize w:val=\"7\"/>");
  EXPECT_EQ(table.row_band_size, 3);
  access.Read(Level::kTable, "<w:tblInd w:w=\"500\" w:type=\"pct\"/>");
  EXPECT_EQ(table.indent, 0);
  access.Read(Level::kTable, "<w:tblLayout w:type=\"fixed\"/>");
  EXPECT_EQ(table.fixed_layout, 1);
  // Only the twips value is taken: left becomes 200, the percentage for top leaves 0, and right,
  // which is not mentioned, has its default.
  access.Read(Level::kTable, "<w:tblCellMar><w:left w:w=\"200\" w:type=\"dxa\"/><w:top w:w=\"5\" w:type=\"pct\"/>"
                             "</w:tblCellMar>");
  EXPECT_EQ(table.cell_margins[MARGIN_LEFT], 200);
  EXPECT_EQ(table.cell_margins[MARGIN_TOP], 0);
  EXPECT_EQ(table.cell_margins[MARGIN_RIGHT], kDefaultCellMarginLeftRight);
}

TEST(TableProperties, BordersReplaceTheTableSetAndMergeIntoTheCell) {
  CFImportTestAccess access;
  // The first element sets only the left side and the second only the top, so what remains of left
  // tells replacing from merging.
  access.Read(Level::kTable, "<w:tblBorders><w:left w:val=\"single\" w:sz=\"4\"/></w:tblBorders>");
  access.Read(Level::kTable, "<w:tblBorders><w:top w:val=\"single\" w:sz=\"8\"/></w:tblBorders>");
  const BORDER_SET& table = access.Table().table_props.borders;
  EXPECT_EQ(table.sides[BORDER_SIDE_TOP].size, 8);
  EXPECT_EQ(table.sides[BORDER_SIDE_LEFT].type, BORDER_NOT_GIVEN);  // replaced whole

  access.Read(Level::kCell, "<w:tcBorders><w:left w:val=\"single\" w:sz=\"4\"/></w:tcBorders>");
  access.Read(Level::kCell, "<w:tcBorders><w:top w:val=\"single\" w:sz=\"8\"/></w:tcBorders>");
  const BORDER_SET& cell = access.Table().cell_props.borders;
  EXPECT_EQ(cell.sides[BORDER_SIDE_TOP].size, 8);
  EXPECT_EQ(cell.sides[BORDER_SIDE_LEFT].size, 4);  // kept
  EXPECT_EQ(cell.sides[BORDER_SIDE_BOTTOM].type, BORDER_NOT_GIVEN);
}

TEST(TableProperties, RowAndCellValues) {
  struct Case {
    Level level;
    const char* element;
    int (*read)(CTbl&);
    int expected;
  };
  // The readers are lambdas without captures, so they convert to plain function pointers, and each
  // brings its field to int for one comparison. The height's sign carries its rule: 400 alone
  // stays 400, exact gives -400 and auto gives 0. Out-of-range input falls back: a grid_before of
  // -3 becomes 0, a span of 0 becomes 1, and a negative width becomes automatic.
  const Case cases[] = {
      {Level::kRow, "<w:trHeight w:val=\"400\"/>", [](CTbl& t) { return t.row_props.height; }, 400},
      {Level::kRow, "<w:trHeight w:val=\"400\" w:hRule=\"exact\"/>", [](CTbl& t) { return t.row_props.height; }, -400},
      {Level::kRow, "<w:trHeight w:val=\"400\" w:hRule=\"auto\"/>", [](CTbl& t) { return t.row_props.height; }, 0},
      {Level::kRow, "<w:gridBefore w:val=\"-3\"/>", [](CTbl& t) { return t.row_props.grid_before; }, 0},
      {Level::kRow, "<w:cantSplit/>", [](CTbl& t) { return int{t.row_props.cant_split}; }, 1},
      {Level::kExceptions, "<w:jc w:val=\"right\"/>", [](CTbl& t) { return t.row_props.alignment; }, JUSTIFY_RIGHT},
      {Level::kExceptions, "<w:tblInd w:w=\"300\" w:type=\"dxa\"/>", [](CTbl& t) { return t.row_props.indent; }, 300},
      {Level::kCell, "<w:gridSpan w:val=\"0\"/>", [](CTbl& t) { return t.cell_props.grid_span; }, 1},
      {Level::kCell, "<w:vMerge/>", [](CTbl& t) { return int(t.cell_props.merge_flags); }, int(kCellVMergeContinue)},
      {Level::kCell, "<w:hMerge w:val=\"restart\"/>", [](CTbl& t) { return int(t.cell_props.merge_flags); },
       int(kCellHMergeRestart)},
      {Level::kCell, "<w:vAlign w:val=\"bottom\"/>", [](CTbl& t) { return t.cell_props.vertical_alignment; },
       CELL_VALIGN_BOTTOM},
      {Level::kCell, "<w:tcW w:w=\"-5\" w:type=\"dxa\"/>", [](CTbl& t) { return t.cell_props.preferred_width.type; },
       WIDTH_AUTO},
  };
  for (const Case& c : cases) {
    // A new importer for each case keeps one case's values out of the next, since several cases
    // write the same field.
    CFImportTestAccess access;
    access.Read(c.level, c.element);
    EXPECT_EQ(c.read(access.Table()), c.expected) << c.element;
  }
}

TEST(TableProperties, CellMarginsStartFromTheRowsMargins) {
  CFImportTestAccess access;
  // The row's margin has to be set before the cell's element is read, because the sides that
  // element leaves out are filled from the row.
  access.Table().row_props.cell_margins[MARGIN_RIGHT] = 77;
  access.Read(Level::kCell, "<w:tcMar><w:left w:w=\"20\" w:type=\"dxa\"/></w:tcMar>");
  EXPECT_EQ(access.Table().cell_props.cell_margins[MARGIN_LEFT], 20);
  EXPECT_EQ(access.Table().cell_props.cell_margins[MARGIN_RIGHT], 77);
}

TEST(TableProperties, ConditionalKindsApplyInTheirFixedOrder) {
  CFImportTestAccess access;
  // The first row is listed before the first column, yet its colour must win below, so the result
  // cannot come from the order of this list.
  access.SetStyleRunLists({{TABLE_KIND_FIRST_ROW, "<w:color w:val=\"00FF00\"/>"},
                           {TABLE_KIND_FIRST_COL, "<w:color w:val=\"FF0000\"/>"},
                           {TABLE_KIND_WHOLE_TABLE, "<w:color w:val=\"0000FF\"/>"}});
  // firstCol first, firstRow over it; wholeTable is never conditional.
  EXPECT_EQ(access.ConditionalRun(kKindFirstRow | kKindFirstCol | kKindNwCell).color, 0x0000FF00u);
  // The colour is stored with red in the low byte, so FF0000 reads back as 0x000000FF. The green
  // of the check above looks the same in either byte order.
  EXPECT_EQ(access.ConditionalRun(kKindFirstCol).color, 0x000000FFu);
  // The style does hold blue for the whole table and nothing for the band, so the automatic colour
  // shows that neither kind changed the run.
  EXPECT_EQ(access.ConditionalRun(kKindWholeTable | kKindBand1Horz).color, kAutoColor);
}

}  // namespace
