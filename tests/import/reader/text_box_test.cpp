// A paragraph that anchors a text box: the box's content stays out of the
// anchoring story, and malformed content inside the box fails the import as
// malformed content anywhere does.
#include <gtest/gtest.h>

#include <string>

#include "import_run.h"
#include "support/docx_packages.h"

namespace {

// A paragraph "Before", a VML text box holding `content`, then "After".
std::string TextBoxBody(std::string_view content) {
  std::string body =
      "<w:p><w:r><w:t>Before</w:t></w:r><w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\">"
      "<v:shape style=\"width:100pt;height:50pt\"><v:textbox><w:txbxContent>";
  body.append(content);
  body.append("</w:txbxContent></v:textbox></v:shape></w:pict></w:r><w:r><w:t>After</w:t></w:r></w:p>");
  return body;
}

TEST(TextBoxes, ContentStaysOutOfTheAnchoringStoryAndMalformedContentGivesCode2) {
  const auto document = importfx::ImportDocument(docxfx::Docx(TextBoxBody("<w:p><w:r><w:t>Inside</w:t></w:r></w:p>")));
  // The box sits in line: its frame is an object character of the story.
  EXPECT_EQ(document->Text(), u"Before\x01" u"After\n");

  for (const char* broken : {"<w:p><w:r><w:t>Inside</w:r></w:p>", "<w:p>&nothing;</w:p>", "<w:p><q:r/></w:p>"})
    EXPECT_EQ(importfx::Import(docxfx::Docx(TextBoxBody(broken))).code, 2) << broken;
}

}  // namespace
