// The VML reader: w:pict and w:object read against a package's
// relationships into the shape, picture, anchor and OLE object records.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "import/reader/import_filter.h"
#include "platform/unicode.h"
#include "support/docx_packages.h"
#include "support/drawing_packages.h"

namespace {

constexpr std::string_view kDefaults =
    R"(<Default Extension="png" ContentType="image/png"/>)"
    R"(<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>)";

// A picture, an embedded object, an object part of another content type,
// an external object and a picture outside the package.
constexpr std::string_view kDocumentRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="png" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
    R"(Target="media/image1.png"/>)"
    R"(<Relationship Id="ole" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject" )"
    R"(Target="embeddings/oleObject1.bin"/>)"
    R"(<Relationship Id="olexml" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject" )"
    R"(Target="embeddings/object.xml"/>)"
    R"(<Relationship Id="oleout" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject" )"
    R"(Target="file:///C:/a.bin" TargetMode="External"/>)"
    R"(<Relationship Id="file" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
    R"(Target="file:///C:/My%20Pictures/a.png" TargetMode="External"/>)"
    R"(</Relationships>)";

// The contents are filler, neither a real PNG nor a real storage; these tests look at part names
// and sizes. The 300 bytes of the picture return as data_size in the first test.
docxfx::Bytes VmlPackage() {
  return drawingfx::DrawingPackage(kDefaults, kDocumentRelationships,
                                   {{"word/media/image1.png", std::string(300, 'p')},
                                    {"word/embeddings/oleObject1.bin", std::string(512, 'o')},
                                    {"word/embeddings/object.xml", "<x/>"}});
}

// Begins with a space so that it can be appended directly to an element name, as Read does.
constexpr std::string_view kVmlNamespaces =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:v="urn:schemas-microsoft-com:vml")"
    R"( xmlns:o="urn:schemas-microsoft-com:office:office")"
    R"( xmlns:w10="urn:schemas-microsoft-com:office:word")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

}  // namespace

// Reads w:pict and w:object elements as the run handler meets them, with the
// main document of a package as the current part.
class CFImportTestAccess {
 public:
  // Brings the importer to the state in which the run handler can resolve relationship ids: the
  // package is opened first, then its content types, relationships and standard parts are read,
  // and the document's base is set last of these.
  CFImportTestAccess()
      : bytes_(VmlPackage()), import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.host_version_ = 1800;
    // The mask is derived from the same number as host_version_, so the two have to be changed
    // together.
    import_.feature_mask_ = CFImport::FeatureMaskForVersion(1800);
    import_.fields_.assign(kInitialFieldRecords, FIELD_RECORD{});
    import_.main_store_.Reserve();
    import_.OpenPackage(bytes_.data(), bytes_.size());
    import_.ReadContentTypes();
    import_.ReadPackageRelationships();
    import_.ResolveStandardParts();
    import_.SetDocumentBase();
    import_.ReadFontTable();
    import_.CreateCaptureWriter();
  }

  // w:pict holding `content`.
  void Pict(std::string_view content) { Read("w:pict", "", content); }
  // w:object with `attributes`, holding `content`.
  void Object(std::string_view attributes, std::string_view content) { Read("w:object", attributes, content); }

  // These accessors return live references into the importer. A further Pict or Object call can
  // change or move what they refer to, so take them again after it.
  const std::vector<SHAPE_RECORD>& Shapes() const { return import_.shapes_; }
  const std::vector<SHAPE_RECORD>& Shapetypes() const { return import_.shapetypes_; }
  const std::vector<PICTURE_RECORD>& Anchored() const { return import_.anchored_pictures_; }
  const std::vector<OLE_OBJECT_RECORD>& OleObjects() const { return import_.ole_objects_; }
  // Gives the store the importer is writing to now, reached through its pointer, and not
  // main_store_ by name.
  CFTextStore& Store() { return *import_.store_; }
  const CFStringPool& Names() const { return import_.object_names_; }
  // Ids are positive for named shapes and 0 for unnamed ones. The tests check for a positive id
  // first where a name is expected, since a negative value would become a huge index in the cast.
  std::u16string_view Name(int id) const { return import_.object_names_.String(static_cast<std::uint32_t>(id)); }
  // A number of 0 means that no shape is open, which is how every container should leave the
  // importer.
  int CurrentShape() const { return import_.current_shape_; }
  std::uint32_t StateFlags() const { return import_.StateFlags(); }
  // Without this switch a shape in line with the text stays in Shapes(), which many tests below
  // make use of. Call it before the markup is read.
  void PlaceInlinePictures() { import_.place_inline_pictures_ = true; }
  void SetHostOptions(std::uint32_t options) { import_.host_options_ = options; }
  // The second value is the height in twips from which a shape in a header or footer is dropped.
  // It matters only for that kind of story in these tests.
  void SetStoryKind(int kind, int half_page = 0) {
    import_.story_kind_ = kind;
    import_.page_half_limit_ = half_page;
  }

 private:
  // Parses one element as a document of its own. The importer is not reset in between, so shapes,
  // shapetypes and names of earlier calls remain, and later tests rely on that. The strings are
  // inserted as they are: quotes inside an attribute have to be written as entities.
  void Read(std::string_view element, std::string_view attributes, std::string_view content) {
    std::string xml = "<";
    xml.append(element).append(kVmlNamespaces).append(" ").append(attributes).append(">");
    xml.append(content).append("</").append(element).append(">");
    import_.InstallRootHandler(&CFImport::HandleRunContent);
    import_.RunSaxReader(platform::ToUtf16(xml));
  }

  // Built before import_ and destroyed after it, so the package bytes outlast the importer that
  // was given a pointer to them.
  docxfx::Bytes bytes_;
  CFImport import_;
};

namespace {

// What a shape has when its markup says nothing about stroke or fill.
constexpr std::uint32_t kDefaultFlags = kShapeStroked | kShapeFilled;
// A style that places a shape on the page, so that it stays anchored.
constexpr const char* kPlaced = "position:absolute;margin-left:10pt;margin-top:1in;width:100pt;height:50pt";

std::string Shape(std::string_view attributes, std::string_view children = "") {
  std::string xml = "<v:shape ";
  xml.append(attributes).append(">").append(children).append("</v:shape>");
  return xml;
}

// The style goes between double quotes, so a quoted value inside it needs single quotes or an
// entity.
std::string Styled(std::string_view style, std::string_view children = "") {
  return Shape("style=\"" + std::string(style) + "\"", children);
}

TEST(VmlShapes, APlacedPictureShapeKeepsItsPlaceSizeWrappingAndPicture) {
  CFImportTestAccess access;
  access.Pict(Shape(
      "id=\"Picture 7\" o:allowincell=\"f\" r:id=\"png\" style=\"position:absolute;margin-left:10pt;margin-top:1in;"
      "width:100pt;height:50pt;z-index:-251658240;mso-position-horizontal:center;"
      "mso-position-horizontal-relative:page;mso-position-vertical:bottom;mso-position-vertical-relative:line;"
      "mso-wrap-distance-left:12700;mso-wrap-distance-top:1pt;visibility:visible\"",
      "<v:imagedata r:id=\"png\" o:title=\"\"/><w10:wrap type=\"square\"/>"));

  ASSERT_EQ(access.Shapes().size(), 1u);
  const SHAPE_RECORD& shape = access.Shapes()[0];
  // Compares the complete set of flags, so one that is set without cause fails too. The negative
  // z-index gives the behind-text flag and the w10:wrap element the wrap flag; o:allowincell="f"
  // keeps the layout-in-cell flag out.
  EXPECT_EQ(shape.flags, kShapeStroked | kShapeFilled | kShapeTopLevel | kShapeBehindText | kShapeInParentSpace |
                             kShapeDirectInPict | kShapeWrapGiven | kShapeNameNormalised);
  EXPECT_EQ(shape.level, 1);
  // Lengths end up in twips: 10pt is 200 and 1in is 1440. The right and bottom edges add the size:
  // 200 + 2000 and 1440 + 1000.
  EXPECT_EQ(shape.left, 200);
  EXPECT_EQ(shape.top, 1440);
  EXPECT_EQ(shape.right, 2200);
  EXPECT_EQ(shape.bottom, 2440);
  // A negative z-index is moved up by 503316480, so -251658240 becomes 251658240; its place behind
  // the text is remembered by the flag alone.
  EXPECT_EQ(shape.z_order, 251658240);
  EXPECT_EQ(shape.horizontal_alignment, 2);
  EXPECT_EQ(shape.horizontal_relative_to, 1);
  EXPECT_EQ(shape.vertical_alignment, 3);
  EXPECT_EQ(shape.vertical_relative_to, 3);
  EXPECT_EQ(shape.wrap_type, WRAP_SQUARE);
  // A wrap distance without a unit is in EMU: 12700 / 635 is 20 twips, the same as the 1pt given
  // for the top.
  EXPECT_EQ(shape.wrap_left, 20);
  EXPECT_EQ(shape.wrap_top, 20);
  EXPECT_EQ(shape.kind, kShapeKindPicture);
  // Shape and picture numbers count from 1, so 1 refers to Anchored()[0] and 0 means none.
  EXPECT_EQ(shape.picture, 1);
  ASSERT_GT(shape.name_id, 0);
  EXPECT_EQ(access.Name(shape.name_id), u"Picture 7");

  // The id png appears on the shape and on its imagedata, yet one picture record is the result.
  ASSERT_EQ(access.Anchored().size(), 1u);
  EXPECT_EQ(access.Anchored()[0].part_name, u"/word/media/image1.png");
  EXPECT_EQ(access.Anchored()[0].data_size, 300u);
  ASSERT_EQ(access.Store().Anchors().size(), 1u);
  EXPECT_EQ(access.Store().Anchors()[0].shape, 1);
  EXPECT_EQ(access.Store().Anchors()[0].text_position, 1);
  EXPECT_EQ(access.CurrentShape(), 0);
}

TEST(VmlShapes, StyleLengthsPositionsAndZOrder) {
  struct Case {
    const char* style;
    int left, top, right, bottom, z;
    bool behind;
  };
  // For the z-index, -1 + 503316480 gives 503316479, while values below -503316480 stay as they
  // are; a number too large for an int becomes the largest int. In the quoted height the semicolon
  // does not end the declaration, so the value is useless and the later 1in counts. With the
  // absurd margin the left edge stops at the smallest int, and the right edge is still 1440
  // further on.
  const Case cases[] = {
      {"left:10pt;top:1in;width:1in;height:0.5in", 200, 1440, 1640, 2160, 0, false},
      // At story level a length needs its unit.
      {"left:10;top:7;width:1in;height:1in", 0, 0, 1440, 1440, 0, false},
      // "auto" changes nothing; unknown names and values are passed over.
      {"left:auto;width:1in;height:1in;top:auto;font-family:Arial;position:relative", 0, 0, 1440, 1440, 0, false},
      // A quoted value may hold ";".
      {"mso-fit:'a;b;c' ; width : 1in ;height:&quot;1;&quot;;height:1in", 0, 0, 1440, 1440, 0, false},
      {"width:1in;height:1in;z-index:-600000000", 0, 0, 1440, 1440, -600000000, true},
      {"width:1in;height:1in;z-index:-1", 0, 0, 1440, 1440, 503316479, true},
      {"width:1in;height:1in;z-index:-503316481", 0, 0, 1440, 1440, -503316481, true},
      {"width:1in;height:1in;z-index:99999999999", 0, 0, 1440, 1440, std::numeric_limits<int>::max(), false},
      // Absurd lengths saturate and the edges stay in range.
      {"margin-left:-99999999999in;width:1in;height:99999999999in", std::numeric_limits<int>::min(), 0,
       std::numeric_limits<int>::min() + 1440, std::numeric_limits<int>::max(), 0, false},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.Pict(Styled(c.style));
    ASSERT_EQ(access.Shapes().size(), 1u) << c.style;
    const SHAPE_RECORD& shape = access.Shapes()[0];
    EXPECT_EQ(shape.left, c.left) << c.style;
    EXPECT_EQ(shape.top, c.top) << c.style;
    EXPECT_EQ(shape.right, c.right) << c.style;
    EXPECT_EQ(shape.bottom, c.bottom) << c.style;
    EXPECT_EQ(shape.z_order, c.z) << c.style;
    // The flag follows the sign of the z-index as written. For -1 the stored value is positive and
    // the shape is still behind the text.
    EXPECT_EQ((shape.flags & kShapeBehindText) != 0, c.behind) << c.style;
  }
}

TEST(VmlShapes, AShapeWithoutWidthAndHeightIsDroppedWithItsChildren) {
  // Both sizes must come out positive. A bare 10 counts as nothing at story level because it has
  // no unit. The last three styles are malformed: a declaration without a name, without a value or
  // without a colon keeps the good ones after it from counting.
  for (const char* style : {"", "width:auto;height:auto", "width:1in", "width:1in;height:-1pt", "width:10;height:10",
                            ":x;width:1in;height:1in", "width:1in;height:;height:1in", "width 1in; height 1in"}) {
    CFImportTestAccess access;
    access.Pict(Styled(style, "<v:imagedata r:id=\"png\"/><v:textbox><w:txbxContent/></v:textbox>"));
    // The children go with the shape: no picture record may be left that no shape refers to, and
    // no anchor to a shape that is gone.
    EXPECT_TRUE(access.Shapes().empty()) << style;
    EXPECT_TRUE(access.Anchored().empty()) << style;
    EXPECT_TRUE(access.Store().Anchors().empty()) << style;
    EXPECT_EQ(access.CurrentShape(), 0) << style;
  }
  // A bullet, a name this filter uses for its own shapes, and a shape of
  // half the page's height or more in a header.
  for (const char* attributes : {"o:bullet=\"t\"", "id=\"_qm_ignore_7\""}) {
    CFImportTestAccess access;
    access.Pict(Shape(std::string(attributes) + " style=\"width:1in;height:1in\""));
    EXPECT_TRUE(access.Shapes().empty()) << attributes;
  }
  CFImportTestAccess header;
  header.SetStoryKind(STORY_HEADER_FOOTER, 1440);
  // One inch is 1440 twips and so exactly the limit, which already drops the shape.
  header.Pict(Styled("width:1in;height:1in"));
  EXPECT_TRUE(header.Shapes().empty());
  // 71.95pt is 1439 twips, one below the limit. The importer is the one used above, so the single
  // shape found must be this one.
  header.Pict(Styled("width:1in;height:71.95pt"));
  EXPECT_EQ(header.Shapes().size(), 1u);
}

TEST(VmlShapes, ElementsOfTheContainerAndTheirShapeTypes) {
  struct Case {
    const char* content;
    std::size_t shapes;
    int shape_type;
  };
  const std::string style = " style=\"position:absolute;width:1in;height:1in\"";
  const std::string rect = "<v:rect" + style + "/>";
  const std::string roundrect = "<v:roundrect" + style + "/>";
  const std::string oval = "<v:oval" + style + "/>";
  const std::string line = "<v:line" + style + " from=\"0,0\" to=\"10,10\"/>";
  const std::string unknown = "<v:shape" + style + " o:spt=\"500\"/>";
  const std::string text_box = "<v:shape" + style + " o:spt=\"202\"/>";
  // The table holds pointers into the strings above, which therefore have to outlive it. At story
  // level the reader takes v:rect and v:shape but not v:roundrect, v:oval or v:line. A shape type
  // it does not know, 500, leaves the shape in place with type 0.
  const Case cases[] = {
      {rect.c_str(), 1, 1}, {roundrect.c_str(), 0, 0}, {oval.c_str(), 0, 0},
      {line.c_str(), 0, 0}, {unknown.c_str(), 1, 0},   {text_box.c_str(), 1, 202},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.Pict(c.content);
    ASSERT_EQ(access.Shapes().size(), c.shapes) << c.content;
    // Without a shape there is no first element to look at.
    if (c.shapes != 0) {
      EXPECT_EQ(access.Shapes()[0].shape_type, c.shape_type) << c.content;
    }
  }
}

TEST(VmlShapes, FillsStrokesAndOpacity) {
  struct Case {
    const char* attributes;
    const char* children;
    std::uint32_t flags;  // of kShapeStroked | kShapeFilled | kShapeLayoutInCell | kShapeOle
    std::uint32_t fill;
    int stroke_weight;
    std::uint32_t opacity;
  };
  // Restricts the comparison to the four flags these attributes control, since placing the shape
  // sets others as well.
  constexpr std::uint32_t kMask = kShapeStroked | kShapeFilled | kShapeLayoutInCell | kShapeOle;
  // Colours are stored with blue in the high byte, so #ff0000 becomes 0x0000FF; 0x80000000 stands
  // where no colour is kept. Opacity is a fraction of 0x10000: both 0.5 and 32768f give 0x8000.
  // Stroke weights are twips, 2pt giving 40, with 15 as the default. A v:fill child has the last
  // word: its colour fills a shape marked as not filled, on="f" removes the fill, and a colour it
  // cannot parse discards the shape's blue.
  const Case cases[] = {
      {"fillcolor=\"#ff0000\" strokeweight=\"2pt\" opacity=\"0.5\" o:allowincell=\"t\"", "",
       kDefaultFlags | kShapeLayoutInCell, 0x0000FF, 40, 0x8000},
      // Not filled: the colour is not kept; a bare stroke weight is in EMU.
      {"fillcolor=\"red\" filled=\"f\" stroked=\"false\" strokeweight=\"12700\"", "", 0, 0x80000000, 20, 0x10000},
      // A colour that does not parse leaves the fill; a negative weight is passed over.
      {"fillcolor=\"nonsense\" strokeweight=\"-1pt\" opacity=\"x\" o:ole=\"\"", "", kDefaultFlags, 0x80000000, 15,
       0x10000},
      {"o:ole=\"t\" filled=\"false\"", "<v:fill color=\"#00ff00\" opacity=\"32768f\"/>", kDefaultFlags | kShapeOle,
       0x00FF00, 15, 0x8000},
      {"fillcolor=\"blue\"", "<v:fill on=\"f\"/>", kShapeStroked, 0x80000000, 15, 0x10000},
      {"fillcolor=\"blue\"", "<v:fill color=\"junk\"/>", kDefaultFlags, 0x80000000, 15, 0x10000},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.Pict(Shape(std::string(c.attributes) + " style=\"" + kPlaced + "\"", c.children));
    ASSERT_EQ(access.Shapes().size(), 1u) << c.attributes;
    const SHAPE_RECORD& shape = access.Shapes()[0];
    EXPECT_EQ(shape.flags & kMask, c.flags) << c.attributes << c.children;
    EXPECT_EQ(shape.fill_color, c.fill) << c.attributes << c.children;
    EXPECT_EQ(shape.stroke_weight, c.stroke_weight) << c.attributes;
    EXPECT_EQ(shape.opacity, c.opacity) << c.attributes << c.children;
  }
}

TEST(VmlShapes, PicturesFromImageDataAndFillRelationshipsAndLinks) {
  struct Case {
    const char* children;
    std::size_t pictures;
    const char16_t* part;
    const char16_t* linked;
    int kind;
  };
  const Case cases[] = {
      {"<v:fill r:id=\"png\" type=\"frame\"/>", 1, u"/word/media/image1.png", u"", 0},
      {"<v:imagedata r:id=\"file\"/>", 1, u"", u"C:\\My Pictures\\a.png", 1},
      {"<v:imagedata o:href=\"file:///C:/b%20c.png?x=1\"/>", 1, u"", u"C:\\b c.png", 1},
      {"<v:imagedata r:id=\"missing\" o:href=\"Unknown Format\"/>", 1, u"", u"Unknown Format", 1},
      // A relationship that does not exist or is no picture, and no link: no picture.
      {"<v:imagedata r:id=\"missing\"/>", 0, u"", u"", 0},
      {"<v:imagedata r:id=\"ole\"/><v:fill r:id=\"nothing\"/>", 0, u"", u"", 0},
      // The first picture stays.
      {"<v:imagedata r:id=\"png\"/><v:imagedata r:id=\"file\"/><v:fill r:id=\"file\"/>", 1, u"/word/media/image1.png",
       u"", 1},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.Pict(Styled(kPlaced, c.children));
    ASSERT_EQ(access.Shapes().size(), 1u) << c.children;
    ASSERT_EQ(access.Anchored().size(), c.pictures) << c.children;
    EXPECT_EQ(access.Shapes()[0].kind, c.kind) << c.children;
    // There is at most one picture, so its number equals the count, and 0 says that the shape has
    // none.
    EXPECT_EQ(access.Shapes()[0].picture, static_cast<int>(c.pictures)) << c.children;
    // The remaining checks read the first picture record, which does not exist in these cases.
    if (c.pictures == 0) continue;
    EXPECT_EQ(access.Anchored()[0].part_name, c.part) << c.children;
    EXPECT_EQ(access.Anchored()[0].linked_file, c.linked) << c.children;
  }
}

TEST(VmlShapes, AShapeInLineWithTheTextBecomesAnObjectCharacter) {
  CFImportTestAccess access;
  access.PlaceInlinePictures();
  access.Pict(Shape("id=\"Logo\" style=\"width:1in;height:0.5in\"", "<v:imagedata r:id=\"png\" o:title=\"\"/>"));
  // The character U+0001 holds the picture's place in the text; the record with its size and part
  // is in the store's list.
  EXPECT_EQ(access.Store().Text(), u"\x01");
  ASSERT_EQ(access.Store().Pictures().size(), 1u);
  const PICTURE_RECORD& picture = access.Store().Pictures()[0];
  EXPECT_EQ(picture.width, 1440);
  EXPECT_EQ(picture.height, 720);
  EXPECT_EQ(picture.text_position, 1);
  EXPECT_EQ(picture.part_name, u"/word/media/image1.png");
  ASSERT_GT(picture.name_id, 0);
  EXPECT_EQ(access.Name(picture.name_id), u"Logo");
  // Nothing of the container is left for the commit.
  EXPECT_TRUE(access.Shapes().empty());
  EXPECT_TRUE(access.Anchored().empty());
  EXPECT_TRUE(access.Store().Anchors().empty());

  // Wrapped, it stays an anchored shape.
  CFImportTestAccess wrapped;
  wrapped.PlaceInlinePictures();
  wrapped.Pict(Styled("width:1in;height:0.5in", "<v:imagedata r:id=\"png\"/><w10:wrap type=\"bogus\"/>"));
  EXPECT_TRUE(wrapped.Store().Text().empty());
  ASSERT_EQ(wrapped.Shapes().size(), 1u);
  // The mere presence of w10:wrap keeps the shape out of the text, even when its type is unknown
  // and is therefore read as WRAP_NONE.
  EXPECT_EQ(wrapped.Shapes()[0].wrap_type, WRAP_NONE);
}

TEST(VmlShapetypes, AShapeTakesTheShapetypeItNames) {
  CFImportTestAccess access;
  access.Pict(
      "<v:shapetype id=\"_x0000_t75\" coordsize=\"21600,21600\" o:spt=\"75\" path=\"m@4@5l@4@11@9@11@9@5xe\" "
      "style=\"mso-wrap-distance-left:25400\" filled=\"f\" stroked=\"f\">"
      "<v:imagedata r:id=\"png\"/><v:shapetype id=\"inner\" o:spt=\"3\"/></v:shapetype>" +
      Shape(std::string("type=\"#_x0000_t75\" style=\"") + kPlaced + "\"") +
      Shape(std::string("type=\"#nowhere\" style=\"") + kPlaced + "\""));
  ASSERT_EQ(access.Shapetypes().size(), 1u);  // a shapetype inside one is skipped
  EXPECT_EQ(access.Name(access.Shapetypes()[0].name_id), u"_x0000_t75");
  EXPECT_EQ((access.StateFlags() & CFImport::kStateShapetype), 0u);
  ASSERT_EQ(access.Shapes().size(), 2u);
  // The shape's own markup has no picture, no o:spt and no wrap distance; all three come from the
  // shapetype it names. The distance of 25400 EMU is 40 twips.
  const SHAPE_RECORD& typed = access.Shapes()[0];
  EXPECT_EQ(typed.shape_type, kShapeTypePictureFrame);
  EXPECT_EQ(typed.kind, kShapeKindPicture);
  EXPECT_EQ(typed.picture, 1);
  EXPECT_EQ(typed.wrap_left, 40);
  EXPECT_EQ(typed.left, 200);  // its own place
  // A type that names no known shapetype is passed over: the shape is kept with the defaults,
  // among them a side distance of 180 twips.
  const SHAPE_RECORD& plain = access.Shapes()[1];
  EXPECT_EQ(plain.shape_type, 0);
  EXPECT_EQ(plain.picture, 0);
  EXPECT_EQ(plain.wrap_left, 180);
}

TEST(VmlShapetypes, AShapetypesTextBoxGoesToTheShapesOfItsType) {
  CFImportTestAccess access;
  access.Pict(
      "<v:group style=\"position:absolute;width:1in;height:1in\">"
      "<v:shapetype id=\"boxed\" o:spt=\"202\"><v:textbox><w:txbxContent><w:p><w:r><w:t>Typed</w:t></w:r></w:p>"
      "</w:txbxContent></v:textbox></v:shapetype>"
      "<v:shape type=\"#boxed\" style=\"width:10;height:10\"/></v:group>");
  ASSERT_EQ(access.Shapes().size(), 2u);
  EXPECT_EQ(access.Shapes()[0].flags & kShapeCapturedContent, 0u);  // not the group's
  // The text is captured with the shapetype and copied to the shape that names it, so both hold it
  // afterwards.
  EXPECT_NE(access.Shapetypes().at(0).captured_content.find(u"Typed"), std::u16string::npos);
  const SHAPE_RECORD& shape = access.Shapes()[1];
  EXPECT_NE(shape.flags & kShapeCapturedContent, 0u);
  EXPECT_NE(shape.captured_content.find(u"Typed"), std::u16string::npos);
  // The number comes from the shapetype's o:spt. The shape itself gives no type of its own, and
  // its bare width of 10 is enough because it stands inside a group.
  EXPECT_EQ(shape.shape_type, 202);
}

TEST(VmlShapetypes, EveryShapeOfAShapetypeGetsAPictureOfItsOwn) {
  CFImportTestAccess access;
  access.PlaceInlinePictures();
  // The first container both defines the type and uses it in line. Its shapes are taken back at
  // the end, but the shapetype and its picture have to remain for the next call.
  access.Pict("<v:shapetype id=\"t\"><v:imagedata r:id=\"png\"/></v:shapetype>" +
              Shape("type=\"#t\" style=\"width:1in;height:1in\""));
  ASSERT_EQ(access.Store().Pictures().size(), 1u);  // in line: the container is taken back
  EXPECT_TRUE(access.Anchored().empty());
  const std::u16string part = access.Store().Pictures()[0].part_name;
  EXPECT_FALSE(part.empty());
  // Later shapes of that type, in another container, each get a copy of the
  // type's picture; a shape's own picture stays its own.
  access.Pict(Styled(kPlaced, "<v:imagedata r:id=\"file\"/>") +
              Shape(std::string("type=\"#t\" style=\"") + kPlaced + "\"") +
              Shape(std::string("type=\"#t\" style=\"") + kPlaced + "\""));
  ASSERT_EQ(access.Shapes().size(), 3u);
  ASSERT_EQ(access.Anchored().size(), 3u);
  // The first shape brings a link of its own, so its record has no part name; that also shows that
  // the type's picture did not replace it.
  EXPECT_TRUE(access.Anchored()[0].part_name.empty());
  for (const int shape : {1, 2}) {
    // Shape 1 refers to picture 2 and shape 2 to picture 3. If the two shared a record, a change
    // made for one would reach the other.
    EXPECT_EQ(access.Shapes()[shape].picture, shape + 1);
    EXPECT_EQ(access.Anchored()[static_cast<std::size_t>(shape)].part_name, part) << shape;
  }
}

TEST(VmlGroups, AGroupScalesItselfAndItsMembersFromItsCoordinateSpace) {
  CFImportTestAccess access;
  access.Pict(
      "<v:group id=\"g\" style=\"position:absolute;width:100pt;height:50pt;z-index:3\" coordsize=\"1000,1000\">"
      "<v:shape style=\"position:absolute;left:100pt;top:200;width:300;height:400\" fillcolor=\"red\"/>"
      "<v:rect style=\"width:10;height:10\"/><v:roundrect style=\"width:10;height:10\"/>"
      "<v:oval style=\"width:10;height:10\"/><v:line style=\"width:10;height:10\"/>"
      "<v:group style=\"left:0;top:0;width:500;height:500\" coordorigin=\"-10 20\" coordsize=\"0,100\">"
      "<v:shape style=\"width:50;height:50\"/></v:group>"
      "<w10:wrap type=\"topAndBottom\"/></v:group>");

  // The outer group, its v:shape, the nested group and the shape inside that. The rect, roundrect,
  // oval and line leave no record, although a v:rect outside a group does.
  ASSERT_EQ(access.Shapes().size(), 4u);
  const SHAPE_RECORD& group = access.Shapes()[0];
  EXPECT_EQ(group.flags & (kShapeGroup | kShapeWrapGiven), kShapeGroup | kShapeWrapGiven);
  EXPECT_EQ(group.wrap_type, WRAP_TOP_AND_BOTTOM);
  EXPECT_EQ(group.left, 0);
  EXPECT_EQ(group.right, 4000);  // 2000 twips over 1000 units: doubled
  EXPECT_EQ(group.bottom, 1000);
  // The group's coordinate space is scaled by the same factors as its edges. Across, 1000 units
  // become 2000; down, 1000 twips over 1000 units leave the values unchanged.
  EXPECT_EQ(group.group_origin_x, 0);
  EXPECT_EQ(group.group_limit_x, 2000);
  EXPECT_EQ(group.group_limit_y, 1000);

  const SHAPE_RECORD& member = access.Shapes()[1];
  EXPECT_EQ(member.level, 2);
  EXPECT_EQ(member.parent, 0);
  EXPECT_EQ(member.left, 200);  // numbers as they stand, the unit ignored
  // The right edge is (100 + 300) * 2 = 800. Down the page the factor is 1, so the edges stay at
  // 200 and 600.
  EXPECT_EQ(member.right, 800);
  EXPECT_EQ(member.top, 200);
  EXPECT_EQ(member.bottom, 600);

  // The nested group takes its own width where its coordsize is 0, and is
  // scaled with the rest at the end of the outer group.
  const SHAPE_RECORD& inner = access.Shapes()[2];
  EXPECT_EQ(inner.level, 2);
  EXPECT_EQ(inner.coord_size_width, 0);
  EXPECT_EQ(inner.group_origin_x, -20);
  // The origin of -10 plus the width of 500, doubled by the outer group, gives 980. Vertically the
  // coordsize is usable, and 20 + 100 stays 120.
  EXPECT_EQ(inner.group_limit_x, (-10 + 500) * 2);
  EXPECT_EQ(inner.group_origin_y, 20);
  EXPECT_EQ(inner.group_limit_y, 120);
  EXPECT_EQ(access.Shapes()[3].level, 3);
  // Parents are indexes from 0, unlike the shape numbers in anchors, so 2 is the nested group.
  EXPECT_EQ(access.Shapes()[3].parent, 2);
  // The nested group scales by 1 across, since its width also serves as its coordinate width. The
  // 50 units are thus doubled once, by the outer group.
  EXPECT_EQ(access.Shapes()[3].right, 100);

  // Only the group is anchored.
  ASSERT_EQ(access.Store().Anchors().size(), 1u);
  EXPECT_EQ(access.Store().Anchors()[0].shape, 1);
  EXPECT_EQ(access.CurrentShape(), 0);
}

TEST(VmlGroups, AnImageInAGroupIsAPictureShapeOfItsOwn) {
  CFImportTestAccess access;
  access.Pict(
      "<v:group style=\"position:absolute;left:1in;width:1in;height:1in\" coordsize=\"100,100\">"
      "<v:image r:id=\"png\" id=\"img\" style=\"left:10;top:20;width:30;height:40\"/>"
      "<v:image r:id=\"missing\" style=\"width:30;height:40\"><v:imagedata r:id=\"file\"/></v:image>"
      "<v:image r:id=\"png\" style=\"width:0;height:40\"/></v:group>");
  // The group and two images; the third has a width of 0 and is dropped.
  ASSERT_EQ(access.Shapes().size(), 3u);
  const SHAPE_RECORD& group = access.Shapes()[0];
  EXPECT_EQ(group.left, 1440 * 1440 / 100);  // the group keeps its own place
  EXPECT_EQ(group.right, 2880 * 1440 / 100);
  const SHAPE_RECORD& image = access.Shapes()[1];
  EXPECT_EQ(image.level, 2);
  EXPECT_EQ(image.kind, kShapeKindPicture);
  EXPECT_EQ(image.shape_type, kShapeTypePictureFrame);
  // One inch over 100 units is a factor of 14.4: the left edge is 10 * 14.4 = 144 and the bottom
  // (20 + 40) * 14.4 = 864.
  EXPECT_EQ(image.left, 144);
  EXPECT_EQ(image.bottom, 864);
  EXPECT_EQ(access.Name(image.name_id), u"img");
  ASSERT_EQ(access.Anchored().size(), 2u);
  EXPECT_EQ(image.picture, 1);
  EXPECT_EQ(access.Anchored()[0].part_name, u"/word/media/image1.png");
  // The image's own relationship does not exist, so the picture comes from the imagedata inside
  // it.
  EXPECT_EQ(access.Shapes()[2].picture, 2);
  EXPECT_EQ(access.Anchored()[1].linked_file, u"C:\\My Pictures\\a.png");
}

TEST(VmlGroups, EmptyDroppedAndDiagramGroupsLeaveNothing) {
  const std::string member = "<v:shape style=\"width:10;height:10\"/>";
  for (const std::string& group :
       {std::string("<v:group style=\"position:absolute;width:1in;height:1in\"/>"),
        "<v:group style=\"position:absolute;width:1in;height:1in\"><v:shape/>" + member.substr(0, 0) + "</v:group>",
        "<v:group o:editas=\"orgchart\" style=\"width:1in;height:1in\">" + member + "</v:group>",
        "<v:group style=\"width:1in\">" + member + "</v:group>",
        "<v:group id=\"_qm_ignore\" style=\"width:1in;height:1in\">" + member + "</v:group>"}) {
    // A group goes when it ends without members, also when its one member was dropped for want of
    // a size. It goes together with its members when it is a diagram, has no height or has an id
    // reserved for this filter.
    CFImportTestAccess access;
    access.Pict(group);
    EXPECT_TRUE(access.Shapes().empty()) << group;
    EXPECT_TRUE(access.Store().Anchors().empty()) << group;
  }
  // A drawing canvas is kept; a group inside w:object is not read.
  CFImportTestAccess canvas;
  canvas.Pict("<v:group o:editas=\"canvas\" style=\"width:1in;height:1in\">" + member + "</v:group>");
  EXPECT_EQ(canvas.Shapes().size(), 2u);
  CFImportTestAccess object;
  // Inside w:object the group is skipped whole, so its member does not turn up as a shape either.
  object.Object("", "<v:group style=\"width:1in;height:1in\">" + member + "</v:group>");
  EXPECT_TRUE(object.Shapes().empty());
}

TEST(VmlGroups, HostileCoordinateSpacesAndDeepNestingStayInRange) {
  struct Case {
    const char* coords;
    int right, limit_x;
  };
  constexpr int kMax = std::numeric_limits<int>::max();
  // Zero and negative sizes fall back to the group's own 1440, so nothing is scaled. In the third
  // case size and origin each reach the largest int and their sum is held there: 1440 * 1440 over
  // that number is 0, while the limit comes back to 1440. In the last case the factor is 1440,
  // which gives the right edge as 1440 * 1440 and drives the limit to the largest int.
  const Case cases[] = {
      {"coordsize=\"0,0\"", 1440, 1440},  // the group's own size: no scaling
      {"coordsize=\"-5 -5\"", 1440, 1440},
      {"coordsize=\"99999999999,1\" coordorigin=\"2147483647,0\"", 0, 1440},
      {"coordsize=\"1,1\" coordorigin=\"2147483647,-2147483648\"", 1440 * 1440, kMax},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.Pict(std::string("<v:group style=\"width:1in;height:1in\" ") + c.coords +
                "><v:shape style=\"width:1;height:1\"/></v:group>");
    ASSERT_EQ(access.Shapes().size(), 2u) << c.coords;
    EXPECT_EQ(access.Shapes()[0].right, c.right) << c.coords;
    EXPECT_EQ(access.Shapes()[0].group_limit_x, c.limit_x) << c.coords;
  }

  // Groups nested 200 deep.
  std::string nested;
  // The innermost shape lies one level below the last group, hence 201 shapes and level 201. Only
  // the outermost group is anchored, and once all are closed no shape is left open.
  constexpr int kDepth = 200;
  for (int i = 0; i < kDepth; ++i) nested += "<v:group style=\"width:2in;height:1in\" coordsize=\"7,3\">";
  nested += "<v:shape style=\"width:1;height:1\"/>";
  for (int i = 0; i < kDepth; ++i) nested += "</v:group>";
  CFImportTestAccess access;
  access.Pict(nested);
  ASSERT_EQ(access.Shapes().size(), static_cast<std::size_t>(kDepth + 1));
  EXPECT_EQ(access.Shapes().back().level, kDepth + 1);
  EXPECT_EQ(access.Store().Anchors().size(), 1u);
  EXPECT_EQ(access.CurrentShape(), 0);
}

TEST(VmlTextBoxes, TextBoxContentIsCapturedForItsOwnStory) {
  CFImportTestAccess access;
  access.Pict(
      "<v:textbox id=\"Box\" inset=\"0.2in,0.1in\" style=\"position:absolute;width:2in;height:1in\">"
      "<w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></v:textbox>" +
      Styled(kPlaced,
             "<v:textbox inset=\",,1pt, -3pt\" insetmode=\"custom\"><w:txbxContent><w:p/></w:txbxContent>"
             "</v:textbox>") +
      Styled(kPlaced, "<v:textbox inset=\"1pt\" o:insetmode=\"auto\"><w:txbxContent/></v:textbox>"));
  // The content is not read into the story now.
  EXPECT_TRUE(access.Store().Text().empty());
  ASSERT_EQ(access.Shapes().size(), 3u);

  const SHAPE_RECORD& box = access.Shapes()[0];
  // A v:textbox directly in the container has no shape around it. It becomes a shape itself, with
  // the text box type and its own name and style.
  EXPECT_EQ(box.shape_type, 202);
  EXPECT_NE(box.flags & (kShapeTopLevel | kShapeCapturedContent), 0u);
  EXPECT_EQ(access.Name(box.name_id), u"Box");
  EXPECT_NE(box.captured_content.find(u"Inside"), std::u16string::npos);
  // The captured text includes the enclosing txbxContent element, not just the paragraphs in it.
  EXPECT_NE(box.captured_content.find(u"txbxContent"), std::u16string::npos);
  // Insets are read as left, top, right and bottom: 0.2in is 288 twips and 0.1in is 144. The two
  // that are not given take the defaults of 144 and 72.
  EXPECT_EQ(box.inset_left, 288);
  EXPECT_EQ(box.inset_top, 144);
  EXPECT_EQ(box.inset_right, 144);
  EXPECT_EQ(box.inset_bottom, 72);
  EXPECT_EQ(box.right, 2880);

  const SHAPE_RECORD& shape = access.Shapes()[1];
  EXPECT_NE(shape.flags & kShapeCapturedContent, 0u);
  // Empty places in the list keep the defaults for left and top, 1pt gives 20, and the negative
  // bottom inset becomes 0.
  EXPECT_EQ(shape.inset_left, 144);
  EXPECT_EQ(shape.inset_top, 72);
  EXPECT_EQ(shape.inset_right, 20);
  EXPECT_EQ(shape.inset_bottom, 0);
  const SHAPE_RECORD& automatic = access.Shapes()[2];
  // With the automatic inset mode all four are 0: neither the 1pt given nor the defaults are used.
  EXPECT_EQ(automatic.inset_left + automatic.inset_top + automatic.inset_right + automatic.inset_bottom, 0);
  EXPECT_EQ(access.Store().Anchors().size(), 3u);
}

TEST(VmlTextBoxes, APictureShapeKeepsNoTextAndTextBoxStoriesReadNoPictures) {
  const char* box = "<v:textbox><w:txbxContent><w:p/></w:txbxContent></v:textbox>";
  // Tried in both orders, because the reader may meet the text before it knows of the picture;
  // text already captured then has to be cleared.
  for (const std::string& children :
       {std::string("<v:imagedata r:id=\"png\"/>") + box, std::string(box) + "<v:imagedata r:id=\"png\"/>"}) {
    CFImportTestAccess access;
    access.Pict(Styled(kPlaced, children));
    ASSERT_EQ(access.Shapes().size(), 1u) << children;
    EXPECT_EQ(access.Shapes()[0].flags & kShapeCapturedContent, 0u) << children;
    EXPECT_TRUE(access.Shapes()[0].captured_content.empty()) << children;
    EXPECT_EQ(access.Shapes()[0].picture, 1) << children;
  }
  // Dropped stand-alone text boxes and a second box in one shape.
  CFImportTestAccess dropped;
  // The first box has no height and is dropped. The second v:textbox inside the shape is passed
  // over, so its id must not become the shape's name.
  dropped.Pict(std::string("<v:textbox style=\"width:1in\">") + "<w:txbxContent/></v:textbox>" +
               Styled(kPlaced, std::string(box) + "<v:textbox id=\"second\"><w:txbxContent/></v:textbox>"));
  ASSERT_EQ(dropped.Shapes().size(), 1u);
  EXPECT_EQ(dropped.Shapes()[0].name_id, 0);

  for (int kind : {STORY_TEXT_BOX_IN_MAIN, STORY_TEXT_BOX_IN_HEADER_FOOTER}) {
    CFImportTestAccess access;
    // In the story of a text box the whole shape is passed over, not just its picture, so no
    // picture record may remain either.
    access.SetStoryKind(kind);
    access.Pict(Styled(kPlaced, "<v:imagedata r:id=\"png\"/>"));
    EXPECT_TRUE(access.Shapes().empty()) << kind;
    EXPECT_TRUE(access.Anchored().empty()) << kind;
  }
}

// ProgID and ObjectID are fixed because no case varies them. The caller supplies the attributes
// that decide whether an object record is made.
std::string OleObject(std::string_view attributes) {
  return "<o:OLEObject ProgID=\"Equation.3\" ObjectID=\"_1\" " + std::string(attributes) + "/>";
}

TEST(VmlObjects, AnEmbeddedObjectBecomesAnInLinePictureWithItsObjectRecord) {
  CFImportTestAccess access;
  access.PlaceInlinePictures();
  access.Object("w:dxaOrig=\"2000\" w:dyaOrig=\"1000\"",
                "<v:shapetype id=\"_x0000_t75\" o:spt=\"75\"/>"
                "<v:shape id=\"_x0000_i1025\" type=\"#_x0000_t75\" style=\"width:1in;height:0.5in\" o:ole=\"\">"
                "<v:imagedata r:id=\"png\" o:title=\"\"/></v:shape>"
                "<v:textbox style=\"width:1in;height:1in\"><w:txbxContent/></v:textbox>" +
                    OleObject("Type=\"Embed\" ShapeID=\"_x0000_i1025\" DrawAspect=\"Content\" r:id=\"ole\""));
  // The record is made from the OLEObject element, and its ShapeID is kept as an id in the name
  // pool. The picture is joined to it by comparing that name with the shape's.
  ASSERT_EQ(access.OleObjects().size(), 1u);
  const OLE_OBJECT_RECORD& object = access.OleObjects()[0];
  EXPECT_EQ(object.type, kOleEmbed);
  EXPECT_EQ(object.draw_aspect, kOleAspectContent);
  EXPECT_EQ(object.relationship_type, RT_oleObject);
  EXPECT_EQ(object.part_name, u"/word/embeddings/oleObject1.bin");
  EXPECT_EQ(access.Name(object.shape_id), u"_x0000_i1025");

  EXPECT_EQ(access.Store().Text(), u"\x01");
  ASSERT_EQ(access.Store().Pictures().size(), 1u);
  const PICTURE_RECORD& picture = access.Store().Pictures()[0];
  // The object's number counts from 1, so that 0 can mean a plain picture.
  EXPECT_EQ(picture.ole_record, 1);
  EXPECT_EQ(picture.part_name, u"/word/media/image1.png");
  // The size is the shape's 1in by 0.5in; the 2000 x 1000 of w:dxaOrig and w:dyaOrig is not needed
  // as long as the shape has a size.
  EXPECT_EQ(picture.width, 1440);
  EXPECT_EQ(picture.height, 720);
  // The object leaves nothing else behind, and its mode has ended.
  EXPECT_TRUE(access.Shapes().empty());
  EXPECT_TRUE(access.Anchored().empty());
  EXPECT_TRUE(access.Store().Anchors().empty());
  // If the flag stayed set, a later w:pict would still be read under the rules for objects.
  EXPECT_EQ(access.StateFlags() & CFImport::kStateObjectMode, 0u);

  // The object record can come first; a shape whose size vanishes in
  // saturation takes the object's original size.
  CFImportTestAccess first;
  first.PlaceInlinePictures();
  first.Object(
      "w:dxaOrig=\"2000\" w:dyaOrig=\"1000\"",
      OleObject("Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"ole\"") +
          Shape("id=\"s\" style=\"margin-left:99999999999in;width:1in;height:1in\"", "<v:imagedata r:id=\"png\"/>"));
  ASSERT_EQ(first.Store().Pictures().size(), 1u);
  EXPECT_EQ(first.Store().Pictures()[0].ole_record, 1);
  // The huge margin puts both the left and the right edge at the largest int, so the width comes
  // out as 0 and w:dxaOrig supplies 2000. The height was not affected and stays 1440.
  EXPECT_EQ(first.Store().Pictures()[0].width, 2000);
  EXPECT_EQ(first.Store().Pictures()[0].height, 1440);
}

TEST(VmlObjects, AnObjectBelongsToTheShapeOfItsOwnContainer) {
  CFImportTestAccess access;
  access.PlaceInlinePictures();
  // This shape has the same id as the one in the object below, but it was read in an earlier
  // container, so the object must not attach itself to it.
  access.Pict(Shape(std::string("id=\"s\" style=\"") + kPlaced + "\"", "<v:imagedata r:id=\"png\"/>"));
  access.Object("", Shape("id=\"s\" style=\"width:1in;height:1in\"", "<v:imagedata r:id=\"file\"/>") +
                        OleObject("Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"ole\""));
  ASSERT_EQ(access.Anchored().size(), 1u);
  EXPECT_EQ(access.Anchored()[0].ole_record, 0);
  ASSERT_EQ(access.Store().Pictures().size(), 1u);
  // The object's own shape gets the number, and its picture is still the linked file from its own
  // markup.
  EXPECT_EQ(access.Store().Pictures()[0].ole_record, 1);
  EXPECT_EQ(access.Store().Pictures()[0].linked_file, u"C:\\My Pictures\\a.png");
}

TEST(VmlObjects, LinksIconsAndIncompleteObjectsGiveOnlyTheirPicture) {
  // An object needs the type Embed in exactly this spelling, the content aspect, a shape to belong
  // to and an internal OLE relationship to a part with the OLE content type. Each case breaks one
  // of these conditions.
  const char* cases[] = {
      "Type=\"Link\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"ole\"",
      "Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Icon\" r:id=\"ole\"",
      "Type=\"Embed\" DrawAspect=\"Content\" r:id=\"ole\"",
      "Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\"",
      "Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"missing\"",
      "Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"png\"",
      "Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"olexml\"",
      "Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"oleout\"",
      "Type=\"embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"ole\"",
  };
  for (const char* attributes : cases) {
    CFImportTestAccess access;
    access.PlaceInlinePictures();
    access.Object(
        "", Shape("id=\"s\" style=\"width:1in;height:1in\"", "<v:imagedata r:id=\"png\"/>") + OleObject(attributes));
    EXPECT_TRUE(access.OleObjects().empty()) << attributes;
    // The object's failure must not cost the reader the picture: it is still placed in the text,
    // as a plain one with object number 0.
    ASSERT_EQ(access.Store().Pictures().size(), 1u) << attributes;
    EXPECT_EQ(access.Store().Pictures()[0].ole_record, 0) << attributes;
  }
  // The host can leave embedded objects out altogether.
  CFImportTestAccess without;
  // Has to be set before the element is read, because the option decides whether a record is made
  // at all. The attributes are those of a complete object, so the option alone keeps it out.
  without.SetHostOptions(0x10000);
  without.Object("", OleObject("Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"ole\""));
  EXPECT_TRUE(without.OleObjects().empty());
}

}  // namespace
