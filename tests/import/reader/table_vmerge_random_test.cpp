// Random tables of vertically merged cells on a shared grid, where merge
// chains line up often, import with their invariants on hosts with and
// without joined rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "table_markup.h"

namespace {

using namespace tablefx;

class MergeMaker {
 public:
  // The standard fixes the sequence of mt19937 for a seed, but not how uniform_int_distribution
  // maps it, so a failing seed repeats its table only with the same standard library. Adding or
  // reordering a draw changes what the seeds build.
  explicit MergeMaker(std::uint32_t seed) : random_(seed) {}

  std::string Table(int depth) {
    std::string rows;
    for (int r = Number(1, 6); r > 0; --r) {
      std::string cells;
      // The last cell may overshoot: at column 3 a span of 2 ends the row at 5, one past the
      // four-column grid.
      for (int columns = 0; columns < 4;) {
        const int span = Number(1, 2);
        std::string props = span > 1 ? "<w:gridSpan w:val=\"2\"/>" : "";
        // Two ninths of the cells restart a merge and four ninths continue one, even in the first
        // row, where nothing lies above.
        if (Number(1, 3) != 1) props += Number(1, 3) == 1 ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>";
        if (Number(1, 6) == 1) props += Number(1, 2) == 1 ? "<w:hMerge w:val=\"restart\"/>" : "<w:hMerge/>";
        if (Number(1, 5) == 1) props += Dxa("tcW", 1000 * span + Number(-8, 8));
        std::string content;
        if (Number(1, 6) != 1) content += P(std::string(static_cast<std::size_t>(Number(0, 3)), 'x'));
        // The depth test ends the recursion: tables are made at depths 0, 1 and 2, none deeper.
        if (depth < 2 && Number(1, 8) == 1) content += Table(depth + 1) + "<w:p/>";
        cells += Tc(content, props);
        columns += span;
      }
      rows += Tr(cells);
    }
    return Tbl(rows, "", Grid({1000, 1000, 1000, 1000}));
  }

 private:
  int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::mt19937 random_;
};

TEST(TableVerticalMergeRandom, StructuresImportWithTheirInvariants) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    MergeMaker maker(seed);
    const std::string body = P("a") + maker.Table(0) + P("end");
    for (const std::uint16_t version : {1400, 1500, 1700}) {
      importfx::ImportCall call;
      call.slot_version = version;
      call.params_version = version;
      const importfx::ImportResult result = importfx::Import(docxfx::Docx(body), call);
      // The code is checked before the block is read, and the first failing seed ends the test.
      ASSERT_EQ(result.code, 0) << "seed " << seed << " version " << version;
      const auto document = importfx::ReadResult(result.block);
      for (const CFHostBlock& block : document->blocks) {
        ASSERT_EQ(blockcheck::BlockFault(block), "") << "seed " << seed << " version " << version;
      }
    }
  }
}

}  // namespace
