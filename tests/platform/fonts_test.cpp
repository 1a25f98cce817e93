/*
 * Checks which face a font source gives for a requested one, how the source in use is swapped, and
 * which code page belongs to a character set. The face checks go to the built-in source directly,
 * while the swap test compares addresses only. The source in use is shared state, so that test
 * ends by setting null, which brings the built-in source back.
 */
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace {

// Only the face is filled in. A refusal is reported here but does not stop the caller's test.
platform::RealizedFont Realize(const platform::InstalledFonts& fonts, const char* face) {
  platform::FontRequest request;
  std::strncpy(request.face, face, sizeof request.face - 1);
  platform::RealizedFont made;
  EXPECT_TRUE(fonts.Realize(request, &made));
  return made;
}

TEST(InstalledFonts, BuiltInFacesAndTheFallback) {
  const platform::InstalledFonts& fonts = platform::BuiltInInstalledFonts();
  EXPECT_TRUE(fonts.HasScreen());
  // A known face is made as itself, whatever the case it is asked in.
  const platform::RealizedFont roman = Realize(fonts, "times new ROMAN");
  EXPECT_STREQ(roman.face, "Times New Roman");
  EXPECT_NE(roman.signature.csb[0] & 0x4, 0u);  // holds 1251
  EXPECT_NE(roman.signature.usb[0], 0u);
  const platform::RealizedFont symbol = Realize(fonts, "Symbol");
  // Compared as a whole: only the top bit, the symbol one, is set, so no text code page is
  // claimed.
  EXPECT_EQ(symbol.signature.csb[0], 0x80000000u);
  // Any other face is made as Arial.
  EXPECT_STREQ(Realize(fonts, "No Such Face").face, "Arial");
  EXPECT_STREQ(Realize(fonts, "").face, "Arial");
}

class NoFonts final : public platform::InstalledFonts {
 public:
  bool HasScreen() const override { return false; }
  bool Realize(const platform::FontRequest&, platform::RealizedFont*) const override { return false; }
};

TEST(InstalledFonts, TheSourceInUseCanBeReplaced) {
  const NoFonts none;
  EXPECT_EQ(&platform::CurrentInstalledFonts(), &platform::BuiltInInstalledFonts());
  platform::SetInstalledFonts(&none);
  EXPECT_EQ(&platform::CurrentInstalledFonts(), &none);
  // The replacement lives on this test's stack, so its address must be withdrawn before the test
  // ends.
  platform::SetInstalledFonts(nullptr);
  EXPECT_EQ(&platform::CurrentInstalledFonts(), &platform::BuiltInInstalledFonts());
}

TEST(InstalledFonts, CodePagesOfCharacterSets) {
  const struct {
    unsigned charset;
    unsigned code_page;  // 0: none
  } cases[] = {{0, 1252}, {2, 42},    {128, 932},  {129, 949},  {130, 1361}, {134, 936}, {136, 950}, {161, 1253},
               {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
               {1, 0},    {77, 0},    {255, 0},    {254, 0}};
  for (const auto& c : cases) {
    unsigned code_page = 0;
    // The return value alone tells that no code page exists; the output is compared only when
    // there is one.
    EXPECT_EQ(platform::CodePageOfCharset(c.charset, &code_page), c.code_page != 0) << c.charset;
    if (c.code_page != 0) {
      EXPECT_EQ(code_page, c.code_page) << c.charset;
    }
  }
}

}  // namespace
