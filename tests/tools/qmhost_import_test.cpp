// qmhost import and roundtrip: a package through QM_Import in each input
// form, the summary it prints, the result block it writes, and the round
// trip through QM_Export of the repository's sample document.
#include <gtest/gtest.h>

#include <string>

#include "foundation/package/zip_package.h"
#include "support/docx_packages.h"
#include "support/test_support.h"

namespace {

// Passes the arguments on to the host program together with the library to load. Only standard
// output is returned.
std::string Host(const std::string& arguments, int* status) {
  std::string output;
  *status = testsupport::RunCommand(std::string(QM_HOST_PROGRAM) + " --lib " + QM_SHARED_LIBRARY + " " + arguments,
                                    &output);
  return output;
}

// The sample is read from the source tree, so the test does not depend on the folder it is started
// in.
const std::string kSample = std::string(QM_SOURCE_DIR) + "/samples/sample.docx";

// Imports the same package without --from and with each of its three values and expects an
// identical summary, so the way the input is handed over must not show in the result. The count of
// 3 characters is "Hi" and the paragraph end, as the dump below confirms with "Hi\n".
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
              "background none\ntitle none\ntext blocks 1\ncharacters 3\n")
        << from;
    // The block written is what dump lists completely.
    std::string listing;
    // Exit status 0 means that the dump read the written block to its end without meeting an
    // error.
    EXPECT_EQ(testsupport::RunCommand(std::string(QM_HOST_PROGRAM) + " dump " + out.Path(), &listing), 0) << listing;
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

// Imports the sample and exports the result in one run of the program. The summaries of both
// halves are in the same output, the import first.
TEST(QmHostImport, RoundTripOfTheSample) {
  testsupport::TempFile out("round.docx");
  int status = -1;
  const std::string printed = Host("roundtrip " + kSample + " " + out.Path(), &status);
  EXPECT_EQ(status, 0) << printed;
  // Searching backwards from position 0 can match only there, so this tests how the output begins.
  EXPECT_EQ(printed.rfind("import\nresult 0\n", 0), 0u) << printed;
  EXPECT_NE(printed.find("background 0xF0FFFF\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nexport\nresult 0\n"), std::string::npos) << printed;
  const docxfx::Bytes package = testsupport::ReadBinaryFile(out.Path());
  ZipPackage zip;
  ASSERT_TRUE(zip.Open(package.data(), package.size()));
  Part document;
  // A zip that opens could still hold the wrong parts, so the main document part is looked up as
  // well.
  EXPECT_TRUE(zip.GetPart(u"word/document.xml", &document));
}

}  // namespace
