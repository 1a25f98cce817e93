/*
 * Checks the file functions on a temporary file, on handles that cannot serve the request and on a
 * pipe. Success is the return value, while byte counts, positions and sizes come back through
 * pointers.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/test_system.h"

namespace {

using namespace platform;

TEST(FileIo, WriteReadPositionSizeAndCut) {
  testsupport::TempFile file;
  HANDLE h = testsupport::OpenFileHandle(file.Path(), testsupport::FileAccess::kCreate);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::size_t n = 0;
  EXPECT_TRUE(WriteFile(h, "abcdefgh", 8, &n));
  EXPECT_EQ(n, 8u);
  std::uint64_t position = 0, size = 0;
  EXPECT_TRUE(GetFilePosition(h, &position));
  EXPECT_EQ(position, 8u);
  EXPECT_TRUE(SetFilePosition(h, 3));
  // The cut is made at the current position, so moving to 3 first leaves "abc".
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(GetFileSize(h, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_TRUE(SetFilePosition(h, 1));
  char buffer[8] = {};
  // Only 2 bytes remain after position 1, so a request for 8 still succeeds and reports the
  // shorter count.
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(buffer, 2), "bc");
  testsupport::CloseFileHandle(h);
}

TEST(FileIo, InvalidHandlesFail) {
  // Starts at 1, so that the 0 expected below proves a failed write resets the count.
  std::size_t n = 1;
  std::uint64_t v = 0;
  char c = 0;
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "a", 1, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &n));
  EXPECT_FALSE(GetFileSize(INVALID_HANDLE_VALUE, &v));
  EXPECT_FALSE(SetEndOfFile(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(WriteFile(testsupport::ClosedFileHandle(), "a", 1, &n));
  // A file opened for reading only cannot be written.
  const HANDLE read_only = testsupport::OpenFileHandle(testsupport::NullDevicePath(), testsupport::FileAccess::kRead);
  ASSERT_NE(read_only, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(read_only, "a", 1, &n));
  testsupport::CloseFileHandle(read_only);
}

// A pipe takes writes but has no position, size or end to cut.
TEST(FileIo, PipesHaveNoPosition) {
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE in = INVALID_HANDLE_VALUE;
  ASSERT_TRUE(testsupport::MakePipe(&out, &in));
  std::uint64_t v = 0;
  EXPECT_FALSE(GetFilePosition(in, &v));
  EXPECT_FALSE(SetFilePosition(in, 0));
  EXPECT_FALSE(SetEndOfFile(in));
  std::size_t n = 0;
  // Two bytes fit into the pipe's buffer, so one thread can write first and read afterwards
  // without blocking.
  EXPECT_TRUE(WriteFile(in, "ab", 2, &n));
  char buffer[2] = {};
  EXPECT_TRUE(ReadFile(out, buffer, 2, &n));
  EXPECT_EQ(std::string(buffer, 2), "ab");
  testsupport::CloseFileHandle(in);
  testsupport::CloseFileHandle(out);
}

}  // namespace
