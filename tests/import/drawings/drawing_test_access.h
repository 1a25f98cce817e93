// Test access to the import's drawing readers and object commit: a package
// with pictures, and an import object prepared to read w:drawing elements
// against it, with its records open to the tests.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/mark_entry.h"
#include "import/reader/import_filter.h"
#include "platform/unicode.h"
#include "support/docx_packages.h"

namespace drawingfx {

// The bin extension has no Default here, which is what leaves word/media/data.bin without an image
// type. A new picture format in the package needs its own entry.
inline constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Default Extension="png" ContentType="image/png"/>)"
    R"(<Default Extension="wmf" ContentType="image/x-wmf"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

inline constexpr std::string_view kPackageRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/></Relationships>)";

// The main document's relationships: pictures inside and outside the
// package, a picture part that is missing, one of no image type, and
// hyperlinks.
inline constexpr std::string_view kDocumentRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="png" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
    R"(Target="media/image1.png"/>)"
    R"(<Relationship Id="missing" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
    R"(Target="media/gone.png"/>)"
    R"(<Relationship Id="data" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
    R"(Target="media/data.bin"/>)"
    R"(<Relationship Id="empty" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
    R"(Target="media/empty.png"/>)"
    R"(<Relationship Id="file" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
    R"(Target="file:///C:/My%20Pictures/a.png" TargetMode="External"/>)"
    R"(<Relationship Id="unknown" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )"
    R"(Target="Unknown Format" TargetMode="External"/>)"
    R"(<Relationship Id="web" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" )"
    R"(Target="http://example.com/a%20b" TargetMode="External"/>)"
    R"(<Relationship Id="place" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" )"
    R"(Target="#here"/>)"
    R"(</Relationships>)";

// Each part serves a relationship id of the document: png finds 300 bytes, empty finds a part of
// no bytes, and missing finds nothing because media/gone.png is left out on purpose. The 300 bytes
// are all the letter p, not a real PNG, so tests can count on their number and value but not on
// decoding them.
inline docxfx::Bytes PicturePackage() {
  return docxfx::ZipOf({{"[Content_Types].xml", std::string(kContentTypes)},
                        {"_rels/.rels", std::string(kPackageRelationships)},
                        {"word/document.xml", docxfx::DocumentXml("<w:p/>")},
                        {"word/_rels/document.xml.rels", std::string(kDocumentRelationships)},
                        {"word/media/image1.png", std::string(300, 'p')},
                        {"word/media/data.bin", "data"},
                        {"word/media/empty.png", ""}});
}

// Starts with a space because Read appends it directly to the element name. Declaring the prefixes
// there lets test content use them without declarations of its own.
inline constexpr std::string_view kDrawingNamespaces =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// a:graphic holding a picture whose a:blip has `blip_attributes`.
inline std::string Graphic(std::string_view blip_attributes, std::string_view uri = "picture") {
  // The uri argument is only the last segment: the default gives a graphicData uri ending in
  // 2006/picture. Another value changes that uri alone, and the pic:pic inside stays the same, so
  // a test can pair a picture with a foreign uri.
  std::string xml = "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/";
  xml.append(uri);
  xml.append("\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"inner\"/><pic:cNvPicPr>");
  xml.append("<a:picLocks noChangeAspect=\"1\"/></pic:cNvPicPr></pic:nvPicPr><pic:blipFill><a:blip ");
  // Inserted as it stands, so the caller supplies complete, quoted attributes such as
  // r:embed="png", with an id from kDocumentRelationships.
  xml.append(blip_attributes);
  xml.append("/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>");
  return xml;
}

}  // namespace drawingfx

// Reads w:drawing elements as the run handler meets them, with the main
// document of a package as the current part.
class CFImportTestAccess {
 public:
  // Prepares an import without running a whole one. The import object gets null pointers and an
  // invalid handle, so the body sets the state that reading needs by hand and then opens the
  // package and resolves its parts.
  explicit CFImportTestAccess(const docxfx::Bytes& package = drawingfx::PicturePackage())
      : bytes_(package), import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.host_version_ = 1800;
    // The mask is derived from the same version number as the line above; change both together, or
    // use SetFeatures for a mask that differs on purpose.
    import_.feature_mask_ = CFImport::FeatureMaskForVersion(1800);
    import_.fields_.assign(kInitialFieldRecords, FIELD_RECORD{});
    import_.main_store_.Reserve();
    // Hands over a pointer into bytes_, not into the caller's package, so a temporary such as the
    // default argument may be passed.
    import_.OpenPackage(bytes_.data(), bytes_.size());
    import_.ReadContentTypes();
    import_.ReadPackageRelationships();
    import_.ResolveStandardParts();
    import_.SetDocumentBase();
    import_.ReadFontTable();
  }

  // One w:drawing holding `content`.
  void Read(std::string_view content) {
    // The content is wrapped as given and has to be well-formed. Nothing is reset here between
    // calls, so a second Read works on the state that the first one left in import_.
    std::string xml = "<w:drawing";
    xml.append(drawingfx::kDrawingNamespaces);
    xml.append(">");
    xml.append(content);
    xml.append("</w:drawing>");
    // The root handler has to be in place before the reader runs, since it receives the w:drawing
    // element as if a run contained it.
    import_.InstallRootHandler(&CFImport::HandleRunContent);
    import_.RunSaxReader(platform::ToUtf16(xml));
  }

  // A reference to the live records, not a copy: a later Read that adds shapes may move the
  // elements, so don't keep references to single records across it.
  const std::vector<SHAPE_RECORD>& Shapes() const { return import_.shapes_; }
  const std::vector<PICTURE_RECORD>& Anchored() const { return import_.anchored_pictures_; }
  // Follows the import's current store pointer, which is a separate member from the main_store_
  // reserved in the constructor.
  CFTextStore& Store() { return *import_.store_; }
  const CFStringPool& Names() const { return import_.object_names_; }
  // Replaces the whole mask rather than adding to it, so bits from the constructor that are still
  // wanted have to be passed again.
  void SetFeatures(std::uint32_t mask) { import_.feature_mask_ = mask; }
  void PlaceInlinePictures() { import_.place_inline_pictures_ = true; }
  // Sets the story kind and its half-page limit together. No method here restores the earlier
  // values, so a test of the main text needs a new object.
  void EnterHeaderStory(int half_page) {
    import_.story_kind_ = STORY_HEADER_FOOTER;
    import_.page_half_limit_ = half_page;
  }
  void SetCurrentShape(int index) { import_.current_shape_ = index; }
  // Only stores the id as the current mark and creates no record for it; CurrentMark shows whether
  // reading has changed it since.
  void OpenMark(std::uint32_t id) { import_.current_mark_ = id; }
  std::uint32_t CurrentMark() const { return import_.current_mark_; }

  // The commit of anchored objects.
  std::vector<SHAPE_RECORD>& MutableShapes() { return import_.shapes_; }
  // With the other mutable accessors, this lets a test fill in records directly and call Commit
  // without reading any markup first.
  std::vector<PICTURE_RECORD>& MutableAnchored() { return import_.anchored_pictures_; }
  std::vector<PARAGRAPH_RECORD>& TextBoxStory() { return import_.text_box_story_; }
  std::vector<SECTION_RECORD>& Sections() { return import_.sections_; }
  CFStringPool& MutableNames() { return import_.object_names_; }
  // Commits over the full range, from 0 to blocks.size(), so an empty vector gives an empty range.
  // The blocks are passed by non-const reference, so look at the vector again after the call.
  std::uint32_t Commit(std::vector<PARAGRAPH_RECORD>& blocks, StoryPlace place = StoryPlace::kMainText) {
    return import_.CommitStoryObjects(blocks, 0, blocks.size(), place);
  }
  void FitFrame(SHAPE_RECORD& shape) { import_.FitFrameToContent(shape); }
  void SetHostWindow(HWND window) { import_.host_window_ = window; }
  CFGlobalBlock& FrameBlock() { return import_.frame_block_; }
  void SetPictureBudget(std::uint64_t bytes) { import_.picture_data_budget_ = bytes; }
  // Passes null for the middle argument, which tests therefore can't vary. To compare the result
  // with WriteObjects, give both the same pictures and the same long_prefix.
  std::uint32_t SizeObjects(std::span<PICTURE_RECORD> pictures, bool long_prefix) {
    return import_.SizeHostObjectTable(pictures, nullptr, long_prefix);
  }
  std::uint32_t WriteObjects(CFByteWriter& out, std::span<PICTURE_RECORD> pictures, bool long_prefix) {
    return import_.WriteHostObjectTable(out, pictures, long_prefix);
  }

 private:
  // Declared before import_ so that it is built first and destroyed last: the import was opened on
  // this buffer's address. Swapping the two members would free the bytes while import_ still
  // exists.
  docxfx::Bytes bytes_;
  CFImport import_;
};
