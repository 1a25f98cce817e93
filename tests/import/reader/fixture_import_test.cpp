// DOCX files written by two independent tools (pandoc and LibreOffice, from
// the inputs in tests/import/fixtures/inputs; generate.sh remakes them)
// import with their text intact: every paragraph of the input arrives, in
// order, with its characters and control codes; list items arrive numbered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "import_run.h"
#include "support/test_support.h"

namespace {

using Paragraphs = std::vector<std::u16string>;

const std::string kFixtures = std::string(QM_SOURCE_DIR) + "/tests/import/fixtures/";

// The paragraphs of the main story, without trailing blanks (LibreOffice
// ends list items with one), empty ones left out.
Paragraphs ImportedParagraphs(const std::string& path) {
  const docxfx::Bytes package = testsupport::ReadBinaryFile(path);
  EXPECT_FALSE(package.empty()) << path;
  const auto document = importfx::ImportDocument(package);
  Paragraphs paragraphs;
  std::u16string current;
  for (char16_t c : document->Text()) {
    if (c != u'\n') {
      current += c;
      continue;
    }
    while (!current.empty() && current.back() == u' ') current.pop_back();
    if (!current.empty()) paragraphs.push_back(current);
    current.clear();
  }
  EXPECT_TRUE(current.empty()) << path;
  return paragraphs;
}

// Each expected paragraph is found, in order; a tool may add paragraphs of
// its own (a title from the metadata) between them.
void ExpectParagraphsInOrder(const std::string& path, const Paragraphs& expected) {
  const Paragraphs imported = ImportedParagraphs(path);
  std::size_t at = 0;
  for (const std::u16string& paragraph : expected) {
    while (at < imported.size() && imported[at] != paragraph) ++at;
    ASSERT_LT(at, imported.size()) << path << ": paragraph " << testing::PrintToString(paragraph) << " missing";
    ++at;
  }
  EXPECT_LE(imported.size(), expected.size() + 1) << path;  // at most the title besides
}

const Paragraphs kProse = {
    u"A short story",
    u"The quick brown fox jumps over the lazy dog. It did so twice, and then it rested under the old oak tree.",
    u"A second paragraph follows, with emphasis, strong words and code. Non-ASCII text comes through too: "
    u"caf\u00E9, na\u00EFve, \u00C6r\u00F8sk\u00F8bing, Gr\u00FC\u00DFe, "
    u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC, \u0420\u0443\u0441\u0441\u043A\u0438\u0439, "
    u"\u65E5\u672C\u8A9E and an em dash \u2014 like this.",
    u"Lists and quotes",
    u"first item",
    u"second item with a link",
    u"third item",
    u"one",
    u"two",
    u"A quoted line of text.",
    u"Last line of the story.",
};

const Paragraphs kBreaks = {
    u"Line one\vline two after a hard break",
    u"Tabs inside text and trailing words.",
    u"After the rule.",
};

const Paragraphs kLetter = {
    u"Dear reader",
    u"Thank you for your letter of 3 March. We were delighted to hear from you.",
    u"The meeting is set for Tuesday at ten o'clock.\vPlease bring the papers.",
    u"Agenda",
    u"Opening remarks",
    u"Budget for the coming year",
    u"Any other business",
    u"Symbols & signs: 5 < 7, \"quoted\", 100\u00A0%, \u00A9 2024, \u20AC12.",
    u"Yours sincerely,",
    u"The Secretary",
};

TEST(FixtureImport, Pandoc) {
  ExpectParagraphsInOrder(kFixtures + "pandoc/prose.docx", kProse);
  ExpectParagraphsInOrder(kFixtures + "pandoc/breaks.docx", kBreaks);
  ExpectParagraphsInOrder(kFixtures + "pandoc/letter.docx", kLetter);
}

TEST(FixtureImport, LibreOffice) {
  ExpectParagraphsInOrder(kFixtures + "libreoffice/prose.docx", kProse);
  ExpectParagraphsInOrder(kFixtures + "libreoffice/breaks.docx", kBreaks);
  ExpectParagraphsInOrder(kFixtures + "libreoffice/letter.docx", kLetter);
}

// The list kind of each paragraph of the main story that has text, by its
// text (trailing blanks left out).
std::vector<std::pair<std::u16string, int>> ParagraphLists(const std::string& path) {
  const auto document = importfx::ImportDocument(testsupport::ReadBinaryFile(path));
  std::vector<std::pair<std::u16string, int>> lists;
  for (const CFHostBlock& block : document->blocks) {
    for (std::uint32_t i = 0; i < block.Count(kParagraphTable); ++i) {
      const HOST_PARAGRAPH<const std::uint8_t> paragraph = block.Paragraph(i);
      std::u16string text(block.Text().substr(paragraph.Start() - 1u, paragraph.End() - paragraph.Start()));
      while (!text.empty() && text.back() == u' ') text.pop_back();
      if (text.empty()) continue;
      const bool listed = block.HasSection(kSectionParaFormatExtensions);
      lists.emplace_back(text, listed ? block.ListDescriptor(paragraph.ParaFormat() - 1u).Kind() : kListNone);
    }
  }
  return lists;
}

// Each expected paragraph is among those of `path` with its list kind.
void ExpectListKinds(const std::string& path, const std::vector<std::pair<std::u16string, int>>& expected) {
  SCOPED_TRACE(path);
  const auto lists = ParagraphLists(path);
  for (const auto& [text, kind] : expected) {
    const auto found = std::find_if(lists.begin(), lists.end(), [&](const auto& p) { return p.first == text; });
    ASSERT_NE(found, lists.end()) << testing::PrintToString(text);
    EXPECT_EQ(found->second, kind) << testing::PrintToString(text);
  }
}

// List items arrive as list paragraphs of their kind, the paragraphs around
// them as none, from both tools.
void ExpectLists(const std::string& name, const std::vector<std::pair<std::u16string, int>>& expected) {
  for (const char* tool : {"pandoc/", "libreoffice/"}) ExpectListKinds(kFixtures + tool + name, expected);
}

TEST(FixtureImport, ListsKeepTheirNumbering) {
  ExpectLists("letter.docx", {{u"Agenda", kListNone},
                              {u"Opening remarks", kListBullet},
                              {u"Budget for the coming year", kListBullet},
                              {u"Any other business", kListBullet},
                              {u"Yours sincerely,", kListNone}});
  ExpectLists("prose.docx", {{u"Lists and quotes", kListNone},
                             {u"first item", kListBullet},
                             {u"third item", kListBullet},
                             {u"one", kListDecimal},
                             {u"two", kListDecimal},
                             {u"A quoted line of text.", kListNone}});
}

TEST(FixtureImport, NestedListsOfAReport) {
  // A numbered list with a bulleted list inside, and a loose bulleted list;
  // the caption of the table and the text between are no list paragraphs.
  ExpectLists("report.docx", {{u"Gather the numbers", kListDecimal},
                              {u"from the shops", kListBullet},
                              {u"Send the report", kListDecimal},
                              {u"A loose list follows:", kListNone},
                              {u"One item with a paragraph of its own.", kListBullet},
                              {u"The numbers by region.", kListNone}});
  // pandoc's inner numbered list stays numbered (LibreOffice's HTML reader
  // makes it a level of the outer list, with bullets).
  ExpectListKinds(kFixtures + "pandoc/report.docx", {{u"first the summary", kListDecimal}});
}

// LibreOffice's layout fixture: two page formats (the second landscape),
// a numbered list with lettered second level, bullets, and a table whose
// cells span rows and columns.
TEST(FixtureImport, LibreOfficeSectionsListsAndMergedCells) {
  const auto document = importfx::ImportDocument(testsupport::ReadBinaryFile(kFixtures + "libreoffice/layout.docx"));
  ASSERT_EQ(document->pages.size(), 2u);
  EXPECT_LT(document->pages[0].Header().PageWidth(), document->pages[0].Header().PageHeight());
  EXPECT_GT(document->pages[1].Header().PageWidth(), document->pages[1].Header().PageHeight());
  ExpectListKinds(kFixtures + "libreoffice/layout.docx", {{u"First step", kListDecimal},
                                                          {u"a detail", kListLowerLetter},
                                                          {u"Second step", kListDecimal},
                                                          {u"a bullet", kListBullet},
                                                          {u"Spans two rows", kListNone}});
}

// The merged cells of an HTML table, through both tools: the two cells
// under a cell that spans two rows continue it.
TEST(FixtureImport, MergedCellsContinueTheCellAbove) {
  for (const char* tool : {"pandoc/", "libreoffice/"}) {
    const auto document = importfx::ImportDocument(testsupport::ReadBinaryFile(kFixtures + tool + "merges.docx"));
    unsigned continued = 0;
    for (const CFHostBlock& block : document->blocks) {
      for (const auto tables : {block.Tables(), block.Level2Tables(), block.Level3Tables()}) {
        for (const HOST_TABLE<const std::uint8_t> table : tables) {
          for (std::uint32_t i = 0; i < table.CellCount(); ++i) continued += (table.Cell(i).MergeFlags() & 0x2) != 0;
        }
      }
    }
    EXPECT_EQ(continued, 2u) << tool << ": Fruit and Citrus";
  }
}

TEST(FixtureImport, LibreOfficeTabsHyphensChangesBreaksAndFields) {
  // Tabs, a soft and a non-breaking hyphen, an accepted insertion beside a
  // deletion, a bookmark, a line break, a page break and a PAGE field whose
  // result stays.
  ExpectParagraphsInOrder(kFixtures + "libreoffice/features.docx",
                          {
                              u"Name\tValue\tUnit",
                              u"A soft\x1Fhyphen and a non breaking-hyphen.",
                              u"Kept text, inserted words, end.",
                              u"A bookmark and a line\vbreak.\f",
                              u"On a new page: page 2 of the document.",
                          });
}

}  // namespace
