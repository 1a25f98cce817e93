// The sections of the main document as the result block carries them: the
// page format of every w:sectPr (page size, orientation, margins, distances,
// break kind, columns and page borders), the document's page values from
// the first section, and the section ranges of the main story's text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/util/le_bytes.h"
#include "import_run.h"

namespace {

using importfx::Import;
using importfx::ImportDocument;

// A document whose only section has `properties`; its page format is
// pages[0] (whose stories and blocks point into the document's bytes).
std::unique_ptr<importfx::ImportedDocument> SectionOf(std::string_view properties) {
  // The w:sectPr comes last in the body, after one empty paragraph, so it describes the section
  // that holds that paragraph.
  auto document = ImportDocument(docxfx::Docx("<w:p/><w:sectPr>" + std::string(properties) + "</w:sectPr>"));
  // An EXPECT, because a fatal ASSERT cannot be used in a function that returns a value. Callers
  // read pages.at(0), which throws if there is no page.
  EXPECT_EQ(document->pages.size(), 1u);
  return document;
}

TEST(Sections, PageSizeOrientationMarginsAndDistances) {
  struct Case {
    std::string properties;
    std::uint32_t width, height;
    std::int16_t left, top, right, bottom;
    // One value each for header and footer: the loop expects the default and the first-page
    // distance to be the same.
    std::int16_t header, footer;
    std::uint32_t flags;
  };
  constexpr std::uint32_t kPortraitPage = kPagePortrait | kPageNewPage | kPageEqualColumns;
  // Margins are dropped in pairs: 8000 + 8000 exceeds the height of 15840, and 7000 + 7000 the
  // width of 12240. A distance is tested alone against half the height, 7920, so 7919 stays and
  // 7920 becomes 0. Signs differ too: a margin of -500 becomes 500, but a distance of -5 becomes
  // 0. The break type nextColumn is reported as continuous and evenPage as a new page.
  const std::vector<Case> cases = {
      // Without properties: the defaults.
      {"", 12240, 15840, 1440, 1440, 1440, 1440, 720, 720, kPortraitPage},
      {"<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
       "<w:pgMar w:left=\"1000\" w:top=\"900\" w:right=\"800\" w:bottom=\"700\" w:header=\"400\" w:footer=\"300\""
       " w:gutter=\"50\"/><w:type w:val=\"continuous\"/>",
       16838, 11906, 1000, 900, 800, 700, 400, 300, kPageLandscape | kPageContinuous | kPageEqualColumns},
      // A size of 0 (or no number) keeps the default; margins lose their sign.
      {"<w:pgSz w:w=\"0\" w:h=\"x\" w:orient=\"sideways\"/><w:pgMar w:left=\"-500\" w:top=\"-600\"/>"
       "<w:type w:val=\"nextColumn\"/>",
       12240, 15840, 500, 600, 1440, 1440, 720, 720, kPagePortrait | kPageContinuous | kPageEqualColumns},
      // Margins that fill the page height or width are dropped in pairs.
      {"<w:pgMar w:top=\"8000\" w:bottom=\"8000\"/>", 12240, 15840, 1440, 0, 1440, 0, 720, 720, kPortraitPage},
      {"<w:pgMar w:left=\"7000\" w:right=\"7000\"/>", 12240, 15840, 0, 1440, 0, 1440, 720, 720, kPortraitPage},
      {"<w:pgMar w:left=\"2147483647\" w:right=\"2147483647\" w:top=\"-99999999999\"/>", 12240, 15840, 0, 0,
       0, 0, 720, 720, kPortraitPage},
      // Distances of half the page height or more become 0.
      {"<w:pgMar w:header=\"8000\" w:footer=\"7919\"/>", 12240, 15840, 1440, 1440, 1440, 1440, 0, 7919,
       kPortraitPage},
      // Negative distances become 0.
      {"<w:pgMar w:header=\"-5\" w:footer=\"7920\"/>", 12240, 15840, 1440, 1440, 1440, 1440, 0, 0, kPortraitPage},
      {"<w:pgMar w:header=\"100\" w:footer=\"-99999999999\"/>", 12240, 15840, 1440, 1440, 1440, 1440, 100, 0,
       kPortraitPage},
      // A page side of 0 or less is unusable and keeps the default; a huge
      // one saturates.
      {"<w:pgSz w:w=\"-10\" w:h=\"-1\"/><w:type w:val=\"evenPage\"/>", 12240, 15840, 1440, 1440, 1440, 1440,
       720, 720, kPortraitPage},
      {"<w:pgSz w:w=\"4294967295\" w:h=\"99999999999\"/>", 2147483647, 2147483647, 1440, 1440, 1440, 1440, 720,
       720, kPortraitPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    // Kept in a local because `page` and `header` below refer to data that the document owns.
    const auto document = SectionOf(c.properties);
    const PAGE_FORMAT& page = document->pages.at(0);
    const PAGE_FORMAT_HEADER<const std::uint8_t> header = page.Header();
    EXPECT_EQ(header.PageWidth(), c.width);
    EXPECT_EQ(header.PageHeight(), c.height);
    EXPECT_EQ(header.LeftMargin(), c.left);
    EXPECT_EQ(header.TopMargin(), c.top);
    EXPECT_EQ(header.RightMargin(), c.right);
    EXPECT_EQ(header.BottomMargin(), c.bottom);
    EXPECT_EQ(header.Distance(kDefaultHeader), c.header);
    EXPECT_EQ(header.Distance(kFirstHeader), c.header);
    EXPECT_EQ(header.Distance(kDefaultFooter), c.footer);
    EXPECT_EQ(header.Distance(kFirstFooter), c.footer);
    // Compared whole and not through a mask, so an unexpected extra flag fails the case as well.
    EXPECT_EQ(header.SectionFlags(), c.flags);
  }
}

TEST(Sections, Columns) {
  struct Case {
    std::string properties;
    std::uint16_t count, separator;
    std::int32_t spacing;
    // Left empty for equal columns, and also for the case with 50 columns, which the loop checks
    // by its last width only.
    std::vector<std::uint32_t> widths, spacings;  // of columns of their own widths
  };
  // Each width equals the column's position, so the last width kept shows which columns were left
  // out.
  std::string many;
  for (int i = 1; i <= 50; ++i) many += "<w:col w:w=\"" + std::to_string(i) + "\" w:space=\"7\"/>";
  // A count above 45 is cut to 45, and one of 0 or less becomes 1. With widths of their own the
  // columns are counted from the usable w:col children and not from w:num: of the five given under
  // w:num 9, two have no width, which leaves 3. The spacing is compared only for several equal
  // columns, so the 0 in the other cases expects nothing.
  const std::vector<Case> cases = {
      {"<w:cols w:num=\"3\" w:space=\"500\" w:sep=\"1\"/>", 3, kColumnSeparatorLine, 500, {}, {}},
      {"<w:cols w:num=\"60\"/>", 45, 0, 720, {}, {}},
      {"<w:cols w:num=\"0\"/>", 1, 0, 0, {}, {}},
      {"<w:cols w:num=\"-4\" w:space=\"10\"/>", 1, 0, 0, {}, {}},
      // Equal widths: the w:col children are not read.
      {"<w:cols w:num=\"2\"><w:col w:w=\"100\"/></w:cols>", 2, 0, 720, {}, {}},
      // Widths of their own: a column without a width is left out.
      {"<w:cols w:num=\"9\" w:equalWidth=\"0\"><w:col w:w=\"3000\" w:space=\"300\"/><w:col w:w=\"0\"/>"
       "<w:col w:space=\"9\"/><w:col w:w=\"2000\" w:space=\"200\"/><w:col w:w=\"1000\"/></w:cols>",
       3, 0, 0, {3000, 2000, 1000}, {300, 200}},
      {"<w:cols w:equalWidth=\"off\"/>", 1, 0, 0, {}, {}},
      {"<w:cols w:equalWidth=\"false\" w:sep=\"true\">" + many + "</w:cols>", 45, kColumnSeparatorLine, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    const auto document = SectionOf(c.properties);
    const PAGE_FORMAT& page = document->pages.at(0);
    EXPECT_EQ(page.Columns().Count(), c.count);
    EXPECT_EQ(page.Columns().Separator(), c.separator);
    // Taken from the result and not from the case, so that the next check can require exactly one
    // of the two flags: equal columns or a list of widths.
    const bool own_widths = page.Header().ContentFlags() & kPageColumnWidths;
    EXPECT_EQ((page.Header().SectionFlags() & kPageEqualColumns) != 0, !own_widths);
    if (!own_widths) {
      if (c.count > 1) {
        EXPECT_EQ(page.Columns().Spacing(), c.spacing);
      }
      // Fails a case that lists widths but was imported with equal columns; without this it would
      // pass unnoticed.
      EXPECT_TRUE(c.widths.empty());
      continue;
    }
    // The lists are raw bytes, four for each little-endian value. There is one gap fewer than
    // there are columns, so three columns take 12 bytes of widths and 8 of spacings. These are
    // ASSERTs because the reads below rely on the sizes.
    ASSERT_EQ(page.column_widths.size(), 4u * c.count);
    ASSERT_EQ(page.column_spacings.size(), 4u * (c.count - 1));
    if (c.widths.empty()) {
      // The first 45 of the 50 columns.
      EXPECT_EQ(le::U32(page.column_widths.data(), 4 * 44), 45u);
      continue;
    }
    for (std::size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_EQ(le::U32(page.column_widths.data(), 4 * i), c.widths[i]) << i;
      // The last column has no gap after it, so `spacings` is one shorter than `widths`.
      if (i + 1 < c.widths.size()) {
        EXPECT_EQ(le::U32(page.column_spacings.data(), 4 * i), c.spacings[i]) << i;
      }
    }
  }
}

TEST(Sections, PageBorders) {
  // A section without borders is the baseline: a side that the bordered section leaves out must
  // have the same width as here.
  const auto plain_document = SectionOf("");
  const PAGE_FORMAT& plain = plain_document->pages.at(0);
  const auto bordered_document = SectionOf(
      "<w:pgBorders w:display=\"firstPage\" w:offsetFrom=\"page\" w:zOrder=\"back\">"
      "<w:top w:val=\"single\" w:sz=\"8\" w:space=\"24\" w:color=\"FF0000\"/>"
      "<w:right w:val=\"double\" w:sz=\"4\" w:space=\"2\" w:color=\"auto\"/></w:pgBorders>");
  const PAGE_FORMAT& bordered = bordered_document->pages.at(0);
  const PAGE_BORDER_BLOCK<const std::uint8_t> none = plain.Borders();
  const PAGE_BORDER_BLOCK<const std::uint8_t> some = bordered.Borders();
  // The border block is present even when the section has no w:pgBorders.
  ASSERT_TRUE(none);
  ASSERT_TRUE(some);
  // Sides left, top, right, bottom: only top and right are given.
  EXPECT_EQ(some.Width(0), none.Width(0));
  EXPECT_EQ(some.Width(3), none.Width(3));
  // The automatic colour. A missing side and the right side, which says "auto", both give it.
  EXPECT_EQ(some.Colour(0), 0x40000000u);
  // The border widths are only required to be non-zero; their exact values are not tested here.
  EXPECT_NE(some.Width(1), 0);
  // w:space is in points and the stored value in twentieths of a point, so 24 becomes 480.
  EXPECT_EQ(some.Spacing(1), 24 * 20);
  // Red ends up in the lowest byte, so FF0000 in the document reads as 0x0000FF here.
  EXPECT_EQ(some.Colour(1), 0x0000FFu);
  EXPECT_NE(some.Width(2), 0);
  EXPECT_EQ(some.Spacing(2), 2 * 20);
  EXPECT_EQ(some.Colour(2), 0x40000000u);
  // Offsets from the page set no flag, while leaving w:offsetFrom out, as in the next check, sets
  // the from-text flag. The header and footer flags are expected in both, and w:zOrder adds none.
  EXPECT_EQ(some.Flags(), kPageBorderFirstPage | kPageBorderAroundHeader | kPageBorderAroundFooter);
  // The temporary document lives until the end of the full expression, so the flags can still be
  // read within it.
  EXPECT_EQ(SectionOf("<w:pgBorders w:display=\"notFirstPage\"/>")->pages.at(0).Borders().Flags(),
            kPageBorderNotFirstPage | kPageBorderFromText | kPageBorderAroundHeader | kPageBorderAroundFooter);
}

TEST(Sections, EverySectPrIsASectionOfTheMainStory) {
  // Three sections: two ended by paragraphs, the last by the body's w:sectPr.
  const std::string body =
      "<w:p><w:r><w:t>ab</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"11000\" w:h=\"15000\"/><w:pgMar w:left=\"1000\"/></w:sectPr></w:pPr>"
      "<w:r><w:t>cd</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:sectPr><w:type w:val=\"continuous\"/><w:cols w:num=\"2\"/></w:sectPr></w:pPr></w:p>"
      "<w:p><w:r><w:t>ef</w:t></w:r></w:p>"
      "<w:sectPr><w:pgSz w:orient=\"landscape\" w:w=\"15840\" w:h=\"12240\"/></w:sectPr>";
  const auto document = ImportDocument(docxfx::Docx(body));
  ASSERT_EQ(document->pages.size(), 3u);
  EXPECT_EQ(document->pages[0].Header().PageWidth(), 11000u);
  EXPECT_EQ(document->pages[0].Header().LeftMargin(), 1000);
  // The mask singles out the break kind, since the word also holds orientation and column flags.
  EXPECT_EQ(document->pages[1].Header().SectionFlags() & kPageContinuous, kPageContinuous);
  EXPECT_EQ(document->pages[1].Columns().Count(), 2);
  EXPECT_EQ(document->pages[2].Header().SectionFlags() & kPageLandscape, kPageLandscape);
  // The document's page values are the first section's.
  EXPECT_EQ(document->info.header.PageWidth(), 11000u);
  EXPECT_EQ(document->info.header.PageHeight(), 15000u);
  EXPECT_EQ(document->info.header.LeftMargin(), 1000);
  // The first section gives only a left margin, so the right one is the default.
  EXPECT_EQ(document->info.header.RightMargin(), 1440);

  ASSERT_EQ(document->blocks.size(), 1u);
  const CFHostBlock& block = document->blocks[0];
  EXPECT_EQ(block.Text(), u"ab\ncd\n\nef\n");
  ASSERT_EQ(block.SectionBreakCount(), 3u);
  // Page format number, first and last position, all counted from 1. "ab" and "cd" with their line
  // ends take positions 1 to 6, and the empty paragraph takes 7. The last section starts at 8 and
  // ends at 11, one beyond the ten characters of the text.
  const std::uint16_t ranges[3][3] = {{1, 1, 6}, {2, 7, 7}, {3, 8, 11}};
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(block.SectionBreak(i).PageFormat(), ranges[i][0]) << i;
    EXPECT_EQ(block.SectionBreak(i).First(), ranges[i][1]) << i;
    EXPECT_EQ(block.SectionBreak(i).Last(), ranges[i][2]) << i;
  }
}

TEST(Sections, AHostCannotHoldMoreThan65535Sections) {
  // Every w:sectPr directly in the body counts as a section, so repeating the bare element is the
  // cheapest way to reach the limit.
  std::string body = "<w:p/>";
  for (int i = 0; i < 0xFFFF; ++i) body += "<w:sectPr/>";
  // Built before the body grows by one more w:sectPr: this package has exactly 65535 sections, the
  // next one 65536.
  const docxfx::Bytes at_most = docxfx::Docx(body);
  body += "<w:sectPr/>";
  // One section too many makes the whole import fail with code 9; the surplus is not silently
  // dropped.
  EXPECT_EQ(Import(docxfx::Docx(body)).code, 9);
  const auto document = ImportDocument(at_most);
  EXPECT_EQ(document->pages.size(), 0xFFFFu);
}

}  // namespace

namespace {

TEST(Sections, PageBorderSidesTakeTheirThemeColours) {
  // Both sides have the same w:color, so a difference in the result can only come from the theme
  // colour each one names.
  const std::string body =
      "<w:p/><w:sectPr><w:pgBorders>"
      "<w:bottom w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\" w:themeColor=\"accent1\"/>"
      "<w:left w:val=\"single\" w:sz=\"4\" w:color=\"FF0000\" w:themeColor=\"accent2\"/>"
      "</w:pgBorders></w:sectPr>";
  // The relationship is what ties the theme part to the main document. The colour scheme defines
  // accent1 only, which leaves accent2 unresolved.
  const auto document = ImportDocument(docxfx::ZipOf(docxfx::MinimalParts(
      docxfx::DocumentXml(body),
      {{"word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"t\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
        "Target=\"theme/theme1.xml\"/></Relationships>"},
       {"word/theme/theme1.xml",
        "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
        "<a:clrScheme name=\"c\"><a:accent1><a:srgbClr val=\"112233\"/></a:accent1></a:clrScheme>"
        "</a:themeElements></a:theme>"}})));
  const PAGE_BORDER_BLOCK<const std::uint8_t> borders = document->pages.at(0).Borders();
  ASSERT_TRUE(borders);
  // The theme's 112233 is stored with red in the lowest byte, as 0x332211, and takes precedence
  // over the side's own w:color.
  EXPECT_EQ(borders.Colour(3), 0x332211u);  // bottom: the theme's colour
  EXPECT_EQ(borders.Colour(0), 0x0000FFu);  // left: a colour the theme does not define keeps w:color
}

}  // namespace
