// qmhost export: a host document block from a file through QM_Export.
#include <gtest/gtest.h>

#include <string>

#include "foundation/package/zip_package.h"
#include "support/export_fixtures.h"
#include "support/test_support.h"

namespace {

using exportfx::Bytes;

std::string Host(const std::string& arguments, int* status) {
  std::string output;
  *status = testsupport::RunCommand(testsupport::HostProgram() + " --lib " + testsupport::SharedLibrary() + " " + arguments,
                                    &output);
  return output;
}

// Builds a block with one line of text and a page format. It is the valid input for the export;
// the test writes it to a temporary file so that the harness reads it from disk.
Bytes HostDocument() {
  exportfx::TestBlock block;
  block.Add(u"Exported by the harness");
  exportfx::TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  return doc.Build();
}

TEST(QmHostExport, WritesThePackageToAFileOrThroughTheSlot) {
  testsupport::TempFile in("document.qmb");
  testsupport::WriteBinaryFile(in.Path(), HostDocument());
  // The empty first choice runs the command without --to, so the default form is checked next to
  // the two named ones.
  for (const std::string to : {"", "--to file ", "--to global "}) {
    testsupport::TempFile out("out.docx");
    int status = -1;
    const std::string printed = Host("export " + to + in.Path() + " " + out.Path(), &status);
    EXPECT_EQ(status, 0) << to << printed;
    const Bytes package = testsupport::ReadBinaryFile(out.Path());
    EXPECT_NE(printed.find("result 0\n"), std::string::npos) << printed;
    // The printed size must equal the length of the file, so output cut short on its way to disk
    // would fail here.
    EXPECT_NE(printed.find("package size " + std::to_string(package.size()) + "\n"), std::string::npos) << printed;
    ZipPackage zip;
    EXPECT_TRUE(zip.Open(package.data(), package.size())) << to;
  }
}

TEST(QmHostExport, ReportsTheResultCodeAndUsage) {
  testsupport::TempFile in("short.qmb");
  // Fourteen zero bytes are no usable block. The harness must still print both lines, with size 0,
  // and exit with 1.
  testsupport::WriteBinaryFile(in.Path(), Bytes(14, 0));
  testsupport::TempFile out("out.docx");
  int status = -1;
  const std::string printed = Host("export --to global " + in.Path() + " " + out.Path(), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(printed.find("result 1\npackage size 0\n"), std::string::npos) << printed;
  Host("export --to elsewhere " + in.Path() + " " + out.Path(), &status);
  EXPECT_EQ(status, 64);
  // With the output path left out the command ends as a usage error.
  Host("export " + in.Path(), &status);
  EXPECT_EQ(status, 64);
}

}  // namespace
