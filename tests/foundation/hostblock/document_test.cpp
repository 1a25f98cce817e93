// Page-format records and the framing of a whole host document block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/hostblock/document_layout.h"
#include "foundation/hostblock/empty_text_block.h"
#include "foundation/hostblock/style_record.h"
#include "support/host_block_fixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::CodeOf;

// The formats returned point into `bytes`, which must outlive them. `stopped` receives the
// reader's offset on failure as well, before the error is passed on.
std::vector<PAGE_FORMAT> Parse(const Bytes& bytes, std::uint32_t count, std::size_t* stopped = nullptr) {
  CFByteReader in(bytes.data(), bytes.size());
  std::vector<PAGE_FORMAT> formats;
  try {
    ParsePageFormatRecords(in, count, &formats);
  } catch (const CFError&) {
    if (stopped) *stopped = in.Offset();
    throw;
  }
  if (stopped) *stopped = in.Offset();
  return formats;
}

Bytes Record(const CFPageFormatBuilder& b) {
  Bytes bytes(static_cast<std::size_t>(b.Size()));
  CFByteWriter out(bytes.data(), bytes.size());
  b.Write(out);
  out.Finish();
  return bytes;
}

TEST(PageFormat, A50ByteRecordHasOneEqualColumnAndNoBorders) {
  CFPageFormatBuilder b;
  b.Header().SetPageWidth(11906);
  b.Header().SetLeftMargin(1134);
  // The header alone fills the 50 bytes, so the reader clears the borders flag and supplies the
  // default single column.
  b.Header().SetContentFlags(kPageBorders);  // flagged, but no room for the block
  const Bytes bytes = Record(b);
  ASSERT_EQ(bytes.size(), 50u);
  const std::vector<PAGE_FORMAT> formats = Parse(bytes, 1);
  ASSERT_EQ(formats.size(), 1u);
  const PAGE_FORMAT& f = formats[0];
  EXPECT_EQ(f.Columns().Count(), 1);
  EXPECT_TRUE(f.Header().SectionFlags() & kPageEqualColumns);
  EXPECT_FALSE(f.Header().ContentFlags() & kPageBorders);
  EXPECT_FALSE(f.Borders());
  EXPECT_EQ(f.Header().PageWidth(), 11906u);
  EXPECT_EQ(f.Header().LeftMargin(), 1134);
  // -1 is the default for a distance that was not set.
  EXPECT_EQ(f.Header().Distance(kDefaultFooter), -1);
  for (const auto& story : f.stories) EXPECT_TRUE(story.empty());
}

TEST(PageFormat, AShortHeaderSizeKeepsTheDefaultsForTheRest) {
  CFPageFormatBuilder b;
  b.Header().SetPageWidth(1000);
  b.Header().SetBottomMargin(500);  // at 36: beyond a 36-byte header
  Bytes bytes = Record(b);
  // Offset 4 holds the header size. Shrinking it to 36 leaves the record itself 50 bytes long, but
  // the stored bottom margin of 500 is no longer read and the default of -1 shows instead.
  le::PutU32(bytes.data(), 4, 36);
  const PAGE_FORMAT f = Parse(bytes, 1)[0];
  EXPECT_EQ(f.Header().HeaderSize(), 36u);
  EXPECT_EQ(f.Header().PageWidth(), 1000u);
  EXPECT_EQ(f.Header().BottomMargin(), -1);
  EXPECT_EQ(f.Header().Link(kFirstFooter), 0);
  // The stories start at the header size: a story placed there is found.
  Bytes with_story(bytes.begin(), bytes.begin() + 36);
  // The new record is 36 + 246 = 282 bytes long, so its size word at 0 and the story flag at 8
  // must be set to match.
  with_story.insert(with_story.end(), kEmptyTextBlock.begin(), kEmptyTextBlock.end());
  le::PutU32(with_story.data(), 0, static_cast<std::uint32_t>(with_story.size()));
  le::PutU16(with_story.data(), 8, kPageStoryPresent[kDefaultHeader]);
  const PAGE_FORMAT g = Parse(with_story, 1)[0];
  EXPECT_EQ(g.stories[kDefaultHeader].size(), 246u);
  // The story is a view into the input and not a copy.
  EXPECT_EQ(g.stories[kDefaultHeader].data(), with_story.data() + 36);
}

TEST(PageFormat, StoriesObjectsColumnsAndBordersAreFound) {
  const Bytes document = fixtures::FullDocument();
  CFByteReader in(document.data(), document.size());
  HOST_DOCUMENT_LAYOUT layout;
  ReadHostDocument(in, &layout);
  // Both page formats are the last part of the document, so nothing may be left over.
  EXPECT_EQ(in.Remaining(), 0u);
  ASSERT_EQ(layout.page_formats.size(), 2u);
  const PAGE_FORMAT& f = layout.page_formats[0];
  EXPECT_FALSE(f.stories[kDefaultHeader].empty());
  EXPECT_TRUE(f.stories[kFirstHeader].empty());
  EXPECT_TRUE(std::equal(f.stories[kFirstFooter].begin(), f.stories[kFirstFooter].end(), kEmptyTextBlock.begin(),
                         kEmptyTextBlock.end()));
  EXPECT_EQ(f.objects[kDefaultHeader].count, 1u);
  EXPECT_EQ(f.objects[kDefaultHeader].records.size(), 40u);
  EXPECT_EQ(f.Columns().Count(), 2);
  EXPECT_EQ(f.Columns().Spacing(), 720);
  // Two columns have two 4-byte widths but only one 4-byte spacing between them.
  ASSERT_EQ(f.column_widths.size(), 8u);
  EXPECT_EQ(le::U32(f.column_widths.data(), 4), 4000u);
  ASSERT_EQ(f.column_spacings.size(), 4u);
  EXPECT_EQ(f.Borders().BlockSize(), 44);
  EXPECT_EQ(f.Borders().Spacing(3), 24);
  EXPECT_EQ(f.Borders().Flags(), kPageBorderAroundHeader | kPageBorderAroundFooter);
  EXPECT_EQ(f.Header().Distance(kDefaultHeader), 720);
  EXPECT_EQ(layout.page_formats[1].Header().Link(kDefaultHeader), 1);
}

TEST(PageFormat, RecordsShorterThanTheirContentsGiveNine) {
  CFPageFormatBuilder b;
  b.SetStory(kDefaultHeader, kEmptyTextBlock);
  b.Columns().SetCount(3);
  b.SetColumnWidths({1, 2, 3});
  b.SetColumnSpacings({4, 5});
  const Bytes good = Record(b);
  // Three columns have two spacings of 4 bytes each. This also shows that the record reads without
  // error before it is altered.
  EXPECT_EQ(Parse(good, 1)[0].column_spacings.size(), 8u);
  auto code = [&](std::size_t at, std::uint32_t value) {
    Bytes bytes = good;
    // Offset 0 is the record size and offset 4 the header size; both are 32 bits wide.
    le::PutU32(bytes.data(), at, value);
    return CodeOf([&] { Parse(bytes, 1); });
  };
  EXPECT_EQ(code(0, static_cast<std::uint32_t>(good.size() - 4)), 9);  // spacings cut off
  EXPECT_EQ(code(0, static_cast<std::uint32_t>(good.size() + 1)), 9);  // past the end
  EXPECT_EQ(code(0, 7), 9);                                            // not even its size words
  // A header size of 60 shifts the expected story start by 10 bytes. Which code results depends on
  // the bytes found there, so only failure is required.
  EXPECT_NE(code(4, 60), 0);                                           // the story is not where it says
  EXPECT_EQ(code(4, static_cast<std::uint32_t>(good.size() + 1)), 9);  // header larger than the record
  // A column count beyond the widths.
  Bytes bytes = good;
  // The 50-byte header and the 246-byte story put the column count at 296. Nine columns would need
  // 36 bytes of widths, where 12 are stored.
  le::PutU16(bytes.data(), 50 + 246, 9);
  EXPECT_EQ(CodeOf([&] { Parse(bytes, 1); }), 9);
  // A second record that is not there.
  std::size_t stopped = 0;
  EXPECT_EQ(CodeOf([&] { Parse(good, 2, &stopped); }), 9);
  // The first record was read in full, so the reader stops exactly at its end.
  EXPECT_EQ(stopped, good.size());
}

TEST(Document, ReadsEveryPartOfTheFullDocument) {
  const Bytes document = fixtures::FullDocument();
  CFByteReader in(document.data(), document.size());
  HOST_DOCUMENT_LAYOUT layout;
  ReadHostDocument(in, &layout);
  EXPECT_EQ(layout.header.Version(), 1800);
  ASSERT_EQ(layout.text_blocks.size(), 2u);
  // The first text block follows the 14-byte document header and is a view into the input, so
  // `document` must outlive `layout`.
  EXPECT_EQ(layout.text_blocks[0].data(), document.data() + 14);
  ASSERT_EQ(layout.objects.size(), 1u);
  EXPECT_EQ(layout.objects[0].size(), 40u);
  EXPECT_TRUE(layout.doc_info.usable);
  EXPECT_EQ(layout.doc_info.title, u"A title");
  EXPECT_EQ(layout.doc_info.path, u"C:\\doc.docx");
  EXPECT_EQ(layout.doc_info.style_names, (std::vector<std::u16string>{u"Normal", u"Strong"}));
  EXPECT_EQ(layout.doc_info.strings, (std::vector<std::u16string>{u"first", u"second"}));
}

TEST(Document, ATextFrameBlockCarriesTheMainDocumentsLists) {
  const Bytes block = fixtures::MinimalBlock(u"frame text").Build();
  CFHostDocumentBuilder bare(1800);
  bare.AddTextBlock(block);
  // No styles and no strings: the blocks + 72.
  EXPECT_EQ(bare.Size(), block.size() + 72);

  HOST_DOC_INFO_RECORD main;
  CFByteBuffer styles;
  AppendStyleRecord(styles, u"Normal");
  SetDocInfoStyles(main, 1, styles);
  SetDocInfoStrings(main, {u"s1", u"s22"});
  CFHostDocumentBuilder frame(1800);
  frame.AddTextBlock(block);
  // Header() gives a view, so these setters write straight into the frame's own record.
  HOST_DOC_INFO<std::uint8_t> header = frame.DocInfo().Header();
  header.SetLeftMargin(144), header.SetBackground(0x00FF00), header.SetFrameStrokeWeight(20);
  ShareDocInfoLists(frame.DocInfo(), main);
  // Sharing brings in one 288-byte style and the strings, 6 bytes for "s1" and 8 for "s22", while
  // the frame's own header fields stay, as the stroke weight below shows.
  EXPECT_EQ(frame.DocInfo().total_size, 48u + 288u + 14u);
  const Bytes bytes = frame.Build();
  EXPECT_EQ(bytes.size(), block.size() + 288 + 14 + 72);
  CFByteReader in(bytes.data(), bytes.size());
  HOST_DOCUMENT_LAYOUT layout;
  ReadHostDocument(in, &layout);
  EXPECT_EQ(layout.doc_info.style_names, std::vector<std::u16string>{u"Normal"});
  EXPECT_EQ(layout.doc_info.strings, (std::vector<std::u16string>{u"s1", u"s22"}));
  EXPECT_EQ(layout.doc_info.header.FrameStrokeWeight(), 20);
  EXPECT_EQ(layout.page_format_count, 0);
}

TEST(Document, HeaderChecks) {
  // Takes the bytes by value, because the reader and layout point into them during the call.
  auto code = [](Bytes bytes) {
    CFByteReader in(bytes.data(), bytes.size());
    HOST_DOCUMENT_LAYOUT layout;
    return CodeOf([&] { ReadHostDocument(in, &layout); });
  };
  const Bytes good = fixtures::FullDocument();
  // A header with nothing behind it gives 1, not the 9 that later truncations give.
  EXPECT_EQ(code(Bytes(good.begin(), good.begin() + 14)), 1);
  // Both ends of the range, 1400 and 1800, are accepted; one step outside either gives 10.
  for (const auto& [version, expected] : {std::pair{1399, 10}, {1801, 10}, {1400, 0}, {1800, 0}}) {
    Bytes bytes = good;
    le::PutU16(bytes.data(), 0, static_cast<std::uint16_t>(version));
    EXPECT_EQ(code(bytes), expected) << version;
  }
  Bytes no_blocks = good;
  le::PutU16(no_blocks.data(), 2, 0);
  EXPECT_EQ(code(no_blocks), 1);
  Bytes early = good;
  // Offset 13 would lie inside the 14-byte header, so the header check rejects it.
  le::PutU32(early.data(), 4, 13);
  EXPECT_EQ(code(early), 1);
  Bytes far = good;
  le::PutU32(far.data(), 10, 0xFFFFFF00u);  // an object list beyond the block
  // This offset is not caught by the header check, so the failure comes from the later read and
  // gives 9 instead of 1.
  EXPECT_EQ(code(far), 9);
}

TEST(Document, EveryTruncationGivesACodeAndKeepsWhatWasRead) {
  const Bytes good = fixtures::FullDocument();
  for (std::size_t n = 0; n < good.size(); ++n) {
    // The extra byte keeps the allocation non-empty at n = 0; the reader is told only n.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n + 1]);
    std::memcpy(copy.get(), good.data(), n);
    CFByteReader in(copy.get(), n);
    HOST_DOCUMENT_LAYOUT layout;
    const int code = CodeOf([&] { ReadHostDocument(in, &layout); });
    // Up to 14 bytes the header check fails with 1. From 15 on the header is accepted and some
    // later part runs out, which gives 9.
    EXPECT_EQ(code, n <= 14 ? 1 : 9) << n;
    EXPECT_LE(in.Offset(), n);
  }
}

}  // namespace
