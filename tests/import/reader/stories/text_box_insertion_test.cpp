// The insertion of text boxes: the captured content of the shapes that a
// story's blocks anchor is read as text-box stories, whose blocks go to the
// text-box list under their shapes; groups give their members' boxes, and
// dropped shapes and written anchors none. Also the page limit of the
// pictures of a header story.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/hostblock/host_block.h"
#include "import/reader/import_filter.h"
#include "platform/unicode.h"
#include "support/docx_packages.h"

// Reads a one-paragraph main document as the import does, up to its
// content pass, and then lets the tests file shapes with captured content
// and insert their text boxes.
class CFImportTestAccess {
 public:
  explicit CFImportTestAccess(docxfx::Bytes package = docxfx::Docx("<w:p><w:r><w:t>Main</w:t></w:r></w:p>"))
      : bytes_(std::move(package)),
        import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.host_version_ = 1800;
    import_.feature_mask_ = CFImport::FeatureMaskForVersion(1800);
    import_.OpenPackage(bytes_.data(), bytes_.size());
    import_.fields_.assign(kInitialFieldRecords, FIELD_RECORD{});
    import_.CreateCaptureWriter();
    import_.main_store_.Reserve();
    import_.AddDefaultParagraphRecord();
    import_.ReadContentTypes();
    import_.ReadPackageRelationships();
    import_.ResolveStandardParts();
    import_.ReadFontTable();
    import_.ReadTheme();
    import_.ReadSettings();
    import_.ReadMainDocument(CFImport::kStructurePass);
    import_.ReadNumbering();
    import_.ReadStyles();
    import_.ReadMainDocument(CFImport::kContentPass);
  }

  // A shape holding `content` (empty: none captured); returns its 1-based
  // index.
  int AddShape(std::u16string content, std::uint32_t flags = 0, int level = 1) {
    SHAPE_RECORD& shape = import_.shapes_.emplace_back();
    shape.flags |= flags;
    shape.level = level;
    shape.right = 3000;
    if (!content.empty()) {
      shape.captured_content = std::move(content);
      shape.flags |= kShapeCapturedContent;
    }
    return static_cast<int>(import_.shapes_.size());
  }
  SHAPE_RECORD& Shape(int number) { return import_.shapes_[static_cast<std::size_t>(number) - 1]; }

  // An anchor of `shape` in the main story's first block, or in the default
  // header of the first section.
  void Anchor(int shape, std::int32_t flags = 0, bool in_header = false) {
    Anchoring(in_header).anchors.push_back(ANCHOR_ENTRY{0, 0, 1, shape, flags});
  }
  // A copy of the main story's block as the first section's default header.
  void AddHeaderStory() {
    PARAGRAPH_RECORD copy;
    const CFByteBuffer& block = import_.main_story_.at(0).block;
    std::memcpy(copy.block.Resize(block.Size()), block.Data(), block.Size());
    import_.sections_.at(0).stories[SLOT_DEFAULT_HEADER].push_back(std::move(copy));
  }

  void InsertInMain() {
    import_.InsertTextBoxes(STORY_TEXT_BOX_IN_MAIN, 0, import_.main_story_.size());
  }
  void InsertInHeader() {
    import_.story_kind_ = STORY_HEADER_FOOTER;
    import_.current_slot_ = SLOT_DEFAULT_HEADER;
    import_.InsertTextBoxes(STORY_TEXT_BOX_IN_HEADER_FOOTER, 0, 1);
  }
  int StoryKind() const { return import_.story_kind_; }
  void ReadHeadersFooters() { import_.ReadHeadersFooters(); }
  // The anchors of the default header of section `index`.
  std::size_t HeaderAnchors(std::size_t index) const {
    return import_.sections_.at(index).stories[SLOT_DEFAULT_HEADER].at(0).anchors.size();
  }

  // The text of a shape's text-box story, block after block.
  std::u16string BoxText(int number) {
    const SHAPE_RECORD& shape = Shape(number);
    std::u16string text;
    for (int i = 0; i < shape.story_count; ++i) {
      const PARAGRAPH_RECORD& record = import_.text_box_story_.at(static_cast<std::size_t>(shape.story_first - 1 + i));
      CFHostBlock block;
      block.Attach(record.block.Data(), record.block.Size());
      text += block.Text();
    }
    return text;
  }
  std::size_t TextBoxBlocks() const { return import_.text_box_story_.size(); }

 private:
  PARAGRAPH_RECORD& Anchoring(bool in_header) {
    return in_header ? import_.sections_.at(0).stories[SLOT_DEFAULT_HEADER].at(0) : import_.main_story_.at(0);
  }

  docxfx::Bytes bytes_;
  CFImport import_;
};

namespace {

// Captured content of a box with paragraphs `texts`, as the capture writes it.
std::u16string Box(const std::vector<std::string>& texts, std::string_view root = "w:txbxContent") {
  std::string xml =
      "<" + std::string(root) + " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
  for (const std::string& text : texts) xml += "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  return platform::ToUtf16(xml + "</" + std::string(root) + ">");
}

int ErrorCode(CFImportTestAccess& access) {
  try {
    access.InsertInMain();
  } catch (const CFError& error) {
    return error.code;
  }
  return 0;
}

TEST(TextBoxInsertion, BoxesAndGroupMembersAreReadUnderTheirShapes) {
  CFImportTestAccess access;
  const int plain = access.AddShape(Box({"Plain", "Two"}));
  const int group = access.AddShape(Box({"Group's own"}), kShapeGroup);
  const int member1 = access.AddShape(Box({"Member one"}), 0, 2);
  const int inner_group = access.AddShape(Box({"Inner group"}), kShapeGroup, 2);
  const int dropped_member = access.AddShape(Box({"Dropped member"}), kShapeDropped, 3);
  const int member2 = access.AddShape(Box({"Member two"}), 0, 3);
  const int dropped = access.AddShape(Box({"Dropped"}), kShapeDropped);
  const int written = access.AddShape(Box({"Written"}));
  const int after_group = access.AddShape(Box({"Not anchored"}));
  access.Anchor(plain);
  access.Anchor(group);
  access.Anchor(dropped);
  access.Anchor(written, kAnchorDone);
  access.Anchor(0);
  access.Anchor(999);
  access.InsertInMain();

  struct Expected {
    int shape;
    std::u16string text;
    bool captured_left;  // the shape still holds its captured content (an anchored group is not visited)
  };
  const std::vector<Expected> expected = {
      {plain, u"Plain\nTwo", false},     {group, u"", true},          {member1, u"Member one", false},
      {inner_group, u"", false},         {dropped_member, u"", false}, {member2, u"Member two", false},
      {dropped, u"", true},              {written, u"", true},        {after_group, u"", true},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.shape);
    EXPECT_EQ(access.BoxText(e.shape), e.text);
    EXPECT_EQ((access.Shape(e.shape).flags & kShapeCapturedContent) != 0, e.captured_left);
  }
  // The default block, then the boxes in the order read.
  EXPECT_EQ(access.Shape(plain).story_first, 2);
  EXPECT_EQ(access.Shape(member1).story_first, 3);
  EXPECT_EQ(access.Shape(member2).story_first, 4);
  EXPECT_EQ(access.TextBoxBlocks(), 4u);
  EXPECT_EQ(access.StoryKind(), STORY_MAIN);
}

TEST(TextBoxInsertion, TextWidthAndAStoryTakenFromTheShapeType) {
  CFImportTestAccess access;
  const int wide = access.AddShape(Box({"Wide"}));
  access.Shape(wide).left = 1000;
  access.Shape(wide).right = 6000;
  access.Shape(wide).stroke_weight = 20;
  const int narrow = access.AddShape(Box({"Narrow"}));
  access.Shape(narrow).right = 100;
  // A story inherited from a shape type is replaced by the shape's own.
  const int typed = access.AddShape(Box({"Own"}), 0x800);
  access.Shape(typed).story_first = 1;
  access.Shape(typed).story_count = 7;
  for (int shape : {wide, narrow, typed}) access.Anchor(shape);
  access.InsertInMain();
  EXPECT_EQ(access.Shape(wide).content_width, 5000 - 144 - 144 - 20);
  EXPECT_EQ(access.Shape(narrow).content_width, 0);
  EXPECT_EQ(access.Shape(typed).story_count, 1);
  EXPECT_EQ(access.BoxText(typed), u"Own");
  EXPECT_EQ(access.Shape(typed).flags & 0x800, 0u);
}

TEST(TextBoxInsertion, ALongBoxIsHandedOverInSeveralBlocks) {
  CFImportTestAccess access;
  const std::vector<std::string> paragraphs(20, std::string(2499, 'b'));  // 50000 units
  const int box = access.AddShape(Box(paragraphs));
  access.Anchor(box);
  access.InsertInMain();
  EXPECT_GT(access.Shape(box).story_count, 1);
  const std::u16string text = access.BoxText(box);
  EXPECT_EQ(std::count(text.begin(), text.end(), u'b'), 20 * 2499);
}

TEST(TextBoxInsertion, ABoxAnchoredInAHeaderIsReadAsAHeaderBox) {
  CFImportTestAccess access;
  access.AddHeaderStory();
  const int box = access.AddShape(Box({"In header"}));
  access.Anchor(box, 0, true);
  access.InsertInHeader();
  EXPECT_EQ(access.BoxText(box), u"In header");
  EXPECT_EQ(access.StoryKind(), STORY_HEADER_FOOTER);
}

// The tall-picture limit of a header follows its section's page height.
TEST(HeaderStory, DropsPicturesOfHalfItsSectionsPageHeight) {
  const std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"h1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\""
      " Target=\"header1.xml\"/>"
      "<Relationship Id=\"h2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\""
      " Target=\"header2.xml\"/></Relationships>";
  // An anchored drawing 3000 twips high.
  const std::string header =
      "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
      " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><w:p><w:r><w:drawing>"
      "<wp:anchor><wp:extent cx=\"635\" cy=\"1905000\"/></wp:anchor></w:drawing></w:r></w:p></w:hdr>";
  const std::string body =
      "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/><w:pgSz w:w=\"12240\" w:h=\"6000\"/>"
      "</w:sectPr></w:pPr></w:p><w:p/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h2\"/></w:sectPr>";
  CFImportTestAccess access(docxfx::ZipOf(docxfx::MinimalParts(
      docxfx::DocumentXml(body), {{"word/_rels/document.xml.rels", relationships},
                                  {"word/header1.xml", header},
                                  {"word/header2.xml", header}})));
  access.ReadHeadersFooters();
  EXPECT_EQ(access.HeaderAnchors(0), 0u);  // 3000 of 6000
  EXPECT_EQ(access.HeaderAnchors(1), 1u);  // 3000 of 15840
}

TEST(TextBoxInsertion, CapturedContentThatIsNoBoxGivesCode2) {
  const std::vector<std::u16string> contents = {
      Box({"x"}, "w:p"),
      u"<w:txbxContent xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p>",
      u"<w:txbxContent><w:p/></w:txbxContent>",
  };
  for (const std::u16string& content : contents) {
    CFImportTestAccess access;
    access.Anchor(access.AddShape(content));
    EXPECT_EQ(ErrorCode(access), FILTER_MALFORMED) << platform::ToUtf8(content);
  }
}

}  // namespace
