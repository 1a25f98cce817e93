// Imports documents of many anchored objects, at doubling counts, and
// reports the time of each import and its growth against the count: the
// commit of a story's objects must stay linear in their number, whether
// they are all anchored in one paragraph, one in each paragraph, one in
// each cell of a table, or text frames in line with the text of one
// paragraph.
//
// Usage: anchored_objects_bench [--counts 4000,8000,16000,32000]
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/import_growth.h"

namespace {

using importgrowth::AddPart;

// Starts with a space because Package appends it straight after "<w:document". Every prefix that
// AnchoredPicture, InlineTextBox and Body write has to be declared here, or the document part is
// not namespace-well-formed.
constexpr std::string_view kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// A named picture placed against the page, wrapped square.
std::string AnchoredPicture(int number) {
  // Used for the stacking height, the id and the name, so pictures differ from one another as long
  // as the caller passes distinct numbers.
  const std::string n = std::to_string(number);
  // Offsets and extents are in EMU, 12700 to the point: each picture is 635000 / 12700 = 50 pt
  // square and sits 72 pt from the page's left and top edges, so all of them land on the same
  // spot. The embed id "img" must match the relationship that Package writes.
  return "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"" +
         n + "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionH>"
         "<wp:positionV relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionV>"
         "<wp:extent cx=\"635000\" cy=\"635000\"/><wp:wrapSquare wrapText=\"bothSides\"/>"
         "<wp:docPr id=\"" + n + "\" name=\"Picture " + n + "\"/><a:graphic><a:graphicData "
         "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill>"
         "<a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}

// A text box in line with the text.
std::string InlineTextBox(int number) {
  return "<w:r><w:pict><v:shape id=\"box" + std::to_string(number) +
         "\" o:spt=\"202\" style=\"width:60pt;height:20pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>Box</w:t>"
         "</w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
}

// A new value needs both a case in Body and a row in kLayouts, since main runs only what the table
// lists.
enum class Layout { kOneParagraph, kEachParagraph, kEachCell, kInlineFrames };

struct LayoutInfo {
  Layout layout;
  const char* name;
};

constexpr LayoutInfo kLayouts[] = {
    {Layout::kOneParagraph, "pictures in one paragraph"},
    {Layout::kEachParagraph, "a picture in each paragraph"},
    {Layout::kEachCell, "a picture in each table cell"},
    {Layout::kInlineFrames, "text frames in line in one paragraph"},
};

// Builds what goes between the body tags, ahead of the section properties, numbering the objects
// from 1. The switch has no default, so a layout without a case would yield an empty body.
std::string Body(Layout layout, int count) {
  std::string body;
  switch (layout) {
    case Layout::kOneParagraph:
      body = "<w:p><w:r><w:t>Pictures</w:t></w:r>";
      // The runs go inside the paragraph opened above, which is closed only after the last one.
      for (int i = 1; i <= count; ++i) body += AnchoredPicture(i);
      body += "</w:p>";
      break;
    case Layout::kEachParagraph:
      for (int i = 1; i <= count; ++i) body += "<w:p><w:r><w:t>P</w:t></w:r>" + AnchoredPicture(i) + "</w:p>";
      break;
    case Layout::kEachCell:
      body = "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid>";
      // Each row takes two numbers, one for each grid column: a count of 4 gives rows starting at
      // 1 and 3. An odd count fills its last row too, so 5 gives 6 pictures.
      for (int i = 1; i <= count; i += 2) {
        body += "<w:tr>";
        for (int c = 0; c < 2; ++c)
          body += "<w:tc><w:p><w:r><w:t>C</w:t></w:r>" + AnchoredPicture(i + c) + "</w:p></w:tc>";
        body += "</w:tr>";
      }
      // The empty paragraph keeps the table from being the last block of the body's content.
      body += "</w:tbl><w:p/>";
      break;
    case Layout::kInlineFrames:
      body = "<w:p><w:r><w:t>Boxes</w:t></w:r>";
      for (int i = 1; i <= count; ++i) body += InlineTextBox(i);
      body += "</w:p>";
      break;
  }
  return body;
}

// Returns the block that Save hands back and stores Save's result in `bytes`; the block is not
// freed here.
HGLOBAL Package(Layout layout, int count, std::size_t* bytes) {
  ZipPackage package;
  // The override gives the main document its own type; the xml default alone would leave it as
  // plain application/xml.
  AddPart(package, u"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"png\" ContentType=\"image/png\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "</Types>");
  AddPart(package, u"word/document.xml",
          "<w:document" + std::string(kNamespaces) + "><w:body>" + Body(layout, count) + "<w:sectPr/></w:body></w:document>");
  // One relationship serves every picture, so this part and the image stay the same size at any
  // count. The target is relative to the word folder.
  AddPart(package, u"word/_rels/document.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"img\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
          "Target=\"media/image1.png\"/></Relationships>");
  // Just the 8-byte PNG signature and 56 zero bytes, 64 in all, with no real image data behind it.
  AddPart(package, u"word/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(56, '\0'));
  HGLOBAL input = nullptr;
  *bytes = package.Save(&input);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = {4000, 8000, 16000, 32000};
  if (argc == 3 && std::string_view(argv[1]) == "--counts") counts = importgrowth::ParseCounts(argv[2]);
  // A list that ParseCounts returns empty ends in the usage message too, before anything is
  // measured.
  if (counts.empty() || (argc != 1 && argc != 3)) {
    std::fprintf(stderr, "usage: anchored_objects_bench [--counts 4000,8000,16000,32000]\n");
    return 2;
  }
  bool linear = true;
  for (const LayoutInfo& info : kLayouts) {
    std::printf("%s\n", info.name);
    const auto make = [&](int count, std::size_t* bytes) { return Package(info.layout, count, bytes); };
    // A layout that fails only clears the flag, so the remaining layouts are still measured and
    // reported.
    if (!importgrowth::ReportGrowth(counts, "objects", make)) linear = false;
  }
  std::printf("%s\n", linear ? "linear" : "NOT LINEAR");
  // Exit status is 0 when every layout passed and 1 when one did not; 2 is kept for usage errors.
  return linear ? 0 : 1;
}
