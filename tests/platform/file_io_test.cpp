/*
 * Runs the Windows-style file calls over descriptors opened with POSIX open, first through a
 * write, cut and read on a temporary file, then through handles that must fail.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

using namespace platform;

TEST(FileIo, WriteReadPositionSizeAndCut) {
  testsupport::TempFile file;
  const int fd = ::open(file.Path().c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  HANDLE h = HandleFromDescriptor(fd);
  std::size_t n = 0;
  EXPECT_TRUE(WriteFile(h, "abcdefgh", 8, &n));
  EXPECT_EQ(n, 8u);
  std::uint64_t position = 0, size = 0;
  EXPECT_TRUE(GetFilePosition(h, &position));
  EXPECT_EQ(position, 8u);
  EXPECT_TRUE(SetFilePosition(h, 3));
  // The cut happens at the current position, so the file keeps abc out of eight bytes.
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(GetFileSize(h, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_TRUE(SetFilePosition(h, 1));
  char buffer[8] = {};
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n));
  // Asking for eight bytes with two left is a success with a short count.
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(buffer, 2), "bc");
  ::close(fd);
}

TEST(FileIo, InvalidHandlesFail) {
  // Starts at 1 so that the 0 below shows the failed write cleared it.
  std::size_t n = 1;
  std::uint64_t v = 0;
  char c = 0;
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "a", 1, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &n));
  EXPECT_FALSE(GetFileSize(INVALID_HANDLE_VALUE, &v));
  EXPECT_FALSE(SetEndOfFile(INVALID_HANDLE_VALUE));
  // A read-only descriptor cannot be written.
  const int fd = ::open("/dev/null", O_RDONLY);
  EXPECT_FALSE(WriteFile(HandleFromDescriptor(fd), "a", 1, &n));
  ::close(fd);
}

}  // namespace
