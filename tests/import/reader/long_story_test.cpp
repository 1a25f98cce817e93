// A main story longer than one text block can address is handed over in
// several blocks, each consistent on its own, whose texts follow each other.
#include <gtest/gtest.h>

#include <string>

#include "import_run.h"
#include "support/text_block_check.h"

namespace {

using importfx::ImportDocument;

std::string Paragraph(const std::string& text) {
  return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Checks every block and returns the story's text.
std::u16string CheckedText(const importfx::ImportedDocument& document) {
  for (std::size_t i = 0; i < document.blocks.size(); ++i) {
    EXPECT_EQ(blockcheck::BlockFault(document.blocks[i]), "") << "block " << i;
  }
  return document.Text();
}

TEST(LongStory, A200000CharacterBodyIsSplitIntoBlocks) {
  // Paragraphs of 1 to 400 characters, 200,000 in all.
  std::string body;
  std::u16string expected;
  std::uint32_t seed = 12345;
  while (expected.size() < 200000) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = 1 + (seed >> 16) % 400;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + (i + length) % 26));
    body += Paragraph(text);
    expected += std::u16string(text.begin(), text.end()) + u'\n';
  }
  const auto document = ImportDocument(docxfx::Docx(body));
  ASSERT_GE(document->blocks.size(), 7u);
  EXPECT_EQ(CheckedText(*document), expected);
  for (const CFHostBlock& block : document->blocks) {
    EXPECT_LE(block.TextLength(), 30000u);
    // The one section runs through every block to its terminator.
    ASSERT_EQ(block.SectionBreakCount(), 1u);
    EXPECT_EQ(block.SectionBreak(0).First(), 1);
    EXPECT_EQ(block.SectionBreak(0).Last(), block.TextLength() + 1);
  }
}

TEST(LongStory, LongParagraphsStayWholeUpTo60000) {
  // Two paragraphs of 40000: a block each.
  const std::string forty(40000, 'x');
  const auto two = ImportDocument(docxfx::Docx(Paragraph(forty) + Paragraph(forty)));
  ASSERT_EQ(two->blocks.size(), 2u);
  EXPECT_EQ(two->blocks[0].TextLength(), 40001u);
  EXPECT_EQ(CheckedText(*two), std::u16string(2, u'\n').insert(1, 40000, u'x').insert(0, 40000, u'x'));

  // One of 70000 is cut at 60000, and the first block ends with a paragraph
  // end of its own.
  const std::string seventy(70000, 'y');
  const auto one = ImportDocument(docxfx::Docx(Paragraph(seventy)));
  ASSERT_EQ(one->blocks.size(), 2u);
  EXPECT_EQ(one->blocks[0].TextLength(), 60001u);
  EXPECT_EQ(CheckedText(*one), std::u16string(60000, u'y') + u'\n' + std::u16string(10000, u'y') + u'\n');
}

}  // namespace
