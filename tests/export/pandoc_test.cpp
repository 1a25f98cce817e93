// An exported package opens in an independent reader with its text intact.
#include <gtest/gtest.h>

#include <sstream>

#include "support/export_fixtures.h"
#include "support/host_block_fixtures.h"
#include "support/test_support.h"

namespace exportfx {
namespace {

// Needs both exit status 0 and exactly "yes" on standard output. The path that command -v prints
// is thrown away, so a found pandoc yields the echo alone.
bool HavePandoc() {
  std::string out;
  return testsupport::RunCommand("command -v pandoc >/dev/null 2>&1 && echo yes", &out) == 0 && out == "yes\n";
}

// The non-empty lines of `text`, each without trailing blanks.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  // getline drops the '\n' but leaves a '\r' before it, which the trimming below removes along
  // with trailing spaces. Leading blanks stay and would show up in a comparison.
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(Pandoc, ReadsTheTextOfAMultiSectionDocument) {
  // The test skips instead of failing, so a machine without pandoc can still run the suite.
  if (!HavePandoc()) GTEST_SKIP() << "pandoc is not installed: the package is not checked by an independent reader";
  TestDocument doc;
  TestBlock first;
  FONT_ENTRY bold = fixtures::Font("Arial", -200);
  bold.Format().SetWeight(kWeightBold);
  const std::uint16_t strong = first.AddFont(bold);
  first.Add(u"The first section begins here.");
  first.AddRuns({TestRun{u"It has "}, TestRun{u"bold", strong}, TestRun{u" words and \u00E9t\u00E9 \u20AC5."}});
  first.Add(u"");
  first.Add(u"Second section, first paragraph.");
  // Each pair is a paragraph index counted from 0 and a page format counted from 1: the empty
  // paragraph is index 2, so {3, 2} starts format 2 at "Second section".
  first.AddSections({{0, 1}, {3, 2}});
  first.SetContinued(true);
  TestBlock second;
  second.Add(u"Still the second section, in the next block.");
  second.Add(u"Third section: the last one.");
  // The first record repeats format 2 because the section goes on from the block before; format 1
  // then begins the third section at paragraph 1.
  second.AddSections({{0, 2}, {1, 1}});
  doc.AddBlock(first);
  doc.AddBlock(second);
  doc.AddPageFormat(PageFormat(12240, 15840));
  doc.AddPageFormat(PageFormat(15840, 12240));

  const ExportResult result = Export(doc.Build());
  ASSERT_EQ(result.code, 0);
  testsupport::TempFile file("exported.docx");
  testsupport::WriteBinaryFile(file.Path(), result.package);
  std::string text;
  // --wrap=none keeps a paragraph on one line however long it is, which lets Lines give one entry
  // per paragraph.
  ASSERT_EQ(testsupport::RunCommand("pandoc -f docx -t plain --wrap=none '" + file.Path() + "'", &text), 0) << text;
  // The empty paragraph has no entry, since Lines drops blank lines. The euro sign's literal is
  // split before "5." because a hex escape would otherwise take the 5 as one more digit.
  EXPECT_EQ(Lines(text), (std::vector<std::string>{
                             "The first section begins here.",
                             "It has bold words and \xC3\xA9t\xC3\xA9 \xE2\x82\xAC" "5.",
                             "Second section, first paragraph.",
                             "Still the second section, in the next block.",
                             "Third section: the last one.",
                         }))
      << text;
}

}  // namespace
}  // namespace exportfx
