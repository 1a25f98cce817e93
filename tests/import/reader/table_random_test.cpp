// Random table structures (spans, merges, grid before, widths, margins,
// borders, nesting, empty cells and tables, alignment) import either as
// blocks that keep their invariants or with 9 (a nested table that cannot
// shrink into its cell), on hosts with and without merged cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "import_run.h"
#include "support/text_block_check.h"

namespace {

// Writes the markup of one random table. Every choice is drawn from random_, one after another, so
// within one build a seed fixes the whole table; a draw that is added or moved changes what the
// later ones give for the same seed.
class TableMaker {
 public:
  explicit TableMaker(std::uint32_t seed) : random_(seed) {}

  // Calls itself for a table inside a cell. The test passes depth 0 and only depths below 3 nest
  // further, so at most four tables stand inside one another.
  std::string Table(int depth) {
    std::string xml = "<w:tbl><w:tblPr>";
    if (Chance(3)) xml += Width("tblW");
    if (Chance(3)) xml += Pick({"<w:jc w:val=\"center\"/>", "<w:jc w:val=\"right\"/>", "<w:jc w:val=\"odd\"/>"});
    if (Chance(3)) xml += "<w:tblInd w:w=\"" + std::to_string(Number(-2000, 6000)) + "\" w:type=\"dxa\"/>";
    xml += "</w:tblPr>";
    if (Chance(2)) {
      xml += "<w:tblGrid>";
      // The count is drawn once, in the loop's start, and 0 leaves an empty grid. The columns are
      // drawn apart from the cells, so the two can disagree.
      for (int c = Number(0, 5); c > 0; --c) xml += "<w:gridCol w:w=\"" + std::to_string(Number(0, 4000)) + "\"/>";
      xml += "</w:tblGrid>";
    }
    for (int r = Number(0, 4); r > 0; --r) {
      xml += "<w:tr>";
      if (Chance(3)) {
        xml += "<w:trPr><w:gridBefore w:val=\"" + std::to_string(Number(-1, 6)) + "\"/>" + Width("wBefore") +
               (Chance(2) ? "<w:cantSplit/>" : "") + "</w:trPr>";
      }
      const int cells = Number(1, 5);
      for (int c = 0; c < cells; ++c) {
        xml += "<w:tc><w:tcPr>";
        if (Chance(2)) xml += Width("tcW");
        if (Chance(3)) xml += "<w:gridSpan w:val=\"" + std::to_string(Number(-1, 4)) + "\"/>";
        if (Chance(3)) {
          xml += Pick({"<w:hMerge w:val=\"restart\"/>", "<w:hMerge/>", "<w:vMerge/>", "<w:vMerge w:val=\"restart\"/>"});
        }
        if (Chance(4)) xml += "<w:tcMar><w:left w:w=\"" + std::to_string(Number(0, 900)) + "\" w:type=\"dxa\"/></w:tcMar>";
        if (Chance(4)) {
          xml += "<w:tcBorders><w:left w:val=\"single\" w:sz=\"" + std::to_string(Number(0, 96)) +
                 "\"/><w:right w:val=\"double\" w:sz=\"24\"/></w:tcBorders>";
        }
        xml += "</w:tcPr>";
        for (int p = Number(0, 2); p > 0; --p) xml += Paragraph();
        // A paragraph follows the nested table because the content of a WordprocessingML cell has
        // to end with one.
        if (depth < 3 && Chance(4)) xml += Table(depth + 1) + (Chance(2) ? "<w:p/>" : Paragraph());
        xml += "</w:tc>";
      }
      xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
  }

 private:
  bool Chance(int one_in) { return std::uniform_int_distribution<int>(1, one_in)(random_) == 1; }
  int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  // The list must not be empty: Number(0, -1) would break the distribution's rule that the low
  // bound is not above the high one.
  std::string Pick(std::initializer_list<const char*> options) {
    return *(options.begin() + Number(0, static_cast<int>(options.size()) - 1));
  }
  // Number and type are drawn separately, so negative widths and an "auto" with a size of its own
  // come up too.
  std::string Width(const char* element) {
    return std::string("<w:") + element + " w:w=\"" + std::to_string(Number(-10, 7000)) + "\" w:type=\"" +
           Pick({"dxa", "pct", "auto", "nil"}) + "\"/>";
  }
  std::string Paragraph() {
    return "<w:p><w:r><w:t>" + std::string(static_cast<std::size_t>(Number(0, 12)), 'x') + "</w:t></w:r></w:p>";
  }

  std::mt19937 random_;
};

TEST(TableRandom, StructuresImportWithTheirInvariantsOrACode) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    TableMaker maker(seed);
    const std::string body = maker.Table(0) + "<w:p><w:r><w:t>end</w:t></w:r></w:p>";
    for (const std::uint16_t version : {1500, 1800}) {
      importfx::ImportCall call;
      call.slot_version = version;
      call.params_version = version;
      const importfx::ImportResult result = importfx::Import(docxfx::Docx(body), call);
      // ASSERT leaves the test at the first bad table; the seed and version in the message are
      // enough to build it again.
      ASSERT_TRUE(result.code == 0 || result.code == 9) << "seed " << seed << " version " << version;
      if (result.code != 0) continue;
      const auto document = importfx::ReadResult(result.block);
      for (const CFHostBlock& block : document->blocks) {
        ASSERT_EQ(blockcheck::BlockFault(block), "") << "seed " << seed << " version " << version;
      }
    }
  }
}

}  // namespace
