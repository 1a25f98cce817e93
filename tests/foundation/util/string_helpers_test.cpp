// Host strings, case and trimming helpers, character references.
#include "foundation/util/string_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/util/upper_case_table.h"
#include "platform/unicode.h"
#include "support/test_system.h"

namespace {

// Two pages mapped together, the second one made unreadable.
class GuardedPage {
 public:
  GuardedPage() : pages_(2), page_(testsupport::TestPages::PageSize()), base_(pages_.Data()) {
    std::memset(base_, 'a', page_);
    pages_.Protect(1, 1, testsupport::TestPages::Access::kNone);
  }

  // `units` UTF-16 units 'x' that end right where the unreadable page
  // begins, `shift` bytes (0 or 1) before it, followed by `nul` NUL units
  // that still fit in front of it.
  const char16_t* StringAtEnd(std::size_t units, std::size_t shift, std::size_t nul) {
    unsigned char* end = base_ + page_ - shift;
    unsigned char* start = end - 2 * (units + nul);
    for (std::size_t i = 0; i < units + nul; ++i) {
      const char16_t c = i < units ? u'x' : u'\0';
      std::memcpy(start + 2 * i, &c, 2);
    }
    return reinterpret_cast<const char16_t*>(start);
  }

  // `bytes` (odd) non-zero bytes that end where the unreadable page begins.
  const char16_t* OddStringAtEnd(std::size_t bytes) {
    std::memset(base_ + page_ - bytes, 'a', bytes);
    return reinterpret_cast<const char16_t*>(base_ + page_ - bytes);
  }

 private:
  testsupport::TestPages pages_;
  std::size_t page_;
  unsigned char* base_;
};

TEST(SafeWideLength, MeasuresReadableStrings) {
  EXPECT_EQ(SafeWideLength(nullptr), -1);
  EXPECT_EQ(SafeWideLength(u""), 0);
  EXPECT_EQ(SafeWideLength(u"C:\\dir\\doc.docx"), 15);
  // Longer than a piece of the read, with an address that is not even.
  std::vector<unsigned char> odd(2 * 3000 + 3, 0);
  for (std::size_t i = 0; i < 2999; ++i) std::memcpy(odd.data() + 1 + 2 * i, u"q", 2);
  EXPECT_EQ(SafeWideLength(reinterpret_cast<const char16_t*>(odd.data() + 1)), 2999);
  std::u16string copy;
  EXPECT_TRUE(ReadHostWideString(reinterpret_cast<const char16_t*>(odd.data() + 1), &copy));
  EXPECT_EQ(copy, std::u16string(2999, u'q'));
}

TEST(SafeWideLength, StringsRunningIntoAnUnreadablePageGiveMinusOne) {
  GuardedPage memory;
  for (std::size_t shift : {0u, 1u}) {
    for (std::size_t units : {1u, 700u, 2047u}) {
      const char16_t* unterminated = memory.StringAtEnd(units, shift, 0);
      EXPECT_EQ(SafeWideLength(unterminated), -1) << units << " " << shift;
      std::u16string copy = u"old";
      EXPECT_FALSE(ReadHostWideString(unterminated, &copy));
      EXPECT_TRUE(copy.empty());
      // The same string with its NUL as the last unit before the page.
      const char16_t* terminated = memory.StringAtEnd(units - 1, shift, 1);
      EXPECT_EQ(SafeWideLength(terminated), static_cast<int>(units - 1)) << units << " " << shift;
    }
  }
  // An odd address whose last byte before the page would be half a unit.
  EXPECT_EQ(SafeWideLength(memory.OddStringAtEnd(5)), -1);
}

TEST(SafeWideLength, StringsBeyondTheCapCountAsUnreadable) {
  std::u16string at_cap(static_cast<std::size_t>(kMaxHostStringLength), u'c');
  EXPECT_EQ(SafeWideLength(at_cap.c_str()), kMaxHostStringLength);
  at_cap.push_back(u'c');
  EXPECT_EQ(SafeWideLength(at_cap.c_str()), -1);
  std::u16string copy;
  EXPECT_FALSE(ReadHostWideString(at_cap.c_str(), &copy));
  EXPECT_TRUE(copy.empty());
}

TEST(StringHelpers, ReplaceCaseAndTrim) {
  std::u16string path = u"a/b/c";
  ReplaceChar(path, u'/', u'\\');
  EXPECT_EQ(path, u"a\\b\\c");

  std::u16string mixed = u"aZ\u00E4{";
  EXPECT_TRUE(MakeUpperAscii(mixed));
  EXPECT_EQ(mixed, u"AZ\u00E4{");
  EXPECT_FALSE(MakeUpperAscii(mixed));
  EXPECT_TRUE(MakeLowerAscii(mixed));
  EXPECT_EQ(mixed, u"az\u00E4{");
  EXPECT_FALSE(MakeLowerAscii(mixed));

  struct TrimCase {
    const char16_t* text;
    const char16_t* trimmed;
  };
  for (const TrimCase& c : {TrimCase{u"  a\t ", u"a\t"}, TrimCase{u"   ", u""}, TrimCase{u"", u""},
                            TrimCase{u" a b ", u"a b"}, TrimCase{u"\ta", u"\ta"}}) {
    std::u16string s = c.text;
    EXPECT_EQ(TrimSpaces(s), std::char_traits<char16_t>::length(c.trimmed));
    EXPECT_EQ(s, c.trimmed) << platform::ToUtf8(c.text);
  }
}

TEST(CharToUpper, MapsByTheSimpleUnicodeMapping) {
  struct UpperCase {
    char16_t c;
    char16_t upper;
  };
  const UpperCase cases[] = {
      {u'\0', u'\0'},         {u'`', u'`'},           {u'a', u'A'},           {u'z', u'Z'},
      {u'{', u'{'},           {u'A', u'A'},           {0x00E4, 0x00C4},       {0x00FF, 0x0178},
      {0x00DF, 0x00DF},  // sharp s: no single upper-case letter
      {0x00B5, 0x039C},       {0x00F7, 0x00F7},       {0x0101, 0x0100},       {0x0100, 0x0100},
      {0x0131, u'I'},         {0x017F, u'S'},         {0x0149, 0x0149},       {0x01C5, 0x01C4},
      {0x01C6, 0x01C4},       {0x03B1, 0x0391},       {0x03C2, 0x03A3},       {0x03AC, 0x0386},
      {0x0430, 0x0410},       {0x0450, 0x0400},       {0x04CF, 0x04C0},       {0x0561, 0x0531},
      {0x10D0, 0x1C90},       {0x1E01, 0x1E00},       {0x1F00, 0x1F08},       {0x1F80, 0x1F88},
      {0x24D0, 0x24B6},       {0x2C30, 0x2C00},       {0xA641, 0xA640},       {0xFF41, 0xFF21},
      {0xD800, 0xD800},       {0xFFFF, 0xFFFF},       {0x4E00, 0x4E00},
  };
  for (const UpperCase& c : cases) EXPECT_EQ(int(CharToUpper(c.c)), int(c.upper)) << std::hex << int(c.c);
}

TEST(CharToUpper, TableIsOrderedAndUpperCaseIsStable) {
  for (int i = 0; i < kUpperCaseRunCount; ++i) {
    const UPPER_CASE_RUN& run = kUpperCaseRuns[i];
    ASSERT_LE(run.first, run.last);
    ASSERT_TRUE(run.step == 1 || run.step == 2);
    if (i > 0) {
      ASSERT_LT(kUpperCaseRuns[i - 1].last, run.first) << i;
    }
  }
  for (unsigned u = 0; u <= 0xFFFF; ++u) {
    const char16_t upper = CharToUpper(static_cast<char16_t>(u));
    ASSERT_EQ(CharToUpper(upper), upper) << std::hex << u;
  }
}

TEST(DecodeCharRef, NumbersEntitiesAndTheRest) {
  struct RefCase {
    const char16_t* name;
    char16_t c;
  };
  const RefCase cases[] = {
      {u"", 0},
      {u"amp", u'&'},
      {u"nbsp", 0x00A0},
      {u"quot", u'"'},
      {u"AMP", 0},
      {u"copy", 0},
      {u"#65", u'A'},
      {u"#00065", u'A'},
      {u"#32", u' '},
      {u"#65535", 0xFFFF},
      {u"#31", u'X'},
      {u"#70000", u'X'},
      {u"#65536", u'X'},
      {u"#4294967361", u'X'},  // would wrap to 65 in 32 bits
      {u"#99999999999999999999999", u'X'},
      {u"#x41", 0},
      {u"#", 0},
      {u"#6a", 0},
      {u"#-65", 0},
      {u"# 65", 0},
  };
  for (const RefCase& c : cases) EXPECT_EQ(int(DecodeCharRef(c.name)), int(c.c)) << platform::ToUtf8(c.name);
}

}  // namespace
