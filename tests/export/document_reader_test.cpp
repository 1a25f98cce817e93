// Reading the host document: the host's parameters before the document's
// values, the defaults, styles, strings, page formats, default tabs, the
// stepping through a story's blocks and the names of objects.
#include <gtest/gtest.h>

#include <cstring>

#include "export_inspector.h"
#include "foundation/entry/host_params.h"
#include "foundation/hostblock/doc_info.h"
#include "support/error_code.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::CodeOf;

// Record returns a view over the bytes, so its setters change this struct, which must outlive the
// export that is given the bytes. All-zero is not the same as unset: a zero page width is unset,
// but a zero margin is a real value, so tests that want no margins from the host store negative
// ones.
struct Params {
  std::uint8_t bytes[FilterParams::kSize] = {};
  FilterParams Record() { return FilterParams(bytes); }
};

TestDocument OneParagraph(std::uint16_t version = 1800) {
  TestBlock block;
  block.Add(u"Text");
  TestDocument doc(version);
  doc.AddBlock(block);
  return doc;
}

// Writes through a view into the document information. One margin value serves all four sides, so
// a test can tell from the result whether a side came from here.
void SetPage(HOST_DOC_INFO_RECORD& info, std::uint32_t width, std::uint32_t height, std::int16_t margin,
             std::uint32_t background) {
  HOST_DOC_INFO<std::uint8_t> h = info.Header();
  h.SetPageWidth(width), h.SetPageHeight(height), h.SetBackground(background);
  h.SetLeftMargin(margin), h.SetTopMargin(margin), h.SetRightMargin(margin), h.SetBottomMargin(margin);
}

TEST(ReadDocument, HostParametersComeBeforeTheDocumentsValues) {
  TestDocument doc = OneParagraph();
  SetPage(doc.Info(), 11000, 16000, 500, 0x00112233);
  const Bytes bytes = doc.Build();

  Params unset;  // width 0, margins negative, background none: the document's
  FilterParams p = unset.Record();
  // Negative margins and the background 0x80000000 count as not given. Without these lines the
  // zeroed record would ask for margins of 0.
  p.SetLeftMargin(-1), p.SetTopMargin(-1), p.SetRightMargin(-1), p.SetBottomMargin(-1);
  p.SetBackground(0x80000000);
  ExportUnderTest a(bytes, unset.bytes);
  a.Read();
  EXPECT_EQ(Inspect::PageWidth(*a), 11000u);
  EXPECT_EQ(Inspect::PageHeight(*a), 16000u);
  EXPECT_EQ(Inspect::Margins(*a), (std::vector<int>{500, 500, 500, 500}));
  EXPECT_EQ(Inspect::Background(*a), 0x00112233u);

  Params given;
  FilterParams q = given.Record();
  // Each value is chosen on its own. The top margin of -5 is negative and falls back to the
  // document's 500, while the bottom margin of 0 is kept, which gives 100, 500, 300, 0 in the
  // order left, top, right, bottom.
  q.SetPageWidth(15840), q.SetPageHeight(12240), q.SetLeftMargin(100), q.SetTopMargin(-5), q.SetRightMargin(300);
  q.SetBottomMargin(0), q.SetBackground(0x000000FF);
  ExportUnderTest b(bytes, given.bytes);
  b.Read();
  EXPECT_EQ(Inspect::PageWidth(*b), 15840u);
  EXPECT_EQ(Inspect::PageHeight(*b), 12240u);
  EXPECT_EQ(Inspect::Margins(*b), (std::vector<int>{100, 500, 300, 0}));
  EXPECT_EQ(Inspect::Background(*b), 0x000000FFu);
}

TEST(ReadDocument, DefaultsApplyWhereNeitherGivesAValue) {
  TestDocument doc = OneParagraph();
  // Here the document's values are themselves the unset ones. The export then falls back to 12240
  // by 15840 twips, which is 8.5 by 11 inches, with margins of 1.25 inches at the sides and 1 inch
  // at top and bottom.
  SetPage(doc.Info(), 0, 0, -1, 0x80000000);
  ExportUnderTest e(doc.Build());
  e.Read();
  EXPECT_EQ(Inspect::PageWidth(*e), 12240u);
  EXPECT_EQ(Inspect::PageHeight(*e), 15840u);
  EXPECT_EQ(Inspect::Margins(*e), (std::vector<int>{1800, 1440, 1800, 1440}));
  EXPECT_EQ(Inspect::Background(*e), 0x80000000u);
}

TEST(ReadDocument, AnUnusableDocumentInformationIsSkipped) {
  TestDocument doc = OneParagraph();
  // These values are usable and differ from the defaults, so finding the defaults afterwards
  // proves that the record was passed over because of its header size.
  SetPage(doc.Info(), 9000, 9000, 100, 0x00FF0000);
  doc.Info().Header().SetHeaderSize(40);  // below 48: not used
  ExportUnderTest e(doc.Build());
  e.Read();
  EXPECT_EQ(Inspect::PageWidth(*e), 12240u);
  EXPECT_EQ(Inspect::Background(*e), 0x80000000u);
}

TEST(ReadDocument, BackgroundMarkersMeanNoBackground) {
  // Pairs of the stored value and the one kept. In the last row the high byte 0x12 is no marker:
  // it is dropped and the colour 0x345678 remains. The values kept as 0x80000000 all end up as the
  // one marker for no background.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0xFF000000, 0x80000000}, {0x40000000, 0x80000000}, {0x50000000, 0x80000000},
      {0x80000000, 0x80000000}, {0x00123456, 0x00123456}, {0x12345678, 0x00345678},
  };
  for (const auto& [given, kept] : cases) {
    TestDocument doc = OneParagraph();
    SetPage(doc.Info(), 12240, 15840, 1440, given);
    ExportUnderTest e(doc.Build());
    e.Read();
    EXPECT_EQ(Inspect::Background(*e), kept) << std::hex << given;
  }
}

TEST(ReadDocument, TheTitleComesFromTheHostWithItsOption) {
  TestDocument doc = OneParagraph();
  SetDocInfoTitle(doc.Info(), u"Document title");
  const Bytes bytes = doc.Build();
  // An empty block stands for a null handle. The title is copied out of the export before the
  // handle is freed, and the freeing is left to the test, as the host keeps ownership of its
  // title.
  auto title_with = [&](std::uint32_t options, const Bytes& block) {
    HGLOBAL handle = block.empty() ? nullptr : ToGlobal(block);
    Params params;
    le::PutU32(params.bytes, FilterParams::kOptions, options);
    le::PutPointer(params.bytes, FilterParams::kTitle, handle);
    ExportUnderTest e(bytes, params.bytes);
    e.Read();
    const std::u16string title = Inspect::Title(*e);
    if (handle) platform::GlobalFree(handle);
    return title;
  };
  // The title ends at the first zero unit, not at the end of the block, so the trailing x must not
  // show up.
  const Bytes host_title = {'H', 0, 'o', 0, 's', 0, 't', 0, 0, 0, 'x', 0};
  EXPECT_EQ(title_with(0x80, host_title), u"Host");
  EXPECT_EQ(title_with(0, host_title), u"Document title") << "without the option the handle is not read";
  EXPECT_EQ(title_with(0x80, {}), u"Document title");
  EXPECT_EQ(title_with(0x80, {'H', 0}), u"Document title") << "two bytes hold no title";
  EXPECT_EQ(title_with(0x80, {'H', 0, 'o', 0, 's', 0}), u"Document title") << "a title must end within its block";
  EXPECT_EQ(title_with(0x80, {0, 0, 'x', 0}), u"Document title") << "an empty host title is no title";
}

TEST(ReadDocument, TheDocumentPathGivesTheHyperlinkBase) {
  struct Case {
    const char16_t* path;
    const char16_t* document_path;
    const char16_t* base;
  };
  // The document path uses forward slashes and gains a closing one, while the base goes back to
  // backslashes for drive and server paths. A file URL is turned into a plain path with its
  // escapes decoded, a web address stays as it is, and a relative path gives no base.
  const Case cases[] = {
      {u"C:\\Docs\\Letters", u"C:/Docs/Letters/", u"C:\\Docs\\Letters\\"},
      {u"\\\\server\\share\\dir\\", u"//server/share/dir/", u"\\\\server\\share\\dir\\"},
      {u"file:///C:/My%20Docs/", u"file:///C:/My%20Docs/", u"C:\\My Docs\\"},
      {u"http://example.com/docs/", u"http://example.com/docs/", u"http://example.com/docs/"},
      {u"relative/path", u"relative/path", u""},
  };
  for (const Case& c : cases) {
    // The parameters hold just the pointer, so this string has to stay alive until Read has run.
    std::u16string path(c.path);
    Params params;
    le::PutPointer(params.bytes, FilterParams::kHyperlinkBase, path.c_str());
    TestDocument doc = OneParagraph();
    // A path from the host wins even when no base can be made of it: the relative path ends with
    // an empty base, not with this one.
    SetDocInfoPath(doc.Info(), u"D:\\ignored\\");
    ExportUnderTest e(doc.Build(), params.bytes);
    e.Read();
    EXPECT_EQ(Inspect::DocumentPath(*e), c.document_path);
    EXPECT_EQ(Inspect::HyperlinkBase(*e), c.base);
  }
  // Without a path from the host, the document's own.
  TestDocument doc = OneParagraph();
  SetDocInfoPath(doc.Info(), u"D:\\own\\");
  ExportUnderTest e(doc.Build());
  e.Read();
  EXPECT_EQ(Inspect::HyperlinkBase(*e), u"D:\\own\\");
}

TEST(ReadDocument, StylesAndStrings) {
  TestDocument doc = OneParagraph();
  CFByteBuffer records;
  AppendTestStyle(records, u"Normal");
  AppendTestStyle(records, u"Heading 1");
  // The pointer is fetched after both styles are appended, since a growing buffer may move its
  // data. It addresses the start of the buffer, so the first style alone gets the flags.
  HOST_STYLE_RECORD<std::uint8_t>(records.Data()).ParaFormat().SetFlags(0x1F04 | kParaWidowControl);
  doc.SetStyles(2, records);
  SetDocInfoStrings(doc.Info(), {u"first", u"second"});
  ExportUnderTest e(doc.Build());
  e.Read();
  const std::vector<EXPORT_STYLE>& styles = Inspect::Styles(*e);
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].style_id, u"Normal");
  EXPECT_EQ(styles[1].style_id, u"Heading 1");
  EXPECT_EQ(styles[0].ParaFormat().Flags(), 0x00E0) << "flags reduced: widow bits whole, the others dropped";
  EXPECT_EQ(Inspect::Strings(*e), (std::vector<std::u16string>{u"first", u"second"}));
}

TEST(ReadDocument, AStyleShorterThanItsNameGivesNine) {
  TestDocument doc = OneParagraph();
  CFByteBuffer records;
  AppendTestStyle(records, u"Normal");
  // Lowers just the size field and leaves the bytes in place, so the record claims to end before
  // its name does. The export fails as a whole instead of skipping the style.
  HOST_STYLE_RECORD<std::uint8_t>(records.Data()).SetSize(274);
  doc.SetStyles(1, records);
  EXPECT_EQ(Export(doc.Build()).code, 9);
}

TEST(ReadDocument, HeaderAndFooterDistancesAreCompleted) {
  struct Case {
    std::int16_t default_distance, first_distance;
    bool default_story, first_story;
    std::int16_t expected;
  };
  // A distance of -1 is missing. A given default distance is kept (300); a missing one takes the
  // first-page distance only when there is no default story (400), and otherwise becomes 567. With
  // no stories at all the result is 720, even though 300 was given.
  const Case cases[] = {
      {300, 400, true, true, 300}, {-1, 400, true, true, 567}, {-1, 400, false, true, 400},
      {-1, -1, false, true, 567},  {300, 400, false, false, 720},
  };
  const Bytes story = fixtures::MinimalBlock(u"Story").Build();
  for (const Case& c : cases) {
    TestDocument doc = OneParagraph();
    CFPageFormatBuilder& format = doc.AddPageFormat();
    format.Header().SetDistance(kDefaultHeader, c.default_distance);
    format.Header().SetDistance(kFirstHeader, c.first_distance);
    format.Header().SetDistance(kDefaultFooter, c.default_distance);
    format.Header().SetDistance(kFirstFooter, c.first_distance);
    // Header and footer get the same stories and distances, so one expected value serves both
    // checks.
    if (c.default_story) format.SetStory(kDefaultHeader, story), format.SetStory(kDefaultFooter, story);
    if (c.first_story) format.SetStory(kFirstHeader, story), format.SetStory(kFirstFooter, story);
    ExportUnderTest e(doc.Build());
    e.Read();
    const PAGE_FORMAT_HEADER<const std::uint8_t> h = Inspect::PageFormats(*e).at(0).Header();
    EXPECT_EQ(h.Distance(kDefaultHeader), c.expected);
    EXPECT_EQ(h.Distance(kDefaultFooter), c.expected);
  }
}

TEST(ReadDocument, DefaultTabStops) {
  ExportUnderTest e(OneParagraph().Build());
  // Also checks the kind of each stop, as unused ones keep the left kind and are recognised by
  // their position alone.
  auto positions = [&] {
    std::vector<int> p;
    for (unsigned k = 0; k < CFExport::kDefaultTabCount; ++k) {
      EXPECT_EQ(Inspect::DefaultTabs(*e)[k].kind, kTabLeft);
      p.push_back(Inspect::DefaultTabs(*e)[k].position);
    }
    return p;
  };
  EXPECT_EQ(Inspect::DefaultTabWidth(*e), 1134u);
  EXPECT_EQ(positions().back(), 1134 * 14);
  // Six multiples of 5000 fit; the seventh would be 35000, above 0x7FFF, so it and the stops after
  // it take that value as unused.
  e->SetDefaultTabs(5000);
  EXPECT_EQ(positions(), (std::vector<int>{5000, 10000, 15000, 20000, 25000, 30000, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF,
                                           0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}));
  // Widths that leave no usable stop, namely zero, 0x7FFF itself and anything larger, are stored
  // as 0, with all 14 stops unused.
  for (const std::uint32_t none : {0u, 0x7FFFu, 40000u}) {
    e->SetDefaultTabs(none);
    EXPECT_EQ(Inspect::DefaultTabWidth(*e), 0u);
    EXPECT_EQ(positions(), std::vector<int>(14, 0x7FFF));
  }
}

TEST(ReadDocument, ParagraphFormatsWithoutTabStopsClearTheDefaultStops) {
  auto width_after = [](std::uint8_t first_kind, bool second_format) {
    TestBlock block;
    block.Add(u"One");
    if (second_format) {
      std::uint8_t bytes[62] = {};
      HOST_PARA_FORMAT<std::uint8_t> format(bytes);
      // All positions are free, so the kind decides: a left stop at a free position is an empty
      // slot, while a right-margin stop needs no position and still counts.
      for (unsigned k = 0; k < kTabStopCount; ++k) format.SetTabStop(k, first_kind, kTabFree);
      block.AddParaFormat(bytes);
    }
    TestDocument doc;
    doc.AddBlock(block);
    ExportUnderTest e(doc.Build());
    e->BeginExport();
    return Inspect::DefaultTabWidth(*e);
  };
  EXPECT_EQ(width_after(kTabLeft, true), 0u);
  EXPECT_EQ(width_after(kTabRightMargin, true), 1134u) << "a right-margin stop is a stop";
  EXPECT_EQ(width_after(kTabLeft, false), 1134u) << "one format alone does not count";
}

TEST(ReadDocument, ObjectNamesAreMadeUnique) {
  ExportUnderTest e(OneParagraph().Build());
  std::uint32_t id = 0;
  e->AssignObjectNameId(id, u"Picture");
  EXPECT_EQ(id, 1u);
  // The variable still holds the previous id and is overwritten. Ids run on from 1 whether or not
  // the name had to change.
  e->AssignObjectNameId(id, u"Picture");
  EXPECT_EQ(id, 2u);
  e->AssignObjectNameId(id, u"");
  EXPECT_EQ(id, 3u);
  e->AssignObjectNameId(id, u"_qm_id_7_Oval");
  EXPECT_EQ(id, 4u);
  e->AssignObjectNameId(id, u"_qm_ignore");
  EXPECT_EQ(id, 5u);
  // A reference to the live pool, so the name added by the nested instance below is visible
  // through it. The number in a made-up name is one less than its id: id 2 gives _qm_id_1_Picture.
  // An empty name and names that already begin with _qm_ are prefixed as well, even on first use.
  const CFStringPool& names = Inspect::ObjectNames(*e);
  EXPECT_EQ(names.String(2), u"_qm_id_1_Picture");
  EXPECT_EQ(names.String(3), u"_qm_id_2_");
  EXPECT_EQ(names.String(4), u"_qm_id_3__qm_id_7_Oval");
  EXPECT_EQ(names.String(5), u"_qm_id_4__qm_ignore");

  // A nested instance names its objects in the pool of the top level.
  FRAME_ITEM item;
  std::shared_ptr<CFExport> nested = CFExport::CreateNested(*e, &item);
  nested->AssignObjectNameId(id, u"Picture");
  EXPECT_EQ(id, 6u);
  EXPECT_EQ(names.String(6), u"_qm_id_5_Picture");
}

Bytes ThreeBlockStory(TestDocument& doc) {
  for (int k = 0; k < 3; ++k) {
    TestBlock block;
    TestParagraph& p = block.Add(k == 0 ? u"One" : k == 1 ? u"Two" : u"Three");
    // The marks 5, 6 and 7 give each block a field id of its own, which the stepping test uses to
    // tell the current block from the next. The first two blocks are marked as continued, so the
    // third ends the story.
    p.runs[0].mark_id = static_cast<std::uint16_t>(5 + k);
    block.SetContinued(k < 2);
    if (k == 1) block.AddString(u"block string");
    doc.AddBlock(block);
  }
  return doc.Build();
}

TEST(ReadDocument, StepsThroughAStoryWithALookAheadBlock) {
  TestDocument doc;
  ExportUnderTest e(ThreeBlockStory(doc));
  e.Read();
  Inspect::StartMainStory(*e);
  // The first step loads two blocks, the current one and the one after it. A block that is
  // followed by another has a line end after its text, and the last one has none. The look-ahead
  // block is read without collecting strings, whatever the flags passed.
  e->NextTextBlock(CFHostBlock::kCollectStrings);
  EXPECT_EQ(Inspect::Block(*e).Text(), u"One\n");
  EXPECT_EQ(Inspect::NextBlock(*e).Text(), u"Two\n");
  EXPECT_TRUE(Inspect::Flags(*e) & CFExport::kLookAhead);
  EXPECT_FALSE(Inspect::NextBlock(*e).StringsCollected());

  // Mark 6 belongs to the look-ahead block, so the field goes on there; mark 5 belongs to the
  // current block and does not count.
  Inspect::SetFieldId(*e, 6);
  EXPECT_TRUE(e->FieldContinuesInNextBlock());
  Inspect::SetFieldId(*e, 5);
  EXPECT_FALSE(e->FieldContinuesInNextBlock());

  e->NextTextBlock(CFHostBlock::kCollectStrings);
  EXPECT_EQ(Inspect::Block(*e).Text(), u"Two\n");
  EXPECT_EQ(Inspect::Block(*e).Strings(), std::vector<std::u16string>{u"block string"})
      << "the look-ahead block is read again with its strings when it becomes current";
  EXPECT_EQ(Inspect::NextBlock(*e).Text(), u"Three");

  // The last block moves from look-ahead to current with nothing behind it, so the flag is cleared
  // and the look-ahead block is detached.
  e->NextTextBlock(CFHostBlock::kCollectStrings);
  EXPECT_EQ(Inspect::Block(*e).Text(), u"Three");
  EXPECT_FALSE(Inspect::Flags(*e) & CFExport::kLookAhead);
  EXPECT_FALSE(Inspect::NextBlock(*e).Attached());
  EXPECT_EQ(Inspect::BlocksLeft(*e), 0u);
  Inspect::SetFieldId(*e, 7);
  EXPECT_FALSE(e->FieldContinuesInNextBlock()) << "the story has no next block";
  // Stepping past the end of the story is an error with code 9, not a silent stop, so callers have
  // to check for remaining blocks first.
  EXPECT_EQ(CodeOf([&] { e->NextTextBlock(0); }), 9);
}

}  // namespace
}  // namespace exportfx
