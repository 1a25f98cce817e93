// qmhost import and roundtrip: a package through QM_Import in each input
// form, the summary it prints, the result block it writes, and the round
// trip through QM_Export of the repository's sample document.
#include <gtest/gtest.h>

#include <string>

#include "foundation/package/zip_package.h"
#include "support/docx_packages.h"
#include "support/test_support.h"

namespace {

std::string Host(const std::string& arguments, int* status) {
  std::string output;
  *status = testsupport::RunCommand(testsupport::HostProgram() + " --lib " + testsupport::SharedLibrary() + " " + arguments,
                                    &output);
  return output;
}

// The sample is read from the source tree, so the test does not depend on the folder it is started
// in.
const std::string kSample = std::string(QM_SOURCE_DIR) + "/samples/sample.docx";

TEST(QmHostImport, PrintsTheSummaryForEveryInputForm) {
  testsupport::TempFile in("in.docx");
  testsupport::WriteBinaryFile(in.Path(), docxfx::Docx("<w:p><w:r><w:t>Hi</w:t></w:r></w:p>"));
  for (const std::string from : {"", "--from global ", "--from file ", "--from memory "}) {
    testsupport::TempFile out("out.qmb");
    int status = -1;
    const std::string printed = Host("import " + from + "--title " + in.Path() + " " + out.Path(), &status);
    EXPECT_EQ(status, 0) << from << printed;
    EXPECT_EQ(printed,
              "result 0\npage 12240 x 15840\nmargins left 1440 top 1440 right 1440 bottom 1440\n"
              "background none\ntitle none\ntext blocks 1\ncharacters 3\nparagraphs 2\nstyles 0\n"
              "list paragraphs 0: numbered 0, bulleted 0\ntables 0: rows 0, cells 0\n"
              "pictures 0, OLE objects 0, text frames 0\nsections 1\nheaders 0, footers 0\n"
              "marks: hyperlinks 0, document links 0, bookmarks 0, page numbers 0, fields 0\n")
        << from;
    // The block written is what dump lists completely.
    std::string listing;
    EXPECT_EQ(testsupport::RunCommand(testsupport::HostProgram() + " dump " + out.Path(), &listing), 0) << listing;
    EXPECT_NE(listing.find("text: characters \"Hi\\n\""), std::string::npos) << listing;
  }
}

// 1399 is one below the lowest version the filter reports. It gives result 10 as the only output
// and as the exit status, while 1500 lies within the range and is accepted.
TEST(QmHostImport, ReportsTheResultCodeAndUsage) {
  testsupport::TempFile in("in.docx");
  testsupport::WriteBinaryFile(in.Path(), docxfx::Docx("<w:p/>"));
  testsupport::TempFile out("out.qmb");
  int status = -1;
  EXPECT_EQ(Host("import --host-version 1399 " + in.Path() + " " + out.Path(), &status), "result 10\n");
  EXPECT_EQ(status, 10);
  Host("import --host-version 1500 " + in.Path() + " " + out.Path(), &status);
  EXPECT_EQ(status, 0);
  // An unknown input form and a missing output path are usage errors, told apart from result codes
  // by the status 64.
  Host("import --from pipe " + in.Path() + " " + out.Path(), &status);
  EXPECT_EQ(status, 64);
  Host("import " + in.Path(), &status);
  EXPECT_EQ(status, 64);
}

// The sample shows the range of the filter: both summaries name every kind
// of content it holds, the import's from the host document block and the
// export's from the package written.
TEST(QmHostImport, RoundTripOfTheSample) {
  testsupport::TempFile out("round.docx");
  int status = -1;
  const std::string printed = Host("roundtrip " + kSample + " " + out.Path(), &status);
  EXPECT_EQ(status, 0) << printed;
  EXPECT_EQ(printed.rfind("import\nresult 0\n", 0), 0u) << printed;
  EXPECT_NE(printed.find("background 0xF0FFFF\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("title \"The qmdocx sample\"\n"), std::string::npos) << printed;
  const std::size_t export_at = printed.find("\nexport\nresult 0\npackage size ");
  ASSERT_NE(export_at, std::string::npos) << printed;
  for (const std::string side : {printed.substr(0, export_at + 1), printed.substr(export_at)}) {
    for (const char* line : {"list paragraphs 8: numbered 4, bulleted 4\n", "pictures 1, OLE objects 0, text frames 1\n",
                             "sections 2\n", "headers 1, footers 1\n",
                             "marks: hyperlinks 1, document links 1, bookmarks 1, page numbers 1, fields 0\n"}) {
      EXPECT_NE(side.find(line), std::string::npos) << line << side;
    }
    EXPECT_NE(side.find(": rows 5, cells 14\n"), std::string::npos) << side;
  }
  // The main text's paragraphs and characters are the same on both sides:
  // the export adds none, and the package is counted as the block is.
  const auto line = [&](const std::string& side, const std::string& kind) {
    const std::size_t at = side.find("\n" + kind + " ");
    return at == std::string::npos ? std::string() : side.substr(at, side.find('\n', at + 1) - at);
  };
  for (const char* kind : {"paragraphs", "characters"}) {
    EXPECT_NE(line(printed.substr(0, export_at + 1), kind), "") << kind << printed;
    EXPECT_EQ(line(printed.substr(0, export_at + 1), kind), line(printed.substr(export_at), kind)) << printed;
  }
  const docxfx::Bytes package = testsupport::ReadBinaryFile(out.Path());
  ZipPackage zip;
  ASSERT_TRUE(zip.Open(package.data(), package.size()));
  Part document;
  EXPECT_TRUE(zip.GetPart(u"word/document.xml", &document));
}

}  // namespace
