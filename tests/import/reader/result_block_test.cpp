// The result block, field by field, and the values written back to the
// host's parameter record.
#include <gtest/gtest.h>

#include "foundation/entry/host_params.h"
#include "import_run.h"
#include "platform/global_memory.h"

namespace {

using importfx::Import;
using importfx::ImportCall;

using importfx::Hello;

TEST(ResultBlock, HeaderDocumentInformationAndTheDefaultSection) {
  const auto result = Import(Hello());
  // The test stops here on failure because the reads below go through a bare pointer that carries
  // no length.
  ASSERT_EQ(result.code, 0);
  const auto document = importfx::ReadResult(result.block);
  // Exactly sized: the page formats end the block.
  EXPECT_EQ(document->end, result.block.size());
  // Raw offsets check the layout without relying on the parser. Fields of 2, 2, 4, 2 and 4 bytes
  // end at 14, which is also the value expected at offset 4.
  const std::uint8_t* bytes = result.block.data();
  EXPECT_EQ(le::U16(bytes, 0), 1800);
  EXPECT_EQ(le::U16(bytes, 2), 1);
  EXPECT_EQ(le::U32(bytes, 4), 14u);
  EXPECT_EQ(le::U16(bytes, 8), 0);
  EXPECT_EQ(le::U32(bytes, 10), 0u);
  // The first block starts at 14, so adding its size gives the offset just behind it. This holds
  // only while the document yields a single block.
  const std::size_t after_blocks = 14 + document->blocks[0].BlockSize();
  EXPECT_EQ(le::U32(bytes, after_blocks), 0u);
  EXPECT_EQ(le::U32(bytes, after_blocks + 4), 48u);  // only the header

  // In twips, 12240 by 15840 is 8.5 by 11 inches and 1440 is one inch.
  const HOST_DOC_INFO<const std::uint8_t> info = document->info.header;
  EXPECT_EQ(info.HeaderSize(), 48);
  EXPECT_EQ(info.PageWidth(), 12240u);
  EXPECT_EQ(info.PageHeight(), 15840u);
  EXPECT_EQ(info.LeftMargin(), 1440);
  EXPECT_EQ(info.TopMargin(), 1440);
  EXPECT_EQ(info.RightMargin(), 1440);
  EXPECT_EQ(info.BottomMargin(), 1440);
  EXPECT_EQ(info.Background(), 0x80000000u);
  EXPECT_EQ(info.TitleBytes(), 0);
  EXPECT_EQ(info.StyleCount(), 0);

  ASSERT_EQ(document->pages.size(), 1u);
  const PAGE_FORMAT& page = document->pages[0];
  const PAGE_FORMAT_HEADER<const std::uint8_t> header = page.Header();
  // Size() covers the whole record: 50 for the fixed header, 28 for the columns and 44 for the
  // borders, 122 in all.
  EXPECT_EQ(header.Size(), 50u + 28 + 44);
  EXPECT_EQ(header.HeaderSize(), 50u);
  EXPECT_EQ(header.ContentFlags(), kPageBorders);
  for (unsigned story = 0; story < kPageStoryCount; ++story) {
    EXPECT_EQ(header.Distance(static_cast<PageStory>(story)), 720);
    EXPECT_EQ(header.Link(static_cast<PageStory>(story)), 0);
  }
  EXPECT_EQ(header.PageWidth(), 12240u);
  EXPECT_EQ(header.PageHeight(), 15840u);
  EXPECT_EQ(header.LeftMargin(), 1440);
  EXPECT_EQ(header.BottomMargin(), 1440);
  EXPECT_EQ(header.SectionFlags(), kPagePortrait | kPageNewPage | kPageEqualColumns);
  EXPECT_EQ(page.Columns().Count(), 1);
  EXPECT_EQ(page.Columns().Separator(), 0);
  const PAGE_BORDER_BLOCK<const std::uint8_t> borders = page.Borders();
  ASSERT_TRUE(borders);
  EXPECT_EQ(borders.BlockSize(), 44);
  // The border block is present even though no side is drawn, so each side has width 0 and a
  // colour value outside the 24-bit RGB range.
  for (unsigned side = 0; side < 4; ++side) {
    EXPECT_EQ(borders.Width(side), 0);
    EXPECT_EQ(borders.Colour(side), 0x40000000u);
  }
  EXPECT_EQ(borders.Flags(), kPageBorderFromText | kPageBorderAroundHeader | kPageBorderAroundFooter);
}

// The size grows by whole blocks: 50, then 50 + 28 = 78, then 78 + 44 = 122. The 1599 and 1600
// cases sit on either side of the second step.
TEST(ResultBlock, SectionDataByHostVersion) {
  // The column block comes from 1500, the page-border block with feature 0x400 (1600).
  const std::pair<std::uint16_t, std::uint32_t> cases[] = {{1400, 50}, {1599, 78}, {1600, 122}, {1800, 122}};
  for (const auto& [version, size] : cases) {
    ImportCall call;
    // Both version fields get the same value, so a case does not depend on which of them the
    // import consults.
    call.slot_version = version;
    call.params_version = version;
    const auto result = Import(Hello(), call);
    ASSERT_EQ(result.code, 0) << version;
    const auto document = importfx::ReadResult(result.block);
    EXPECT_EQ(document->end, result.block.size()) << version;
    ASSERT_EQ(document->pages.size(), 1u);
    EXPECT_EQ(document->pages[0].Header().Size(), size) << version;
    // The section flags as written (a reader fills in equal columns where
    // the record has no column block).
    const std::uint32_t equal = version >= 1500 ? kPageEqualColumns : 0;
    // The page format is last in the block, so the end minus its size is its start, and the flags
    // lie 38 bytes in. For 1400 that is 12 bytes before the end.
    EXPECT_EQ(le::U32(result.block.data(), result.block.size() - size + 38), kPagePortrait | kPageNewPage | equal)
        << version;
  }
}

TEST(ResultBlock, WriteBackToTheParameterRecord) {
  ImportCall call;
  // This takes the last sample by position, so a package appended after it would change what the
  // test imports.
  auto result = Import(docxfx::SamplePackages().back().second, call);  // a page background FF8000
  ASSERT_EQ(result.code, 0);
  const FilterParams params(result.params.data());
  EXPECT_EQ(params.PageWidth(), 12240u);
  EXPECT_EQ(params.PageHeight(), 15840u);
  EXPECT_EQ(params.LeftMargin(), 1440);
  EXPECT_EQ(params.TopMargin(), 1440);
  EXPECT_EQ(params.RightMargin(), 1440);
  EXPECT_EQ(params.BottomMargin(), 1440);
  // The red byte is lowest: FF8000 has red FF, green 80 and blue 00, giving 0x000080FF.
  EXPECT_EQ(params.Background(), 0x000080FFu);
  EXPECT_EQ(le::U32(result.params.data(), FilterParams::kCleared), 0u);
  EXPECT_EQ(importfx::ReadResult(result.block)->info.header.Background(), 0x000080FFu);
}

TEST(ResultBlock, BackgroundWithoutAPlainColour) {
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  // In the last case 123456 becomes 0x00563412 by byte order alone; a shade without a theme colour
  // leaves it unchanged. A drawing inside the element makes even a plain colour automatic.
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"<w:background w:color=\"auto\"/>", 0x80000000u},
      {"<w:background w:themeColor=\"accent1\"/>", 0x80000000u},  // no theme: automatic
      {"<w:background w:color=\"123456\"><w:drawing/></w:background>", 0x80000000u},
      {"<w:background w:color=\"123456\" w:themeShade=\"8\"/>", 0x00563412u},
  };
  for (const auto& [background, colour] : cases) {
    // The background element sits beside the body, not in it, so the whole root element is spelled
    // out here.
    const auto package =
        docxfx::ZipOf(docxfx::MinimalParts("<w:document " + ns + ">" + background + "<w:body/></w:document>"));
    auto result = Import(package);
    ASSERT_EQ(result.code, 0) << background;
    EXPECT_EQ(FilterParams(result.params.data()).Background(), colour) << background;
  }
}

TEST(ResultBlock, TitleExchange) {
  // The document gives no title: with option 0x80 the field becomes null and
  // a handle that was there is freed; an invalid handle is not freed.
  HGLOBAL old = platform::GlobalAlloc(GMEM_MOVEABLE, 4);
  ImportCall call;
  call.options = FilterParams::kOptionTitle;
  call.title = old;
  auto result = Import(Hello(), call);
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(result.title, nullptr);
  // The import has freed the handle, so the test must not. Check this before allocating again,
  // since a new allocation could reuse the same handle value.
  EXPECT_EQ(platform::GlobalFlags(old), GMEM_INVALID_HANDLE);

  HGLOBAL invalid = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x12345));
  call.title = invalid;
  result = Import(Hello(), call);
  ASSERT_EQ(result.code, 0);
  EXPECT_EQ(result.title, nullptr);

  // Without the option the field is left alone.
  HGLOBAL kept = platform::GlobalAlloc(GMEM_MOVEABLE, 4);
  call.options = 0;
  call.title = kept;
  result = Import(Hello(), call);
  EXPECT_EQ(result.title, kept);
  // GlobalFree returns null on success, so this both releases the handle and shows that the import
  // had not freed it.
  EXPECT_EQ(platform::GlobalFree(kept), nullptr);
}

TEST(ResultBlock, NoWriteBackWithoutARecord) {
  ImportCall call;
  call.with_params = false;
  auto result = Import(Hello(), call);
  ASSERT_EQ(result.code, 0);
  // The same document gives a page width of 12240 in the result block, so a write-back would show
  // up here as a nonzero value.
  EXPECT_EQ(FilterParams(result.params.data()).PageWidth(), 0u);
}

}  // namespace
