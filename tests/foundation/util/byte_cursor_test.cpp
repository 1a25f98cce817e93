/*
 * Checks that a reader and a writer over a fixed byte area refuse a step past its end with code 9
 * and keep their position, so the caller can go on from there.
 */
#include "foundation/util/byte_cursor.h"

#include <gtest/gtest.h>

#include "support/error_code.h"

namespace {

using testsupport::CodeOf;

TEST(ByteReader, ReadsWithinItsAreaOnly) {
  const std::uint8_t bytes[] = {1, 0, 2, 0, 0, 0, 'a', 0, 0, 0, 'b', 0};
  CFByteReader in(bytes, sizeof bytes);
  EXPECT_EQ(in.U16(), 1);
  EXPECT_EQ(in.U32(), 2u);
  std::u16string s;
  in.ReadUtf16z(&s);
  EXPECT_EQ(s, u"a");
  // "b" has no terminator before the end; the reader stays where it was.
  EXPECT_EQ(CodeOf([&] { in.SkipUtf16z(); }), 9);
  EXPECT_EQ(in.Offset(), 10u);
  EXPECT_EQ(CodeOf([&] { in.Take(3); }), 9);
  EXPECT_EQ(CodeOf([&] { in.Skip(std::uint64_t{1} << 40); }), 9);
  EXPECT_EQ(in.Offset(), 10u);
  in.Seek(2);
  // The area now ends at offset 6: a limit can narrow it but not widen it again, and Seek(7) falls
  // outside.
  in.Limit(4);
  EXPECT_EQ(in.Remaining(), 4u);
  EXPECT_EQ(CodeOf([&] { in.Limit(5); }), 9);
  EXPECT_EQ(CodeOf([&] { in.Seek(7); }), 9);
}

TEST(ByteWriter, FailsOnOverrunAndChecksItsEnd) {
  std::uint8_t bytes[8] = {};
  CFByteWriter out(bytes, sizeof bytes);
  out.PutU16(0x0102);
  out.PutUtf16(u"a", true);
  // Finish demands a full area, and only six of eight bytes are written.
  EXPECT_EQ(CodeOf([&] { out.Finish(); }), 9);
  EXPECT_EQ(CodeOf([&] { out.PutU32(0); }), 9);  // two bytes are left
  EXPECT_EQ(out.Offset(), 6u);
  out.PutU16(0);
  EXPECT_EQ(CodeOf([&] { out.Finish(); }), 0);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[2], 'a');
}

}  // namespace
