// w:sectPr: page size and orientation, margins, page borders with the
// flags the settings report, page-number restarts, columns, title pages.
#include <gtest/gtest.h>

#include "export_inspector.h"
#include "foundation/vocabulary/markup_names.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::Count;
using testsupport::First;
using testsupport::Select;
using testsupport::XmlNode;

// A page format with borders: the border block follows a column block.
CFPageFormatBuilder Bordered() {
  CFPageFormatBuilder format = PageFormat();
  format.Columns().SetCount(1);
  return format;
}

// The w:sectPr at the end of the body of a one-section document in `format`.
std::unique_ptr<XmlNode> LastSection(CFPageFormatBuilder format, std::uint32_t* flags = nullptr) {
  // No section break is added, so the document is one section in page format 1. After Read,
  // WriteSectPr is called directly on a root element of the test's own, which keeps the rest of
  // the export out of the result.
  TestBlock block;
  block.Add(u"Text");
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat(std::move(format));
  ExportUnderTest e(doc.Build());
  e.Read();
  CFDocumentWriter document(nullptr);
  CFElementWriter* root = document.CreateRoot(EL_body, NS_w);
  // Section numbers start at 1, so 2 is the first one beyond the end.
  EXPECT_TRUE(e->WriteSectPr(root, 1));
  EXPECT_FALSE(e->WriteSectPr(root, 2)) << "there is no section 2";
  root->Finish();
  if (flags) *flags = Inspect::Flags(*e);
  platform::XmlBuffer out;
  document.SaveToStream(out);
  auto tree = testsupport::ParseXmlTree(out.View());
  EXPECT_TRUE(tree);
  // The node is moved out because the tree around it is destroyed on return; at(0) throws if
  // nothing was written.
  std::unique_ptr<XmlNode> section = std::move(tree->children.at(0));
  return section;
}

TEST(SectionProperties, PageSizeMarginsAndOrientation) {
  // The arguments are width, height, left, top, right and bottom, in twentieths of a point: 15840
  // by 12240 is 11 by 8.5 inches.
  CFPageFormatBuilder format = PageFormat(15840, 12240, 1000, 1100, 1200, 1300);
  format.Header().SetSectionFlags(kPageLandscape | kPageContinuous);
  format.Header().SetDistance(kDefaultHeader, 400);
  format.SetStory(kDefaultHeader, fixtures::MinimalBlock(u"Header").Build());
  const auto sect = LastSection(std::move(format));
  // The names are compared as one ordered text because w:sectPr is a sequence in the schema. The
  // header text set above adds no w:headerReference to what WriteSectPr writes here.
  EXPECT_EQ(sect->ChildNames(), "w:type w:pgSz w:pgMar");
  EXPECT_EQ(First(*sect, "w:type")->Attr("w:val"), "continuous");
  const XmlNode* size = First(*sect, "w:pgSz");
  EXPECT_EQ(size->Attr("w:w"), "15840");
  EXPECT_EQ(size->Attr("w:h"), "12240");
  EXPECT_EQ(size->Attr("w:orient"), "landscape");
  const XmlNode* margins = First(*sect, "w:pgMar");
  EXPECT_EQ(margins->Attr("w:left"), "1000");
  EXPECT_EQ(margins->Attr("w:top"), "1100");
  EXPECT_EQ(margins->Attr("w:right"), "1200");
  EXPECT_EQ(margins->Attr("w:bottom"), "1300");
  EXPECT_EQ(margins->Attr("w:header"), "400");
  EXPECT_EQ(margins->Attr("w:footer"), "720");
  EXPECT_EQ(margins->Attr("w:gutter"), "0");  // a required attribute

  const auto portrait = LastSection(PageFormat());
  EXPECT_FALSE(First(*portrait, "w:pgSz")->HasAttr("w:orient"));
}

TEST(SectionProperties, PageBordersAndTheirFlags) {
  CFPageFormatBuilder format = Bordered();
  // Sides are numbered left 0, top 1, right 2, bottom 3. Widths go from twentieths to eighths of a
  // point, times 8/20 and rounded down: 3 gives 1, 30 gives 12, and 700 would give 280 but is
  // capped at 255. Spacings become whole points, divided by 20: 24 gives 1, and 1000 would give 50
  // but is capped at 31.
  PAGE_BORDER_BLOCK borders = format.Borders();
  borders.SetWidth(0, 3), borders.SetWidth(1, 30), borders.SetWidth(2, 700), borders.SetWidth(3, 0);
  borders.SetSpacing(0, 1000), borders.SetSpacing(1, 24);
  // Red is the lowest byte, so 0x0000FF becomes "FF0000" and 0x00FF8000 becomes "0080FF";
  // 0x40000000 becomes "auto".
  borders.SetColour(0, 0x0000FF), borders.SetColour(1, 0x40000000), borders.SetColour(2, 0x00FF8000);
  borders.SetFlags(kPageBorderFromText | kPageBorderAroundFooter | kPageBorderNotFirstPage);
  std::uint32_t flags = 0;
  const auto sect = LastSection(std::move(format), &flags);
  const XmlNode* box = First(*sect, "w:pgBorders");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->Attr("w:display"), "notFirstPage");
  EXPECT_EQ(box->Attr("w:offsetFrom"), "text");
  EXPECT_EQ(box->ChildNames(), "w:top w:left w:right") << "sides of width 0 are left out";
  EXPECT_EQ(First(*box, "w:left")->Attr("w:sz"), "1");
  EXPECT_EQ(First(*box, "w:left")->Attr("w:space"), "31");
  EXPECT_EQ(First(*box, "w:left")->Attr("w:color"), "FF0000");
  EXPECT_EQ(First(*box, "w:top")->Attr("w:sz"), "12");
  EXPECT_EQ(First(*box, "w:top")->Attr("w:space"), "1");
  EXPECT_EQ(First(*box, "w:top")->Attr("w:color"), "auto");
  EXPECT_EQ(First(*box, "w:right")->Attr("w:sz"), "255");
  EXPECT_EQ(First(*box, "w:right")->Attr("w:color"), "0080FF");
  // The mask 0xF0 picks the border flags out of the export's settings. Around-footer is set and
  // around-header is not, so just the header is reported as left out.
  EXPECT_EQ(flags & 0xF0, CFExport::kBordersFromText | CFExport::kBordersNotHeader);

  // Measured from the page edge and without any width: still written.
  CFPageFormatBuilder edge = Bordered();
  edge.Borders().SetFlags(0);
  const auto bare = LastSection(std::move(edge), &flags);
  EXPECT_EQ(First(*bare, "w:pgBorders")->Attr("w:offsetFrom"), "page");
  EXPECT_EQ(First(*bare, "w:pgBorders")->Attr("w:display"), "allPages");
  EXPECT_EQ(flags & 0xF0, CFExport::kBordersFromPage | CFExport::kBordersNotHeader | CFExport::kBordersNotFooter);

  // The same borders without width, now measured from the text, write nothing; the offset flag
  // alone decides between this case and the one before.
  CFPageFormatBuilder none = Bordered();
  none.Borders().SetFlags(kPageBorderFromText);
  EXPECT_EQ(Count(*LastSection(std::move(none)), "w:pgBorders"), 0u);
}

TEST(SectionProperties, Columns) {
  CFPageFormatBuilder equal = PageFormat();
  PAGE_COLUMN_BLOCK columns = equal.Columns();
  columns.SetCount(3), columns.SetSpacing(425), columns.SetSeparator(kColumnSeparatorLine);
  // With this flag the widths stay out: w:cols has no w:col children.
  equal.Header().SetSectionFlags(kPageEqualColumns);
  const auto three = LastSection(std::move(equal));
  const XmlNode* cols = First(*three, "w:cols");
  ASSERT_TRUE(cols);
  EXPECT_EQ(cols->Attr("w:space"), "425");
  EXPECT_EQ(cols->Attr("w:num"), "3");
  EXPECT_EQ(cols->Attr("w:sep"), "1");
  EXPECT_TRUE(cols->children.empty());

  CFPageFormatBuilder many = PageFormat();
  many.Columns().SetCount(50);
  // There are 50 widths but 49 spacings, one for each gap.
  many.SetColumnWidths(std::vector<std::uint32_t>(50, 200));
  many.SetColumnSpacings(std::vector<std::uint32_t>(49, 10));
  const auto fifty = LastSection(std::move(many));
  const XmlNode* limited = First(*fifty, "w:cols");
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->Attr("w:equalWidth"), "0");
  EXPECT_EQ(limited->Attr("w:num"), "45");
  EXPECT_FALSE(limited->HasAttr("w:sep"));
  const std::vector<const XmlNode*> col = Select(*limited, "w:col");
  ASSERT_EQ(col.size(), 45u);
  EXPECT_EQ(col[0]->Attr("w:w"), "200");
  EXPECT_EQ(col[0]->Attr("w:space"), "10");
  // Columns 45 to 50 are merged: 6 times 200 is 1200, and the 5 gaps of 10 between them are not
  // added.
  EXPECT_EQ(col[44]->Attr("w:w"), "1200") << "the last column takes the widths of the columns left";
  EXPECT_EQ(col[44]->Attr("w:space"), "0");

  EXPECT_EQ(Count(*LastSection(PageFormat()), "w:cols"), 0u) << "one column writes nothing";
}

TEST(SectionProperties, TitlePageAndStartPage) {
  TestBlock header;
  header.Add(u"Page ");
  header.AddMark(1, 3, 0, {});  // a page number that restarts at 1
  CFPageFormatBuilder format = PageFormat();
  // A first-page text is enough to make a title page; no flag is set for it.
  format.SetStory(kFirstHeader, header.Build());
  const auto sect = LastSection(std::move(format));
  EXPECT_EQ(sect->ChildNames(), "w:pgSz w:pgMar w:pgNumType w:titlePg");
  EXPECT_EQ(First(*sect, "w:pgNumType")->Attr("w:start"), "1");
}

}  // namespace
}  // namespace exportfx
