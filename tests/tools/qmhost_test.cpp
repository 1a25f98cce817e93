// The host harness drives the real shared library.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace {

std::string Host(const std::string& arguments, int* status) {
  std::string output;
  *status = testsupport::RunCommand(testsupport::HostProgram() + " --lib " + testsupport::SharedLibrary() + " " + arguments,
                                    &output);
  return output;
}

TEST(QmHost, InfoPrintsTheFilterInformation) {
  int status = -1;
  const std::string out = Host("info", &status);
  EXPECT_EQ(status, 0);
  // The leading words and the newline in each pattern pin the whole number: "size 56\n" does not
  // match a line that reads "size 560".
  EXPECT_NE(out.find("size 56\n"), std::string::npos) << out;
  EXPECT_NE(out.find("lowest version 1400\n"), std::string::npos) << out;
  EXPECT_NE(out.find("highest version 1800\n"), std::string::npos) << out;
}

TEST(QmHost, UsageErrorsExitWith64) {
  int status = -1;
  // Host puts --lib and the library path before its arguments, so an empty string still starts the
  // harness with that option, but with no command to run.
  Host("", &status);
  EXPECT_EQ(status, 64);
  Host("no-such-command", &status);
  EXPECT_EQ(status, 64);
}

}  // namespace
