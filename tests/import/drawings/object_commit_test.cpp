// The layout and commit of anchored objects: shapes anchored in a finished
// text block are laid out against the section's page and written into the
// block as anchored or in-text object records, read back with the host
// block cursor.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "drawing_test_access.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/hostblock/text_block_builder.h"
#include "import/drawings/block_objects.h"
#include "platform/window_messages.h"

namespace {

// A builder of a block of `text` (and its terminator) whose first run, of
// the first character format, covers `run_length` characters (0: all), with
// paragraphs {format, start, end}.
CFTextBlockBuilder TextBuilder(std::u16string_view text, std::initializer_list<std::array<std::uint16_t, 3>> paragraphs,
                               std::uint16_t run_length = 0) {
  // Positions in a block count from 1, so the first run starts at 1, and a character at index i of
  // the text has position i + 1. The text passed in excludes the terminator, which is why the
  // default run length is plain `text.size()`.
  CFTextBlockBuilder builder;
  builder.SetText(text);
  auto run = builder.Add<HOST_RUN>(kRunTable);
  run.SetCharFormat(1);
  run.SetStart(1);
  run.SetLength(run_length != 0 ? run_length : static_cast<std::uint16_t>(text.size()));
  // Adds the one character format that the run names as format 1. Runs added later by a caller can
  // share it, as the marked run of MarkedBlock does.
  builder.AddToTable(kCharFormatTable, HOST_CHAR_FORMAT<std::uint8_t>::kSize);
  for (const auto& p : paragraphs) {
    auto paragraph = builder.Add<HOST_PARAGRAPH>(kParagraphTable);
    // The format is a number counted from 1 into the paragraph format table. That table is not
    // filled here: a caller must add the formats itself, in the order of the numbers it passed.
    paragraph.SetParaFormat(p[0]);
    paragraph.SetStart(p[1]);
    paragraph.SetEnd(p[2]);
  }
  return builder;
}

CFByteBuffer BufferOf(const CFTextBlockBuilder& builder) {
  // Copies the built bytes into the buffer type that PARAGRAPH_RECORD holds, since the commit
  // rewrites that buffer in place of the old block.
  const std::vector<std::uint8_t> bytes = builder.Build();
  CFByteBuffer block;
  std::memcpy(block.Resize(static_cast<std::uint32_t>(bytes.size())), bytes.data(), bytes.size());
  return block;
}

// A block of the paragraphs "One", "Two", "Three" (positions 1-4, 5-8,
// 9-14), the first two with a left indent of 300 and a right one of 200.
CFByteBuffer ThreeParagraphs() {
  // The third value of each paragraph is the position of its line break, so the ranges meet
  // without gaps: 4 then 5, 8 then 9. Paragraphs one and two share format 1, and paragraph three
  // uses format 2.
  CFTextBlockBuilder builder = TextBuilder(u"One\nTwo\nThree\n", {{1, 1, 4}, {1, 5, 8}, {2, 9, 14}});
  auto indented = builder.Add<HOST_PARA_FORMAT>(kParaFormatTable);
  indented.SetLeftIndent(300);
  indented.SetRightIndent(200);
  // Format 2 stays without indents, so that tests anchored in the third paragraph see positions
  // that no indent has shifted.
  builder.Add<HOST_PARA_FORMAT>(kParaFormatTable);
  return BufferOf(builder);
}

// A page 11880 wide (text width 9000 between margins of 1440).
SECTION_RECORD Page() {
  SECTION_RECORD section;
  section.page_width = 11880;
  return section;
}

// A picture shape of 2000 x 1000 at (left, top), without wrap distances,
// showing a picture linked to "a.png".
SHAPE_RECORD PictureShape(CFImportTestAccess& access, int left, int top) {
  // The picture has to be appended before the shape takes its number: `picture` counts from 1, so
  // it is the size of the list after the push.
  PICTURE_RECORD picture;
  picture.linked_file = u"a.png";
  access.MutableAnchored().push_back(picture);
  SHAPE_RECORD shape;
  shape.level = 1;
  shape.flags |= kShapeTopLevel;
  shape.picture = static_cast<int>(access.MutableAnchored().size());
  shape.left = left;
  shape.top = top;
  shape.right = left + 2000;
  shape.bottom = top + 1000;
  // With zero distances the tests can compare X directly with the alignment result. A left wrap
  // distance would be taken off it, as the picture test shows with 100 - 50.
  shape.wrap_left = shape.wrap_top = shape.wrap_right = shape.wrap_bottom = 0;
  return shape;
}

// Returns the shape's number, counted from 1, which is the form in which an anchor refers to it.
int AddShape(CFImportTestAccess& access, const SHAPE_RECORD& shape) {
  access.MutableShapes().push_back(shape);
  return static_cast<int>(access.MutableShapes().size());
}

// One paragraph record of ThreeParagraphs with anchors at `positions` for
// the shapes 1, 2, ...
std::vector<PARAGRAPH_RECORD> AnchoredIn(const std::vector<int>& positions) {
  // Shape numbers are given out by index, so a test must add its shapes in the same order as it
  // lists their positions. Positions {6, 11} put shape 1 at 6 and shape 2 at 11.
  std::vector<PARAGRAPH_RECORD> blocks(1);
  blocks[0].block = ThreeParagraphs();
  for (std::size_t i = 0; i < positions.size(); ++i) {
    blocks[0].anchors.push_back(ANCHOR_ENTRY{0, 0, positions[i], static_cast<int>(i + 1), 0});
  }
  return blocks;
}

// Commits the anchored objects of `blocks` and reads the first block back.
CFHostBlock CommitAndAttach(CFImportTestAccess& access, std::vector<PARAGRAPH_RECORD>& blocks, unsigned options = 0) {
  // The commit replaces the bytes of the block, so the cursor can be attached only afterwards. The
  // cursor points into the record's own buffer, so `blocks` must stay alive and unchanged while
  // the result is read.
  access.Commit(blocks);
  CFHostBlock block;
  block.Attach(blocks[0].block.Data(), blocks[0].block.Size(), options);
  return block;
}

// Collects the cursors so that a test can check their number and index them. They read from the
// block's bytes and hold no data of their own.
std::vector<HOST_ANCHORED_OBJECT<const std::uint8_t>> AnchoredObjects(const CFHostBlock& block) {
  std::vector<HOST_ANCHORED_OBJECT<const std::uint8_t>> out;
  for (const auto object : block.AnchoredObjects()) out.push_back(object);
  return out;
}

TEST(ObjectLayout, HorizontalPositionsFollowAlignmentAndReference) {
  struct Case {
    int relative_to, alignment, left;
    int x;
    std::uint16_t flags;
    int width = 2000;
  };
  // Text width 9000, shape width 2000, anchored in the third paragraph (no
  // indents), wrap distances 0.
  const Case cases[] = {
      {0, 2, 0, 3500, 0},                      // centred against the margins
      {0, 0, 500, 500, 0},                     // offset from the margin
      {0, 3, 0, 7000, 0},                      // right margin
      {1, 0, 2000, 560, 0},                    // offset from the page edge
      {1, 3, 0, 11880 - 2000 - 1440, 0},       // right page edge
      {1, 2, 0, (11880 - 2000) / 2 - 1440, 0},  // centred on the page
      {0, 2, 0, (9000 - 12000) / 2, 0, 12000},  // wider than the text, centred
      {2, 1, 0, 0, kObjectAlignLeft},          // column left
      {2, 2, 0, 3500, kObjectAlignCentre},     // column centre
      {2, 3, 0, 7000, kObjectAlignRight},      // column right
      {3, 2, 400, 0, 0},                       // character: the indent
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.Sections() = {Page()};
    SHAPE_RECORD shape = PictureShape(access, c.left, 0);
    shape.right = c.left + c.width;
    shape.horizontal_relative_to = c.relative_to;
    shape.horizontal_alignment = c.alignment;
    AddShape(access, shape);
    std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({11});
    const std::uint32_t size = access.Commit(blocks);
    EXPECT_EQ(size, blocks[0].block.Size());
    CFHostBlock block;
    block.Attach(blocks[0].block.Data(), blocks[0].block.Size());
    const auto objects = AnchoredObjects(block);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].X(), c.x) << c.relative_to << " " << c.alignment;
    EXPECT_EQ(objects[0].Flags(), c.flags) << c.relative_to << " " << c.alignment;
    // The anchor moves to the start of its paragraph.
    EXPECT_EQ(objects[0].AnchorPosition(), 9);
    EXPECT_TRUE(blocks[0].anchors.empty());
  }
}

// Position 6 is in the second paragraph, whose format has a right indent of 200. Right alignment
// ends at that indent, 9000 - 2000 - 200 = 6800, and the left indent of 300 plays no part.
TEST(ObjectLayout, ColumnAlignmentTakesTheParagraphIndents) {
  CFImportTestAccess access;
  access.Sections() = {Page()};
  SHAPE_RECORD shape = PictureShape(access, 0, 0);
  shape.horizontal_relative_to = 2;
  shape.horizontal_alignment = 3;
  AddShape(access, shape);
  std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({6});
  const CFHostBlock block = CommitAndAttach(access, blocks);
  const auto objects = AnchoredObjects(block);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].X(), 9000 - 2000 - 200);
  EXPECT_EQ(objects[0].AnchorPosition(), 5);
}

// Objects placed against the page or the margin are given their offset from
// where their story's first line stands on the page: the top margin (1440)
// for the main text, the header distance (720) for a header, the top of the
// bottom margin (15840 - 1440) for a footer.
TEST(ObjectLayout, ObjectsPlacedAgainstThePageKeepTheirPagePosition) {
  struct Case {
    const char* what;
    StoryPlace place;
    int relative_to, alignment, top, height;
    int y;
  };
  const Case cases[] = {
      {"page offset", StoryPlace::kMainText, 1, 0, 1000, 1000, 1000 - 1440},
      {"margin offset", StoryPlace::kMainText, 0, 0, 1000, 1000, 1000},
      {"page top", StoryPlace::kMainText, 1, 1, 0, 1000, -1440},
      {"page centre", StoryPlace::kMainText, 1, 2, 0, 1000, (15840 - 1000) / 2 - 1440},
      {"page bottom", StoryPlace::kMainText, 1, 3, 0, 1000, 15840 - 1000 - 1440},
      {"margin top", StoryPlace::kMainText, 0, 1, 0, 1000, 0},
      {"margin centre", StoryPlace::kMainText, 0, 2, 0, 1000, (15840 - 1000 - 2 * 1440) / 2},
      {"margin bottom", StoryPlace::kMainText, 0, 3, 0, 1000, 15840 - 1000 - 2 * 1440},
      {"taller than the page, centred", StoryPlace::kMainText, 1, 2, 0, 20000, (15840 - 20000) / 2 - 1440},
      {"header, page offset", StoryPlace::kHeader, 1, 0, 1000, 1000, 1000 - 720},
      {"footer, page offset", StoryPlace::kFooter, 1, 0, 15000, 500, 15000 - (15840 - 1440)},
      {"paragraph offset", StoryPlace::kMainText, 2, 0, 300, 1000, 300},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.Sections() = {Page()};
    SHAPE_RECORD shape = PictureShape(access, 0, c.top);
    shape.bottom = c.top + c.height;
    shape.vertical_relative_to = c.relative_to;
    shape.vertical_alignment = c.alignment;
    AddShape(access, shape);
    std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({2});
    access.Commit(blocks, c.place);
    CFHostBlock block;
    block.Attach(blocks[0].block.Data(), blocks[0].block.Size());
    const auto objects = AnchoredObjects(block);
    ASSERT_EQ(objects.size(), 1u) << c.what;
    EXPECT_EQ(objects[0].Y(), c.y) << c.what;
  }
}

// Two objects anchored at one character, 1000 and 3000 twips below the top
// of the page, in either order: each keeps its page position, so they stay
// 2000 apart.
TEST(ObjectLayout, ObjectsAnchoredAtOneCharacterKeepTheirPageDistances) {
  for (const bool reversed : {false, true}) {
    CFImportTestAccess access;
    access.Sections() = {Page()};
    for (const int top : reversed ? std::vector<int>{3000, 1000} : std::vector<int>{1000, 3000}) {
      SHAPE_RECORD shape = PictureShape(access, 0, top);
      shape.vertical_relative_to = 1;
      shape.vertical_alignment = 0;
      AddShape(access, shape);
    }
    std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({2, 2});
    const CFHostBlock block = CommitAndAttach(access, blocks);
    const auto objects = AnchoredObjects(block);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].Y(), (reversed ? 3000 : 1000) - 1440);
    EXPECT_EQ(objects[1].Y(), (reversed ? 1000 : 3000) - 1440);
  }
}

// With the feature on, z-orders become ranks from 1: {5, 1, 9} turns into {2, 1, 3}. A shape
// behind the text without wrapping gets a negative rank, -1, while one that wraps stays positive
// even though it is marked as behind.
TEST(ObjectLayout, ZOrderIsRenumberedWithTheHostFeature) {
  struct Shape {
    int z;
    bool behind;
    int wrap;
  };
  struct Case {
    std::uint32_t features;
    std::vector<Shape> shapes;
    std::vector<int> z;
    std::vector<std::uint16_t> wrap_modes;
  };
  const std::uint32_t all = CFImport::FeatureMaskForVersion(1800);
  // Clears just the one bit, so any difference between the two sets of cases comes from the
  // z-order feature.
  const std::uint32_t without = all & ~kFeatureZOrder;
  const std::vector<Case> cases = {
      {all, {{5, false, WRAP_SQUARE}, {1, false, WRAP_SQUARE}, {9, false, WRAP_SQUARE}}, {2, 1, 3}, {3, 3, 3}},
      {all, {{7, true, WRAP_NONE}}, {-1}, {kWrapNone}},
      {all, {{7, true, WRAP_SQUARE}}, {1}, {kWrapAround}},
      // A marked behind shape comes first; the front ones after it.
      {all, {{4, false, WRAP_NONE}, {8, true, WRAP_TOP_AND_BOTTOM}}, {2, 1}, {kWrapNone, kWrapTopBottom}},
      // Without the feature the values stay and unwrapped shapes wrap
      // around with no distances.
      {without, {{5, false, WRAP_NONE}, {1, true, WRAP_NONE}}, {5, 1}, {kWrapAround, kWrapAround}},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.SetFeatures(c.features);
    std::vector<int> positions;
    for (const Shape& s : c.shapes) {
      SHAPE_RECORD shape = PictureShape(access, 0, 0);
      shape.z_order = s.z;
      shape.wrap_type = s.wrap;
      // A distance other than zero is needed here, since otherwise a cleared distance could not be
      // told from a kept one.
      shape.wrap_left = 90;
      if (s.behind) shape.flags |= kShapeBehindText;
      AddShape(access, shape);
      positions.push_back(1);
    }
    std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn(positions);
    const CFHostBlock block = CommitAndAttach(access, blocks);
    const auto objects = AnchoredObjects(block);
    ASSERT_EQ(objects.size(), c.z.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i].ZOrder(), c.z[i]) << i;
      EXPECT_EQ(objects[i].WrapMode(), c.wrap_modes[i]) << i;
      // Distances are dropped only where an unwrapped shape had to be turned into a wrapping one.
      // Elsewhere the 90 must arrive unchanged.
      const bool cleared = c.features == without && c.shapes[i].wrap == WRAP_NONE;
      EXPECT_EQ(objects[i].WrapLeft(), cleared ? 0 : 90) << i;
    }
  }
}

TEST(ObjectCommit, AnAnchoredPictureIsWrittenWithItsDataAndName) {
  CFImportTestAccess access;
  PICTURE_RECORD picture;
  picture.part_name = u"/word/media/image1.png";
  picture.format = CT_png;
  picture.data_size = 300;
  picture.flags = kPictureMoveLocked;
  access.MutableAnchored().push_back(picture);
  // PictureShape appends a linked picture of its own, which is popped again so that the picture
  // with the part name is the only one. The shape then points past the end of the list until its
  // `picture` is set back to 1.
  SHAPE_RECORD shape = PictureShape(access, 100, 0);
  access.MutableAnchored().pop_back();
  shape.picture = 1;
  shape.horizontal_relative_to = 0;
  shape.wrap_type = WRAP_TOP_AND_BOTTOM;
  shape.wrap_left = 50;
  shape.name_id = static_cast<int>(access.MutableNames().Add(u"Picture 3"));
  shape.z_order = 12;
  AddShape(access, shape);
  std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({1});
  access.Commit(blocks);

  CFHostBlock block;
  // The names are read back through `Strings()`, for which the block is attached with
  // kCollectStrings here.
  block.Attach(blocks[0].block.Data(), blocks[0].block.Size(), CFHostBlock::kCollectStrings);
  // An anchored object adds no character to the text, unlike one in line, which takes a position
  // of its own.
  EXPECT_EQ(block.Text(), u"One\nTwo\nThree\n");
  ASSERT_EQ(block.Strings(), std::vector<std::u16string>{u"Picture 3"});
  const auto objects = AnchoredObjects(block);
  ASSERT_EQ(objects.size(), 1u);
  const auto object = objects[0];
  EXPECT_EQ(object.Kind(), kObjectPicture);
  EXPECT_EQ(object.WrapMode(), kWrapTopBottom);
  EXPECT_EQ(object.AnchorPosition(), 1);
  EXPECT_EQ(object.X(), 100 - 50);  // from the margin, less the left wrap distance
  EXPECT_EQ(object.Width(), 2000);
  EXPECT_EQ(object.Height(), 1000);
  EXPECT_EQ(object.ScaleX(), 100);
  EXPECT_EQ(object.Flags(), kObjectMoveLocked);
  EXPECT_EQ(object.NameId(), 1);
  // The z-order of 12 becomes 1, because ranks depend on the other shapes and this one is alone.
  EXPECT_EQ(object.ZOrder(), 1);
  EXPECT_EQ(object.Transparency(), 0);
  // The data is a 26-byte header followed by the 300 bytes of the picture. The size stored in the
  // header counts the header too, hence 326 in both places.
  ASSERT_EQ(object.DataSize(), 300u + 26u);
  const HOST_PICTURE_HEADER<const std::uint8_t> header(object.Data());
  EXPECT_EQ(header.Marker(), 220);
  EXPECT_EQ(header.DataSize(), 326u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.Type()), 3), "png");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(object.Data()) + 26, 300), std::string(300, 'p'));
  // The picture record is spent.
  EXPECT_TRUE(access.MutableAnchored()[0].part_name.empty());
}

}  // namespace

namespace {

// A window system with one window that answers the frame-size request and
// reports a minimum tracking size.
class FakeHost : public platform::WindowMessages {
 public:
  explicit FakeHost(int min_x, int min_y, bool answer = true) : min_x_(min_x), min_y_(min_y), answer_(answer) {
    previous_ = platform::SetWindowMessages(this);
  }
  ~FakeHost() override { platform::SetWindowMessages(previous_); }
  bool IsWindow(HWND window) override { return window == Window(); }
  std::intptr_t SendMessage(HWND, unsigned message, std::uintptr_t, std::intptr_t lparam) override {
    if (message == 0x800) {
      const auto* request = reinterpret_cast<const std::uint8_t*>(lparam);
      requests.emplace_back(request, request + 72);
      return answer_ ? 1 : 0;
    }
    if (message == platform::kWmGetMinMaxInfo) {
      auto* info = reinterpret_cast<platform::MINMAXINFO*>(lparam);
      info->ptMinTrackSize.x = min_x_;
      info->ptMinTrackSize.y = min_y_;
    }
    return 0;
  }
  HWND Window() { return reinterpret_cast<HWND>(&window_); }
  std::vector<std::vector<std::uint8_t>> requests;

 private:
  int window_ = 0;
  int min_x_, min_y_;
  bool answer_;
  platform::WindowMessages* previous_;
};

// A text frame 1440 x 1440 with insets of 144, not stroked, whose story is
// the text-box block 1.
SHAPE_RECORD FrameShape(CFImportTestAccess& access) {
  // The story goes in first, because `story_first` counts from 1 and is taken from the size of the
  // list after the push.
  PARAGRAPH_RECORD story;
  story.block = ThreeParagraphs();
  access.TextBoxStory().push_back(story);
  SHAPE_RECORD shape;
  shape.level = 1;
  // Assigned rather than added to, so that the frame has exactly these two flags. A test that
  // wants a stroke or an in-line frame adds the flag itself.
  shape.flags = kShapeTopLevel | kShapeFilled;
  shape.story_first = static_cast<int>(access.TextBoxStory().size());
  shape.story_count = 1;
  shape.right = 1440;
  shape.bottom = 1440;
  shape.inset_left = shape.inset_right = shape.inset_top = shape.inset_bottom = 144;
  shape.wrap_right = 180;
  return shape;
}

// The content width is 1440 - 2 x 144 - 30 = 1122 twips. At 15 twips a pixel, a reported 50 pixels
// are far below that and nothing changes. With 100 the frame grows by 394, more than the right
// wrap distance of 180, which ends at 0.
TEST(TextFrames, FramesGrowToTheContentSizeTheHostReports) {
  struct Case {
    bool window;
    bool answer;
    int min_x;
    int right, wrap_right;
  };
  // 96 dpi: c = 30, 1122 twips of content width; 100 pixels are 1515 twips.
  const Case cases[] = {
      {true, true, 100, 1440 + 394, 0},
      {true, true, 50, 1440, 180},     // the content fits
      {true, false, 100, 1440, 180},   // no answer to the request
      {false, true, 100, 1440, 180},   // no host window
  };
  for (const Case& c : cases) {
    FakeHost host(c.min_x, 0, c.answer);
    CFImportTestAccess access;
    SHAPE_RECORD shape = FrameShape(access);
    if (c.window) access.SetHostWindow(host.Window());
    access.FrameBlock().Alloc(16, GMEM_MOVEABLE | GMEM_ZEROINIT);
    // A movable block has no fixed address until it is locked, so it stays locked while the frame
    // is fitted and is unlocked before it is freed.
    access.FrameBlock().Lock();
    access.FitFrame(shape);
    access.FrameBlock().Unlock();
    access.FrameBlock().Free();
    EXPECT_EQ(shape.right, c.right) << c.min_x;
    EXPECT_EQ(shape.wrap_right, c.wrap_right) << c.min_x;
    // The host reports a minimum height of 0, so the height stays the same in each case.
    EXPECT_EQ(shape.bottom, 1440);
    // The request is sent once whenever there is a window, even if the host then refuses it.
    // Without a window nothing is sent.
    ASSERT_EQ(host.requests.size(), c.window ? 1u : 0u);
    if (c.window) {
      EXPECT_EQ(le::U16(host.requests[0].data(), 0), 1800);
      EXPECT_EQ(le::U16(host.requests[0].data(), 34), 10);
      EXPECT_EQ(host.requests[0][2], 0xFF);
      EXPECT_EQ(host.requests[0][10], 0);
    }
  }
}

TEST(TextFrames, AnAnchoredFrameHoldsItsStoryAsAnEmbeddedBlock) {
  CFImportTestAccess access;
  SHAPE_RECORD shape = FrameShape(access);
  shape.flags |= kShapeStroked;
  shape.stroke_weight = 20;
  shape.fill_color = 0x00FF00;
  AddShape(access, shape);
  // The size has to be read before the commit, which empties the story's buffer.
  const std::uint32_t story_bytes = access.TextBoxStory()[0].block.Size();
  std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({3});
  const CFHostBlock block = CommitAndAttach(access, blocks);
  const auto objects = AnchoredObjects(block);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].Kind(), kObjectTextFrame);
  // The stroke widens the frame by half its weight on each side.
  EXPECT_EQ(objects[0].Width(), 1440 + 20);
  // The 72 bytes around the story are 14 in front of it and 58 behind it.
  ASSERT_EQ(objects[0].DataSize(), story_bytes + 72);
  const std::uint8_t* frame = objects[0].Data();
  EXPECT_EQ(le::U16(frame, 0), 1800);
  EXPECT_EQ(le::U16(frame, 2), 1);
  EXPECT_EQ(le::U32(frame, 4), 14u);
  CFHostBlock inner;
  inner.Attach(frame + 14, story_bytes);
  EXPECT_EQ(inner.Text(), u"One\nTwo\nThree\n");
  // Four bytes after the story comes the length of the document information, 48, and then the
  // information itself. That length does not count its own four bytes, so it matches the header
  // size read below.
  const std::uint8_t* info = frame + 14 + story_bytes + 4;
  EXPECT_EQ(le::U32(info, 0), 48u);
  const HOST_DOC_INFO<const std::uint8_t> header(info + 4);
  EXPECT_EQ(header.HeaderSize(), 48);
  // The frame's inset of 144 becomes the left margin of the embedded document, and the fill colour
  // its background.
  EXPECT_EQ(header.LeftMargin(), 144);
  EXPECT_EQ(header.Background(), 0x00FF00u);
  EXPECT_EQ(header.FrameStrokeWeight(), 20);
  // The story is spent: committing it again writes nothing.
  EXPECT_EQ(access.TextBoxStory()[0].block.Size(), 0u);
}

TEST(TextFrames, AFrameInLineBecomesAnObjectCharacterWithItsRecord) {
  CFImportTestAccess access;
  SHAPE_RECORD shape = FrameShape(access);
  shape.flags |= kShapeInline;
  shape.name_id = static_cast<int>(access.MutableNames().Add(u"Frame"));
  AddShape(access, shape);
  // A picture anchored after the frame moves with the text.
  AddShape(access, PictureShape(access, 0, 0));
  const std::uint32_t story_bytes = access.TextBoxStory()[0].block.Size();
  // The frame is shape 1 and goes to position 6, in front of the "w". The picture is shape 2, at
  // 11 in the old text, which the inserted character moves to 12.
  std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({6, 11});
  access.Commit(blocks);

  CFHostBlock block;
  block.Attach(blocks[0].block.Data(), blocks[0].block.Size(), CFHostBlock::kCollectStrings);
  // The escape ends at the "w", which is not a hexadecimal digit, so the text holds the object
  // character 1 followed by "wo".
  EXPECT_EQ(block.Text(), u"One\nT\x1wo\nThree\n");
  // One more character makes the run 15 long. The paragraph that holds the object grows at its
  // end, from 5-8 to 5-9, and the one after it moves as a whole, from 9-14 to 10-15.
  EXPECT_EQ(block.Run(0).Length(), 15);
  EXPECT_EQ(block.Paragraph(0).End(), 4);
  EXPECT_EQ(block.Paragraph(1).Start(), 5);
  EXPECT_EQ(block.Paragraph(1).End(), 9);
  EXPECT_EQ(block.Paragraph(2).Start(), 10);
  EXPECT_EQ(block.Paragraph(2).End(), 15);
  ASSERT_EQ(block.Count(kObjectTable), 1u);
  const auto object = *block.Objects().begin();
  EXPECT_EQ(object.Kind(), kObjectTextFrame);
  EXPECT_EQ(object.Width(), 1440);
  EXPECT_EQ(object.DataSize(), story_bytes + 72);
  ASSERT_TRUE(block.HasSection(kSectionObjectExtensions));
  EXPECT_EQ(block.ObjectExtension(0).NameId(), 1);
  EXPECT_EQ(block.Strings(), std::vector<std::u16string>{u"Frame"});
  // The picture's anchor moved to its paragraph's new start.
  const auto anchored = AnchoredObjects(block);
  ASSERT_EQ(anchored.size(), 1u);
  EXPECT_EQ(anchored[0].AnchorPosition(), 10);
}

// A frame in line with a block of `length` characters (its terminator
// besides): an object character while the block can take one more (its
// positions reach 65535 with the terminator), an anchored record beyond.
// Its 16-bit width saturates.
TEST(TextFrames, AFrameInLineAtTheBlocksLimitIsWrittenAnchored) {
  for (const std::uint16_t length : {65533, 65534}) {
    CFImportTestAccess access;
    SHAPE_RECORD shape = FrameShape(access);
    shape.flags |= kShapeInline;
    shape.right = 70000;
    AddShape(access, shape);
    const std::u16string text = std::u16string(length - 1, u'x') + u"\n";
    std::vector<PARAGRAPH_RECORD> blocks(1);
    CFTextBlockBuilder builder = TextBuilder(text, {{1, 1, length}});
    builder.Add<HOST_PARA_FORMAT>(kParaFormatTable);
    blocks[0].block = BufferOf(builder);
    blocks[0].anchors.push_back(ANCHOR_ENTRY{0, 0, 2, 1, 0});
    const CFHostBlock block = CommitAndAttach(access, blocks);
    const bool fits = length < 65534;
    EXPECT_EQ(block.TextLength(), fits ? length + 1u : length) << length;
    EXPECT_EQ(block.Paragraph(0).End(), fits ? length + 1u : length) << length;
    EXPECT_EQ(block.Count(kObjectTable), fits ? 1u : 0u) << length;
    EXPECT_EQ(block.AnchoredObjects().size(), fits ? 0u : 1u) << length;
    if (fits) {
      EXPECT_EQ((*block.Objects().begin()).Width(), 0xFFFF);
    } else {
      EXPECT_EQ((*block.AnchoredObjects().begin()).Kind(), kObjectTextFrame);
      EXPECT_EQ((*block.AnchoredObjects().begin()).Width(), 70000);
    }
  }
}

// Only the group is anchored; its members are the level 2 shapes that follow it in the list. The
// group itself leaves no record. A member's place is the group's corner plus its offset from the
// group's origin: 1000 + 0 and 1000 + 2000, both at Y 500.
TEST(ObjectCommit, GroupsAreWrittenAsTheirMembers) {
  CFImportTestAccess access;
  access.Sections() = {Page()};
  SHAPE_RECORD group;
  group.level = 1;
  group.flags = kShapeTopLevel | kShapeGroup;
  group.left = 1000;
  group.top = 0;
  group.right = 5000;
  group.bottom = 2000;
  group.group_origin_x = 0;
  group.group_origin_y = 0;
  group.wrap_left = group.wrap_top = group.wrap_right = group.wrap_bottom = 0;
  group.horizontal_relative_to = 0;
  AddShape(access, group);
  for (const int left : {0, 2000}) {
    SHAPE_RECORD member = PictureShape(access, left, 500);
    member.level = 2;
    // Replaces the flags from PictureShape, since a member must not be marked as a top-level
    // shape.
    member.flags = kShapeInParentSpace;
    AddShape(access, member);
  }
  // A dropped member is not written.
  SHAPE_RECORD dropped = PictureShape(access, 0, 0);
  dropped.level = 2;
  dropped.flags = kShapeDropped;
  AddShape(access, dropped);
  std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({1});
  const CFHostBlock block = CommitAndAttach(access, blocks);
  const auto objects = AnchoredObjects(block);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].X(), 1000);
  EXPECT_EQ(objects[1].X(), 3000);
  EXPECT_EQ(objects[0].Y(), 500);
  EXPECT_EQ(objects[1].Width(), 2000);
}

TEST(ObjectCommit, BrokenReferencesWriteNothing) {
  CFImportTestAccess access;
  SHAPE_RECORD no_picture = PictureShape(access, 0, 0);
  // Both numbers lie past the end of their lists, so neither shape has anything to show and both
  // are skipped.
  no_picture.picture = 99;
  AddShape(access, no_picture);
  SHAPE_RECORD no_story = FrameShape(access);
  no_story.story_first = 50;
  AddShape(access, no_story);
  SHAPE_RECORD empty = PictureShape(access, 0, 0);
  empty.right = empty.left;
  empty.bottom = empty.top - 5;  // a negative height is written as it is
  AddShape(access, empty);
  // The valid shape comes after the two broken ones, so its record also shows that a skipped shape
  // does not stop the rest. Its anchor moves from 14 to the paragraph start, 9.
  std::vector<PARAGRAPH_RECORD> blocks = AnchoredIn({1, 1, 14});
  blocks[0].anchors.push_back(ANCHOR_ENTRY{0, 7, 1, 1000, 0});  // no such shape
  blocks[0].anchors.push_back(ANCHOR_ENTRY{0, -3, -8, 0, 0});   // no shape at all
  const std::vector<std::uint8_t> before(blocks[0].block.Data(), blocks[0].block.Data() + blocks[0].block.Size());
  const CFHostBlock block = CommitAndAttach(access, blocks);
  const auto objects = AnchoredObjects(block);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].Width(), 0);
  EXPECT_EQ(objects[0].Height(), -5);
  EXPECT_EQ(objects[0].AnchorPosition(), 9);
}

}  // namespace

namespace {

// A block of "ab\ncd\n" whose second paragraph is the second cell of a
// one-row table: left edge 3000, width 4000, borders 10, distances 100 at
// the sides and 50 at the top.
CFByteBuffer CellBlock() {
  CFTextBlockBuilder builder = TextBuilder(u"ab\ncd\n", {{1, 1, 3}, {1, 4, 6}});
  builder.Add<HOST_PARA_FORMAT>(kParaFormatTable);
  HOST_TABLE table(builder.AddToTable(kTableTable, HOST_TABLE<std::uint8_t>::SizeFor(1, 2)));
  table.SetRows(1);
  table.SetColumns(2);
  const std::int32_t edges[2] = {0, 3000};
  for (std::uint32_t i = 0; i < 2; ++i) {
    auto cell = table.Cell(i);
    // The cells follow the paragraphs of three characters each: cell 0 covers 1-3 and cell 1
    // covers 4-6.
    cell.SetTextStart(static_cast<std::uint16_t>(1 + 3 * i));
    cell.SetTextEnd(static_cast<std::uint16_t>(3 + 3 * i));
    cell.SetLeftEdge(edges[i]);
    cell.SetWidth(i == 0 ? 3000 : 4000);
    cell.SetCellFormat(1);
  }
  std::uint8_t* format = builder.AddToTable(kCellFormatTable, HOST_CELL_FORMAT::kPrefixSize);
  for (unsigned side = 0; side < 4; ++side) {
    // The format starts with four border widths of two bytes, one for each side, followed by four
    // signed distances in the same order of sides from byte 8 on.
    le::PutU16(format, 2 * side, 10);
    le::PutI16(format, 8 + 2 * side, side == kSideTop ? 50 : 100);
  }
  return BufferOf(builder);
}

TEST(ObjectLayout, ShapesInTableCellsArePlacedAgainstTheirCell) {
  struct Case {
    std::uint32_t flags;
    int alignment;  // against the margin
    int position;   // of the anchor
    int x, y;
  };
  // Cl = 10 + 3000 + 100; inside the cell F = 4000 - 2000 - 2 x 100 - 2 x 10.
  const Case cases[] = {
  // Placed 500 below the top of the page: 500 - 1440 from the first line,
  // unless it is first in its cell.
      {kShapeInTable, 0, 5, 200 - 3110, 500 - 1440},
      {kShapeInTable | kShapeLayoutInCell, 0, 4, 200, 500 - 50},         // first in its cell
      {kShapeInTable | kShapeLayoutInCell, 2, 6, 1780 / 2, 500 - 1440},  // not first
      {kShapeInTable | kShapeLayoutInCell, 3, 6, 1780, 500 - 1440},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    SHAPE_RECORD shape = PictureShape(access, 200, 500);
    shape.flags |= c.flags;
    shape.horizontal_relative_to = 0;
    shape.horizontal_alignment = c.alignment;
    shape.vertical_relative_to = 1;
    AddShape(access, shape);
    std::vector<PARAGRAPH_RECORD> blocks(1);
    blocks[0].block = CellBlock();
    blocks[0].anchors.push_back(ANCHOR_ENTRY{0, 0, c.position, 1, 0});
    const CFHostBlock block = CommitAndAttach(access, blocks);
    const auto objects = AnchoredObjects(block);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].X(), c.x) << c.flags << " " << c.alignment;
    EXPECT_EQ(objects[0].Y(), c.y) << c.flags << " " << c.alignment;
  }
}

TEST(ObjectCommit, OleObjectsAreNumberedInTheOrderTheyAreWritten) {
  CFImportTestAccess access;
  std::vector<PICTURE_RECORD> pictures(2);
  for (PICTURE_RECORD& picture : pictures) {
    picture.kind = kPictureKindOleStorage;
    std::memset(picture.data.Resize(10), 0xAB, 10);
    picture.width = 1440;
    picture.height = 720;
    picture.flags = kPictureMoveLocked;
  }
  // Each record is a prefix of 20 bytes and 68 bytes of data: 42 in front of the storage, the 10
  // of the storage and 16 behind it.
  std::vector<std::uint8_t> bytes(2 * (20 + 10 + 58));
  CFByteWriter out(bytes.data(), bytes.size());
  EXPECT_EQ(access.WriteObjects(out, pictures, false), bytes.size());
  out.Finish();
  for (std::uint32_t i = 0; i < 2; ++i) {
    const std::uint8_t* record = bytes.data() + i * (20 + 68);
    const HOST_INLINE_OBJECT<const std::uint8_t> prefix(record);
    EXPECT_EQ(prefix.Kind(), kObjectOle);
    // The lock flag set on the picture does not reach a record written in line.
    EXPECT_EQ(prefix.Flags(), kObjectIsOle);
    EXPECT_EQ(prefix.DataSize(), 68u);
    const HOST_OLE_HEADER<const std::uint8_t> header(prefix.Data());
    EXPECT_EQ(header.ObjectNumber(), i + 1);
    EXPECT_EQ(header.StorageSize(), 10u);
    EXPECT_EQ(OleStorageOf({prefix.Data(), 68}).size(), 10u);
    // At 96 dpi a pixel is 15 twips, so 1440 x 720 twips become 96 x 48.
    EXPECT_EQ(le::U32(prefix.Data(), 42 + 10 + 8), 96u);  // pixels at 96 dpi
    EXPECT_EQ(le::U32(prefix.Data(), 42 + 10 + 12), 48u);
    // Writing uses up the storage, so the same pictures cannot be written a second time.
    EXPECT_EQ(pictures[i].data.Size(), 0u);
  }
}

}  // namespace

namespace {

// "ab\n" in two runs, the second carrying mark 5, with run extensions
// (styles 1 and 2) and one section break over the whole text.
CFByteBuffer MarkedBlock() {
  // The first run stops after "ab", which leaves the line break at position 3 for the marked run.
  CFTextBlockBuilder builder = TextBuilder(u"ab\n", {{1, 1, 3}}, 2);
  auto marked = builder.Add<HOST_RUN>(kRunTable);
  marked.SetCharFormat(1);
  marked.SetStart(3);
  marked.SetLength(1);
  marked.SetMarkId(5);
  marked.SetMarkKind(1);
  builder.Add<HOST_PARA_FORMAT>(kParaFormatTable);
  // Run extensions go with the runs by index, so there must be one for each run, in the same
  // order. The style is the first value of each.
  for (const std::uint16_t style : {1, 2}) le::PutU16(builder.AddToSection(kSectionRunExtensions, 18), 0, style);
  HOST_SECTION_BREAK<std::uint8_t> section(builder.AddToSection(kSectionBreaks, 22, 1));
  section.SetPageFormat(1);
  section.SetFirst(1);
  // The section reaches position 4, the terminator after the three characters of text.
  section.SetLast(4);
  return BufferOf(builder);
}

// One object character with its record of `size` bytes inserted into the
// block; the record's offset.
std::size_t InsertInline(PARAGRAPH_RECORD& record, std::uint32_t size, std::int32_t position,
                         std::uint16_t transparency = 0) {
  CFBlockObjectEdits edits(record.block);
  edits.AddInline(size, position, 0, transparency);
  edits.Apply(record.block);
  return edits.InlineOffset(0);
}

// The edits of one block are made at once: object characters at several
// positions (two at one position, one at the end), an anchored record that
// follows the characters before its anchor, and names.
TEST(BlockObjectEdits, ManyObjectsGoIntoTheBlockAtOnce) {
  PARAGRAPH_RECORD record;
  record.block = ThreeParagraphs();  // "One\nTwo\nThree\n"
  CFBlockObjectEdits edits(record.block);
  const std::uint32_t first = edits.AddName(u"First");
  EXPECT_EQ(edits.AddName(u"Second"), 2u);
  EXPECT_EQ(edits.AddName(u"First"), first);
  struct Added {
    std::int64_t position;
    std::uint16_t name;
    std::uint8_t mark;  // in the record's data
  };
  const Added added[] = {{6, 1, 'A'}, {1, 0, 'B'}, {6, 2, 'C'}, {99, 0, 'D'}};
  for (const Added& a : added) edits.AddInline(20 + 1, a.position, a.name, 0)[20] = a.mark;
  std::uint8_t* anchored = edits.AddAnchored(60 + 4);
  HOST_ANCHORED_OBJECT<std::uint8_t>(anchored).SetAnchorPosition(9);
  HOST_ANCHORED_OBJECT<std::uint8_t>(anchored).SetDataSize(4);
  EXPECT_EQ(edits.AddAnchored(60), nullptr);
  edits.Apply(record.block);

  CFHostBlock block;
  block.Attach(record.block.Data(), record.block.Size(), CFHostBlock::kCollectStrings);
  EXPECT_EQ(block.Text(), u"\x1One\nT\x1\x1wo\nThree\n\x1");
  EXPECT_EQ(block.Run(0).Length(), 18);
  const std::uint16_t paragraphs[3][2] = {{1, 5}, {6, 11}, {12, 18}};
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(block.Paragraph(i).Start(), paragraphs[i][0]) << i;
    EXPECT_EQ(block.Paragraph(i).End(), paragraphs[i][1]) << i;
  }
  std::string order;
  for (const auto object : block.Objects()) order.push_back(static_cast<char>(object.Data()[0]));
  EXPECT_EQ(order, "BACD");
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(record.block.Data()[edits.InlineOffset(i) + 20], added[i].mark) << i;
  }
  const std::uint16_t names[] = {0, 1, 2, 0};
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(block.ObjectExtension(i).NameId(), names[i]) << i;
  EXPECT_EQ(block.Strings(), (std::vector<std::u16string>{u"First", u"Second"}));
  const auto objects = AnchoredObjects(block);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].AnchorPosition(), 12) << "the start of its paragraph, three characters on";
}

TEST(TextFrames, AnObjectInsertedAtTheEndOfAMarkedRunGetsARunOfItsOwn) {
  for (const std::uint16_t transparency : {0, 128}) {
    PARAGRAPH_RECORD record;
    record.block = MarkedBlock();
    const std::size_t at = InsertInline(record, 20 + 8, 99, transparency);
    CFHostBlock block;
    block.Attach(record.block.Data(), record.block.Size());
    EXPECT_EQ(block.Text(), u"ab\n\x1");
    ASSERT_EQ(block.Count(kRunTable), 3u);
    EXPECT_EQ(block.Run(1).MarkId(), 5);
    EXPECT_EQ(block.Run(2).Start(), 4);
    EXPECT_EQ(block.Run(2).Length(), 1);
    EXPECT_EQ(block.Run(2).MarkId(), 0);
    EXPECT_EQ(block.Run(2).MarkKind(), 0);
    EXPECT_EQ(block.RunExtension(2).CharStyle(), 2);
    EXPECT_EQ(block.Paragraph(0).End(), 4);
    EXPECT_EQ(block.SectionBreak(0).Last(), 5);
    ASSERT_EQ(block.Count(kObjectTable), 1u);
    const auto object = *block.Objects().begin();
    EXPECT_EQ(object.RecordBytes(), record.block.Data() + at);
    EXPECT_EQ(object.DataSize(), 8u);
    EXPECT_EQ(block.HasSection(kSectionObjectExtensions), transparency != 0);
    if (transparency != 0) {
      EXPECT_EQ(block.ObjectExtension(0).Transparency(), 128);
    }
  }
}

}  // namespace

namespace {

TEST(TextFrames, InsertedObjectsMoveTheCellsAfterThem) {
  struct Case {
    std::int32_t position;
    std::uint16_t cells[2][2];
  };
  // The cells hold 1-3 and 4-6.
  for (const Case& c : {Case{5, {{1, 3}, {4, 7}}}, Case{1, {{1, 4}, {5, 7}}}, Case{7, {{1, 3}, {4, 6}}}}) {
    PARAGRAPH_RECORD record;
    record.block = CellBlock();
    InsertInline(record, 20, c.position);
    CFHostBlock block;
    block.Attach(record.block.Data(), record.block.Size());
    ASSERT_EQ(block.Tables().size(), 1u);
    const auto table = *block.Tables().begin();
    for (std::uint32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(table.Cell(i).TextStart(), c.cells[i][0]) << c.position << " " << i;
      EXPECT_EQ(table.Cell(i).TextEnd(), c.cells[i][1]) << c.position << " " << i;
    }
    EXPECT_EQ(block.Text()[static_cast<std::size_t>(c.position) - 1], u'\x1');
  }
}

}  // namespace
