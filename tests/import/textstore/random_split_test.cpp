// Long stories generated at random (seeded, so every run builds the same
// ones) are handed over in pieces; debug builds check both stores after
// every cut, and each story's blocks are read back and compared with what
// was put in: the text, the runs and paragraphs of each block, the marks,
// the anchors, the tables and the sections.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/hostblock/host_block.h"
#include "import/textstore/text_store.h"
#include "store_fixture.h"
#include "support/text_block_check.h"

namespace {

using storetest::CharRun;
using storetest::Look;
using storetest::ParaFormat;

// A small generator of its own, so that the stories do not depend on the
// standard library's distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Below(std::uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>((state_ >> 11) % n);
  }
  std::uint32_t Between(std::uint32_t low, std::uint32_t high) { return low + Below(high - low + 1); }
  bool OneIn(std::uint32_t n) { return Below(n) == 0; }

 private:
  std::uint64_t state_;
};

struct ORIGINAL_TABLE {
  std::uint32_t rows, columns;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;  // own cells' text, in order
};

class RandomStory {
 public:
  explicit RandomStory(std::uint64_t seed) : random(seed) {
    store.Reserve();
    for (const char* face : {"A", "B", "C"}) store.AddCharacterFormat(fixtures::Font(face, -200));
    for (std::uint16_t width : {1000, 2000, 3000})
      cell_formats.push_back(static_cast<std::uint16_t>(store.CellFormats().FindOrAdd(HOST_CELL_FORMAT::NewCell(width))));
  }

  RUN_FORMAT Format() {
    RUN_FORMAT f = Look(static_cast<std::uint16_t>(random.Between(1, 3)), mark);
    if (mark != 0) f.mark_kind = kMarkHyperlink;
    return f;
  }
  void OpenMark() {
    mark = next_mark++;  // ids of a late story, beyond 16 bits
    const std::u16string name = u"link" + std::u16string(1, static_cast<char16_t>(u'A' + mark % 26)) +
                                std::u16string(mark % 7, u'x') + static_cast<char16_t>(u'0' + mark % 10);
    names.push_back(name + u'#' + static_cast<char16_t>(0x100 + mark % 0xD000));
    MARK_DESCRIPTOR m;
    m.id = mark;
    m.kind = kMarkHyperlink;
    m.data_length = static_cast<std::uint32_t>(2 * names.back().size() + 2);
    m.copy_bytes = m.data_length - 2;
    m.data = names.back().data();
    store.AddMark(m);
  }
  void Bookmark() {
    const std::uint32_t saved = mark;
    OpenMark();
    RUN_FORMAT f = Format();
    f.mark_kind = kMarkBookmark;
    store.AppendCharRun(CharRun(f));  // empty
    mark = saved;
  }
  // Text of `length` units in runs of random formats, a mark opening or
  // closing now and then, line breaks among them.
  void Runs(std::uint32_t length, std::uint32_t line_breaks) {
    while (length > 0) {
      const std::uint32_t part = std::min(length, random.Between(1, 5000));
      std::u16string text(part, static_cast<char16_t>(u'a' + random.Below(26)));
      for (std::uint32_t i = 0; i < line_breaks && random.OneIn(3); ++i) text[random.Below(part)] = kLineBreak;
      store.AppendText(text);
      store.AppendCharRun(CharRun(Format()));
      length -= part;
      if (random.OneIn(4)) {
        if (mark == 0) {
          OpenMark();
        } else {
          mark = 0;
        }
      }
      if (random.OneIn(8)) Bookmark();
    }
  }
  void Paragraph(std::uint32_t length, std::uint32_t line_breaks = 0) {
    if (length > 1) Runs(length - 1, line_breaks);
    store.AppendChar(kParagraphEnd);
    store.AppendCharRun(CharRun(Format()));
    store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat(static_cast<std::int16_t>(100 * random.Below(3))));
    store.SetFlushPosition(store.TextLength());
  }
  // The cells of `rows` x `columns` cells; with `nested`, the first cell
  // holds a one-row table of its own first.
  void Cells(std::uint32_t rows, std::uint32_t columns, std::vector<CELL_ENTRY>* cells,
             std::vector<CELL_ENTRY>* nested_cells) {
    for (std::uint32_t i = 0; i < rows * columns; ++i) {
      const std::uint32_t start = store.TextLength() + 1;
      if (i == 0 && nested_cells) Cells(1, 2, nested_cells, nullptr);
      for (std::uint32_t p = random.Between(1, 2); p > 0; --p) Paragraph(random.Between(1, 200));
      const std::uint16_t format = cell_formats[random.Below(3)];
      cells->push_back({start, store.TextLength(), static_cast<std::int32_t>(1000 * (i % columns)), 1000, format, 0, 0});
    }
  }
  void Emit(std::uint32_t rows, std::uint32_t columns, bool joined, const std::vector<CELL_ENTRY>& cells) {
    TABLE_DESCRIPTOR d;
    d.rows = rows;
    d.columns = columns;
    d.joined = joined ? 1 : 0;
    ASSERT_NE(store.AddTable(d), 0u);
    ORIGINAL_TABLE& t = tables.emplace_back();
    t.rows = rows;
    t.columns = columns;
    for (const CELL_ENTRY& c : cells) {
      store.Cells().push_back(c);
      t.cells.emplace_back(c.text_start, c.text_end);
    }
  }
  void Table() {
    const std::uint32_t columns = random.Between(1, 3);
    if (random.OneIn(3)) {  // rows joined into one record
      const std::uint32_t rows = random.Between(2, 3);
      std::vector<CELL_ENTRY> cells;
      Cells(rows, columns, &cells, nullptr);
      Emit(rows, columns, true, cells);
      store.Tables().back().cell_end = static_cast<std::uint32_t>(store.Cells().size());
      return;
    }
    for (std::uint32_t rows = random.Between(1, 4); rows > 0; --rows) {  // a record per row
      std::vector<CELL_ENTRY> cells;
      std::vector<CELL_ENTRY> nested;
      const bool with_nested = random.OneIn(3);
      Cells(1, columns, &cells, with_nested ? &nested : nullptr);
      Emit(1, columns, false, cells);
      const std::size_t outer = store.Tables().size() - 1;
      if (with_nested) {
        Emit(1, 2, false, nested);
        store.Tables().back().cell_end = static_cast<std::uint32_t>(store.Cells().size());
      }
      store.Tables()[outer].cell_end = static_cast<std::uint32_t>(store.Cells().size());
    }
  }

  // A story of about `length` units.
  void Build(std::uint32_t length) {
    std::uint32_t sections = 1;
    owner.ranges = {{1, 1, 0}};
    if (random.OneIn(4)) Table();  // a table at the very start
    while (store.TextLength() < length) {
      const std::uint32_t what = random.Below(100);
      if (what < 3) {
        Paragraph(random.Between(20000, 80000), random.OneIn(2) ? 3 : 0);  // one long paragraph
      } else if (what < 10) {
        Table();
      } else if (what < 15) {
        store.Anchors().push_back({0, 1, static_cast<std::int32_t>(store.TextLength()),
                                   static_cast<std::int32_t>(store.Anchors().size() + 1), 0});
      } else {
        Paragraph(random.Between(1, 800));
      }
      if (random.OneIn(60) && owner.ranges.back().first <= store.TextLength()) {  // a new section here
        owner.ranges.back().last = store.TextLength();
        owner.ranges.push_back({++sections, store.TextLength() + 1, 0});
      }
    }
    if (random.OneIn(3)) Table();  // a table just before the terminator
    if (owner.ranges.back().first > store.TextLength()) owner.ranges.pop_back();
    owner.ranges.back().last = store.TextLength();
    for (const ANCHOR_ENTRY& a : store.Anchors()) anchors.push_back(a.text_position);
    mark = 0;
    ASSERT_TRUE(store.CloseText());
    store.RemoveEmptyRuns();
    ASSERT_EQ(store.FindFault(), "");
    original = store.Text();
    section_count = static_cast<std::uint32_t>(owner.ranges.size());
  }

  void HandOverAndCheck() {
    std::vector<PARAGRAPH_RECORD> blocks;
    store.HandOver(&blocks);
    ASSERT_GE(blocks.size(), 1u);
    EXPECT_EQ(store.TextLength(), 0u);

    std::uint32_t offset = 0;  // the original position before the block
    std::size_t table = 0;
    std::size_t anchor = 0;
    std::set<std::u16string> entries;
    std::uint32_t section = 1;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      SCOPED_TRACE("block " + std::to_string(k));
      CFHostBlock b;
      b.Attach(blocks[k].block.Data(), blocks[k].block.Size());
      ASSERT_EQ(b.BlockSize(), blocks[k].block.Size());
      ASSERT_EQ(blockcheck::BlockFault(b), "");
      const std::u16string_view text = b.Text();
      const std::uint32_t t = b.TextLength();
      const bool last = k + 1 == blocks.size();

      // The text: the original's, but for a line break turned into the
      // block's last paragraph end or a paragraph end added after it.
      std::uint32_t taken = t;
      const std::u16string_view from = std::u16string_view(original).substr(offset);
      if (text != from.substr(0, t)) {
        ASSERT_FALSE(last);
        ASSERT_EQ(text.back(), kParagraphEnd);
        ASSERT_EQ(text.substr(0, t - 1), from.substr(0, t - 1));
        if (from[t - 1] != kLineBreak) taken = t - 1;  // added
      } else if (last) {
        ASSERT_EQ(from.size(), std::size_t{t} + 1);
      }

      // Every entry belongs to a run of the block.
      std::set<std::uint16_t> run_marks;
      for (std::uint32_t i = 0; i < b.Count(kRunTable); ++i) run_marks.insert(b.Run(i).MarkId());
      for (MARK_ENTRY<const std::uint8_t> e : b.Marks()) {
        EXPECT_TRUE(run_marks.count(e.Id())) << e.Id();
        entries.insert(ReadMarkStrings(e).at(0));
      }

      // Anchors at their places in the block.
      for (const ANCHOR_ENTRY& a : blocks[k].anchors) {
        ASSERT_LT(anchor, anchors.size());
        EXPECT_EQ(a.shape, static_cast<std::int32_t>(anchor + 1));
        EXPECT_EQ(a.text_position, anchors[anchor] - static_cast<std::int32_t>(offset));
        ++anchor;
      }

      // Tables in their order, rebased.
      for (HOST_TABLE<const std::uint8_t> h : b.Level3Tables()) {
        ASSERT_LT(table, tables.size());
        const ORIGINAL_TABLE& o = tables[table++];
        ASSERT_EQ(h.Rows(), o.rows);
        ASSERT_EQ(h.Columns(), o.columns);
        for (std::uint32_t c = 0; c < o.cells.size(); ++c) {
          EXPECT_EQ(h.Cell(c).TextStart() + offset, o.cells[c].first);
          EXPECT_EQ(h.Cell(c).TextEnd() + offset, o.cells[c].second);
          EXPECT_LE(h.Cell(c).CellFormat(), b.Count(kCellFormatTable));
        }
      }

      // Sections cover the block from 1 to its terminator, in order.
      ASSERT_GE(b.SectionBreakCount(), 1u);
      std::uint32_t next = 1;
      for (std::uint32_t i = 0; i < b.SectionBreakCount(); ++i) {
        const HOST_SECTION_BREAK<const std::uint8_t> s = b.SectionBreak(i);
        EXPECT_EQ(s.First(), next);
        EXPECT_GE(s.PageFormat(), section);
        section = s.PageFormat();
        next = s.Last() + 1u;
      }
      EXPECT_EQ(next, t + 2);
      offset += taken;
    }
    EXPECT_EQ(offset + 1, original.size());
    EXPECT_EQ(anchor, anchors.size());
    EXPECT_EQ(table, tables.size());
    EXPECT_EQ(section, section_count);
    EXPECT_EQ(entries, std::set<std::u16string>(names.begin(), names.end()));
  }

  storetest::TestOwner owner;
  CFTextStore store{&owner};
  Random random;
  std::vector<std::uint16_t> cell_formats;
  std::uint32_t mark = 0;
  std::uint32_t next_mark = 100000;
  std::vector<std::u16string> names;
  std::vector<ORIGINAL_TABLE> tables;
  std::vector<std::int32_t> anchors;
  std::u16string original;
  std::uint32_t section_count = 0;
};

TEST(RandomSplit, EveryPieceKeepsTheStoryConsistent) {
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomStory story(seed);
    story.Build(30000 + static_cast<std::uint32_t>(seed * 7919 % 220000));
    story.HandOverAndCheck();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
