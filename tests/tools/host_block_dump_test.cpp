// qmhost dump: the listing of host document blocks.
#include <gtest/gtest.h>

#include <string>

#include "foundation/hostblock/document_builder.h"
#include "foundation/hostblock/empty_text_block.h"
#include "support/host_block_fixtures.h"
#include "support/test_support.h"
#include "support/test_system.h"

namespace {

using testsupport::RunCommand;
using testsupport::TempFile;

// Runs qmhost dump on `bytes`; returns the exit status and the listing.
int Dump(const std::vector<std::uint8_t>& bytes, std::string* listing) {
  TempFile file("block.bin");
  testsupport::WriteBinaryFile(file.Path(), bytes);
  return RunCommand(testsupport::HostProgram() + " dump " + file.Path(), listing);
}

std::vector<std::uint8_t> EmptyDocument() {
  CFHostDocumentBuilder doc(1800);
  doc.AddTextBlock(kEmptyTextBlock);
  return doc.Build();
}

TEST(HostBlockDump, ListsTheEmptyTextBlock) {
  std::string listing;
  ASSERT_EQ(Dump(EmptyDocument(), &listing), 0);
  // Compared as a whole, so the labels, the order and the number formats are all fixed here. The
  // 14 tab stops run in steps of 1134, from 1134 to 14 * 1134 = 15876.
  const std::string expected =
      "header: version 1800, text blocks 1, first block offset 14, objects 0, object list offset 0\n"
      "text block 1 at 14: size 246, text kind UTF-16, text length 0, table area size 236, section flags 0x0001\n"
      "  text: characters \"\"\n"
      "  run 1: character format 1, start position 1, length 0, baseline offset 0, text colour 0x40000000, "
      "mark id 0, mark sub-kind 0, mark kind 0, background colour 0x50000000\n"
      "  character format 1: height -200, width 0, escapement 0, orientation 0, weight 400, italic 0, "
      "underline 0x00, strike-out 0, character set 0, output precision 0, clip precision 0, quality 2, "
      "pitch and family 0x12, face \"Arial\", wide face \"Arial\"\n"
      "  paragraph 1: paragraph format 1, start position 1, end position 1\n"
      "  paragraph format 1: flags 0x0000, left indent 0, right indent 0, first-line indent 0, space before 0, "
      "space after 0, line spacing 0x0064, border flags 0x00, border width 0, border spacing 0, tab stops "
      "1:1134 1:2268 1:3402 1:4536 1:5670 1:6804 1:7938 1:9072 1:10206 1:11340 1:12474 1:13608 1:14742 1:15876\n"
      "document information: size 48, header size 48, page width 0, page height 0, left margin 0, "
      "top margin 0, right margin 0, bottom margin 0, page background colour 0x00000000, title bytes 0, "
      "path bytes 0, style records 0, frame stroke weight 0, strings 0, string bytes 0, used yes\n"
      "page formats: count 0\n";
  EXPECT_EQ(listing, expected);
}

// The lines of `listing` that begin with `prefix` (after the indentation).
std::vector<std::string> LinesStartingWith(const std::string& listing, const std::string& prefix) {
  // Indentation is stripped from the result, so a line is found at whatever depth it is listed: "
  // run 1: ..." matches the prefix "run " and comes back as "run 1: ...".
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    // A last line without a newline runs to the end of the listing.
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(at, end - at);
    const std::size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, prefix.size(), prefix) == 0) lines.push_back(line.substr(text));
    at = end + 1;
  }
  return lines;
}

TEST(HostBlockDump, ListsEveryPartOfABuiltDocument) {
  std::string listing;
  ASSERT_EQ(Dump(fixtures::FullDocument(), &listing), 0) << listing;
  // Each entry gives the number of lines that begin with the prefix, at any depth. The blank or
  // colon at the end of a prefix matters: "page format " leaves out the "page formats: count"
  // line, and "text block " leaves out the "text: characters" lines.
  const struct {
    const char* prefix;
    std::size_t lines;
  } expected[] = {
      {"text block ", 2},
      {"text: characters \"One\\u0001 two\\nEnd\"", 1},
      {"run ", 2 + 1 + 1 + 1},  // the full, second, header and footer blocks
      {"cell 1: ", 3},          // of tables 6, level 2 and level 3
      {"cell 2: ", 2},
      {"cell format 2: border widths 0 0 0 15", 1},
      {"mark 1: id 1, kind 4, value 0x00000000, data length 12, data \"Mark1\"", 1},
      {"picture: data size 26", 1},
      {"OLE object: size word 50, object number 1, storage size 8", 1},
      {"section break ", 2},
      {"string 2: text \"second\"", 2},  // the block's and the document's lists
      {"title: text \"A title\"", 1},
      {"style 2: ", 1},
      {"page format ", 2},
      {"default header at ", 1},
      {"first-page footer at ", 1},
      {"column widths: widths 4000 4000", 1},
      {"page borders: ", 1},
      {"column block: count 1", 1},  // the 50-byte second format
  };
  for (const auto& e : expected) EXPECT_EQ(LinesStartingWith(listing, e.prefix).size(), e.lines) << e.prefix;
}

// Declared here because the next test calls it ahead of its definition.
std::vector<std::uint8_t> FrameAround(const std::vector<std::uint8_t>& inner);

TEST(HostBlockDump, ListsATextFrameInsideItsObject) {
  CFHostDocumentBuilder frame(1800);
  frame.AddTextBlock(fixtures::MinimalBlock(u"In the frame").Build());
  std::string listing;
  ASSERT_EQ(Dump(FrameAround(frame.Build()), &listing), 0) << listing;
  EXPECT_EQ(LinesStartingWith(listing, "embedded block at ").size(), 1u);
  EXPECT_EQ(LinesStartingWith(listing, "text: characters \"In the frame\"").size(), 1u);
  EXPECT_NE(listing.find("\n      text block 1 at "), std::string::npos) << listing;  // indented below the object
}

// A document whose one text block anchors a text frame holding `inner`.
std::vector<std::uint8_t> FrameAround(const std::vector<std::uint8_t>& inner) {
  CFTextBlockBuilder b = fixtures::MinimalBlock(u"x");
  // The entry is reserved 60 bytes larger than `inner`, whose bytes are copied to Data() below, so
  // the size reserved here and the one given to SetDataSize both have to follow inner.size().
  // `object` writes into storage held by the builder and must be filled before b.Build().
  HOST_ANCHORED_OBJECT object(b.AddToSection(kSectionAnchoredObjects, 60 + inner.size(), 1));
  object.SetKind(kObjectTextFrame);
  object.SetDataSize(static_cast<std::uint32_t>(inner.size()));
  std::copy(inner.begin(), inner.end(), object.Data());
  CFHostDocumentBuilder doc(1800);
  doc.AddTextBlock(b.Build());
  return doc.Build();
}

TEST(HostBlockDump, DeeplyNestedFramesAreCutOff) {
  std::vector<std::uint8_t> bytes = EmptyDocument();
  // Each pass wraps the previous document in a new frame, so the empty document ends up 12 frames
  // deep.
  for (int i = 0; i < 12; ++i) bytes = FrameAround(bytes);
  std::string listing;
  ASSERT_EQ(Dump(bytes, &listing), 0);
  // Of the 12 embedded blocks 9 are listed, while the exit status above is still 0: the depth
  // limit shortens the listing without being an error.
  EXPECT_EQ(LinesStartingWith(listing, "embedded block at ").size(), 9u);
}

TEST(HostBlockDump, AMalformedBlockGivesItsCodeAndWhereReadingStopped) {
  std::vector<std::uint8_t> bytes = EmptyDocument();
  std::string listing;
  // The text block's size word runs past the end of the block.
  le::PutU32(bytes.data(), 14 + 6, 100000);
  // The exit status equals the code in the error line, and what was listed before reading stopped
  // is kept, here the header line.
  EXPECT_EQ(Dump(bytes, &listing), 9);
  EXPECT_NE(listing.find("header: version 1800"), std::string::npos);
  // Comparing everything from the last "error" on shows that the error line closes the listing.
  EXPECT_EQ(listing.substr(listing.rfind("error")), "error: code 9 at offset 42\n");
  // A version the filter does not take.
  bytes = EmptyDocument();
  // The version is the first word of the header, so offset 0 is overwritten and the rest of the
  // document stays as built.
  le::PutU16(bytes.data(), 0, 1300);
  EXPECT_EQ(Dump(bytes, &listing), 10);
  EXPECT_EQ(listing.substr(listing.rfind("error")), "error: code 10 at offset 14\n");
  // Too short to be a block, and a usage error.
  EXPECT_EQ(Dump(std::vector<std::uint8_t>(14, 0), &listing), 1);
  // The whole listing is compared: not even the header line comes before the error.
  EXPECT_EQ(listing, "error: code 1 at offset 0\n");
  // Dump always passes a file, so the call without one is made directly. kQuietErrors drops what
  // the program writes to standard error.
  EXPECT_EQ(RunCommand(testsupport::HostProgram() + " dump" + testsupport::kQuietErrors, &listing), 64);
}

TEST(HostBlockDump, EveryTruncationOfABuiltDocumentIsReported) {
  const std::vector<std::uint8_t> full = fixtures::FullDocument();
  // Cuts after 0, 97, 194 bytes and so on are tried, with one run of the program for each. The
  // full length is never reached, since the uncut document is valid and gives 0 in
  // ListsEveryPartOfABuiltDocument.
  for (std::size_t n = 0; n < full.size(); n += 97) {
    std::string listing;
    const int code =
        Dump(std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)), &listing);
    // The place of the cut decides between the codes: 1 when too little is left to be a block, 9
    // when a part runs past the end.
    EXPECT_TRUE(code == 1 || code == 9) << n << ": " << code;
    EXPECT_NE(listing.find("error: code"), std::string::npos) << n;
  }
}

}  // namespace
