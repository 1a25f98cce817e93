// Font-table entries on their own: the normalisation of faces and character
// sets, the probe of installed fonts, the slot a character takes and the
// code pages that hold it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "import/reader/font_table.h"
#include "platform/fonts.h"
#include "platform/unicode.h"

namespace {

// Builds an entry for the tests below. The reset comes first, so everything but the face,
// character set and pitch keeps its default, and the face goes through the same setter that cuts
// names at 31 characters. Nothing is normalised or probed here; each test makes that call itself.
FONT_TABLE_ENTRY Entry(std::u16string_view face, std::uint8_t charset = 0, std::uint8_t pitch_and_family = 0) {
  FONT_TABLE_ENTRY font;
  ResetFontTableEntry(font);
  SetFontFaceFromString(font, face);
  font.entry.Format().SetCharSet(charset);
  font.entry.Format().SetPitchAndFamily(pitch_and_family);
  return font;
}

TEST(FontNames, DefaultsOfAnEntry) {
  FONT_TABLE_ENTRY font;
  // The italic flag and a signature bit are set beforehand, so the zeros checked below can only
  // come from the reset.
  font.entry.Format().SetItalic(1);
  font.signature.csb[0] = 1;
  ResetFontTableEntry(font);
  const auto format = std::as_const(font.entry).Format();
  EXPECT_EQ(format.Height(), -200);
  EXPECT_EQ(format.Weight(), 400);
  EXPECT_EQ(format.Quality(), 2);
  EXPECT_EQ(format.Italic(), 0);
  EXPECT_EQ(font.signature.csb[0], 0u);
  EXPECT_FALSE(font.signature_known);
  EXPECT_EQ(font.theme_slot, -1);
  EXPECT_EQ(font.reserved, -1);
  // Faces from the document keep at most 31 characters.
  SetFontFaceFromString(font, std::u16string(40, u'x'));
  // 40 characters go in and the first 31 remain; the overlong name is cut, not rejected.
  EXPECT_EQ(FaceOf(font.entry).View(), std::u16string(31, u'x'));
}

// Each row gives a face, character set and pitch, then the three values expected after
// normalising. Rows that come out unchanged matter as much as the others, since they mark where a
// rule stops: "Wingdings 2" becomes symbol, "Wingdings 0" does not. In "Arial Baltic CE" only the
// last suffix goes, leaving "Arial Baltic" with 238.
TEST(FontNames, SpecialFacesAndSuffixes) {
  const struct {
    const char16_t* face;
    std::uint8_t charset;
    std::uint8_t pitch_and_family;
    const char16_t* normal_face;
    std::uint8_t normal_charset;
    std::uint8_t normal_pitch_and_family;
  } cases[] = {
      // The symbol rule: unspecified character sets become symbol, no pitch
      // becomes the row's.
      {u"Wingdings 2", 0, 0, u"Wingdings 2", 2, 0x02},
      {u"Wingdings2", 255, 0x21, u"Wingdings2", 2, 0x21},
      {u"Wingdings", 254, 0, u"Wingdings", 2, 0x02},
      {u"Wingdings-Regular", 0, 0, u"Wingdings", 2, 0x02},
      {u"Wingdingsx", 0, 0, u"Wingdingsx", 0, 0},  // the restricted prefix does not match
      {u"Wingdings 0", 0, 0, u"Wingdings 0", 0, 0},
      {u"WingDings 3", 0, 0, u"Wingdings 3", 2, 0x02},
      {u"Zapf Dingbats", 0, 0, u"ZapfDingbats", 2, 0x02},
      {u"Symbol", 204, 0, u"Symbol", 204, 0x02},
      {u"MS LineDraw", 0, 0, u"MS LineDraw", 2, 0x01},
      {u"Bookshelf Symbol 7", 0, 0, u"Bookshelf Symbol 7", 2, 0x02},
      {u"QmFntBold", 0, 0, u"QmFntBold", 2, 0x02},
      // Pitch and family, and character sets of their own.
      {u"Courier", 0, 0x22, u"Courier", 0, 0x30},
      {u"Courier New", 128, 0, u"Courier New", 0, 0},
      {u"Courier New", 78, 0, u"Courier New", 0, 0},
      {u"ER Kurier 1251", 255, 0, u"ER Kurier 1251", 204, 0},
      {u"Russian Baltica", 186, 0, u"Russian Baltica", 186, 0},
      {u"MS Mincho", 0, 0, u"MS Mincho", 128, 0},
      {u"\uFF2D\uFF33 \u660E\u671D", 0, 0, u"\uFF2D\uFF33 \u660E\u671D", 128, 0},
      {u"Times New Roman", 0, 0, u"Times New Roman", 0, 0x12},
      {u"Arial", 78, 0, u"Arial", 128, 0},
      {u"Arial", 255, 0, u"Arial", 0, 0},
      // Suffixes, after the special faces.
      {u"Arial CE", 0, 0x22, u"Arial", 238, 0x22},
      {u"Arial Western", 204, 0, u"Arial", 204, 0},
      {u"MS Mincho Western", 0, 0, u"MS Mincho", 128, 0},
      {u"Arial Baltic CE", 0, 0, u"Arial Baltic", 238, 0},
      {u"Times New Roman Cyr", 0, 0, u"Times New Roman", 204, 0},
      {u"Tahoma (Hebrew)", 0, 0, u"Tahoma", 177, 0},
      {u" CE", 0, 0, u" CE", 0, 0},  // nothing would be left
  };
  for (const auto& c : cases) {
    FONT_TABLE_ENTRY font = Entry(c.face, c.charset, c.pitch_and_family);
    // Works in place, so the entry is built anew for each row and no result carries over to the
    // next.
    NormalizeFontName(font);
    const auto format = std::as_const(font.entry).Format();
    // The message shows the face that went in, not the one that came out, so a failure leads back
    // to its row.
    EXPECT_EQ(FaceOf(font.entry).View(), c.normal_face) << platform::ToUtf8(c.face);
    EXPECT_EQ(format.CharSet(), c.normal_charset) << platform::ToUtf8(c.face);
    EXPECT_EQ(format.PitchAndFamily(), c.normal_pitch_and_family) << platform::ToUtf8(c.face);
  }
}

// The scale runs from 0 to 900 with both ends included: 900 stays, while 901 and -1 become 0
// instead of being clamped to the nearer end.
TEST(FontNames, WeightsOutsideTheScaleBecomeZero) {
  // The first element names std::pair so that the type of the list can be deduced; the others can
  // then be bare braces.
  for (const auto& [weight, normal] : {std::pair{-1, 0}, {0, 0}, {700, 700}, {900, 900}, {901, 0}}) {
    FONT_TABLE_ENTRY font = Entry(u"Arial");
    font.entry.Format().SetWeight(static_cast<std::int16_t>(weight));
    NormalizeFontName(font);
    EXPECT_EQ(std::as_const(font.entry).Format().Weight(), normal) << weight;
  }
}

// A source of installed fonts that makes every font as `made_face` and
// records the request.
class FakeFonts final : public platform::InstalledFonts {
 public:
  // Tests flip these two switches to make the probe fail in different ways: no screen at all, or a
  // screen on which no font can be made.
  bool screen = true;
  bool realizes = true;
  std::string made_face;
  platform::FontSignature signature;
  // Mutable because Realize() is const in the interface, yet has to record what it was asked.
  mutable platform::FontRequest request;
  mutable int calls = 0;

  bool HasScreen() const override { return screen; }
  bool Realize(const platform::FontRequest& asked, platform::RealizedFont* out) const override {
    // Counted and recorded before the failure check, so a refused request still shows up in the
    // count.
    ++calls;
    request = asked;
    if (!realizes) return false;
    std::strncpy(out->face, made_face.c_str(), sizeof out->face - 1);
    out->signature = signature;
    return true;
  }
};

// Puts the fake in place of the installed fonts for one test. googletest makes a new fixture
// object for every test, so a switch or signature changed in one doesn't reach the next.
class FontProbe : public testing::Test {
 protected:
  void SetUp() override {
    fonts_.made_face = "Garamond";
    fonts_.signature.usb[0] = 0x287;
    fonts_.signature.csb[0] = 0x9F;
    platform::SetInstalledFonts(&fonts_);
  }
  // The registered pointer refers to a member of this fixture, so it has to be withdrawn before
  // the fixture is destroyed.
  void TearDown() override { platform::SetInstalledFonts(nullptr); }
  FakeFonts fonts_;
};

TEST_F(FontProbe, TheSignatureOfAFontOfExactlyThatFace) {
  FONT_TABLE_ENTRY font = Entry(u"Garamond", 238, 0x12);
  ProbeInstalledFont(font);
  EXPECT_TRUE(font.signature_known);
  EXPECT_EQ(font.signature.usb[0], 0x287u);
  EXPECT_EQ(font.signature.csb[0], 0x9Fu);
  // The request is the entry's logical font with the face in the ANSI code page.
  EXPECT_STREQ(fonts_.request.face, "Garamond");
  EXPECT_EQ(fonts_.request.charset, 238);
  EXPECT_EQ(fonts_.request.pitch_and_family, 0x12);
  EXPECT_EQ(fonts_.request.height, -200);
  EXPECT_EQ(fonts_.request.weight, 400);
  EXPECT_EQ(fonts_.request.quality, 2);

  // A signature without Unicode bits is kept but not known.
  fonts_.signature.usb[0] = 0;
  // A new entry is used because the first one already holds a signature, which would hide what
  // this probe stores.
  FONT_TABLE_ENTRY partial = Entry(u"Garamond");
  ProbeInstalledFont(partial);
  EXPECT_EQ(partial.signature.csb[0], 0x9Fu);
  EXPECT_FALSE(partial.signature_known);
}

TEST_F(FontProbe, NoSignatureWhenTheProbeFails) {
  const auto probe = [](std::u16string_view face) {
    FONT_TABLE_ENTRY font = Entry(face);
    ProbeInstalledFont(font);
    // True if either trace of a signature is present, so a false result means that the entry is
    // not marked known and also has no code page bits.
    return font.signature_known || font.signature.csb[0] != 0;
  };
  EXPECT_FALSE(probe(u"garamond"));  // another face reported: compared byte for byte
  EXPECT_FALSE(probe(u"Other"));
  // Taken after two probes that did reach the fake. The empty face must leave it as it is, the
  // refused Realize() adds one, and the probe without a screen adds none, which gives the calls +
  // 1 at the end.
  const int calls = fonts_.calls;
  EXPECT_FALSE(probe(u""));  // nothing to ask for
  EXPECT_EQ(fonts_.calls, calls);
  fonts_.realizes = false;
  EXPECT_FALSE(probe(u"Garamond"));
  // Switched back on so that the missing screen is the only reason left for the last probe to
  // fail.
  fonts_.realizes = true;
  fonts_.screen = false;
  EXPECT_FALSE(probe(u"Garamond"));
  EXPECT_EQ(fonts_.calls, calls + 1);
}

// The expected values are bit masks, so one character can belong to several code pages: 1488 gives
// 0x20, bit 5 alone, while 1040 gives 0x20004, bits 2 and 17. 159 and 160 stand on either side of
// a boundary, with no bits below it.
TEST(FontChoice, CodePageBitsOfCharacters) {
  const std::pair<char16_t, std::uint32_t> cases[] = {
      {32, 0},          {159, 0},        {160, 0x101FF}, {163, 0x1F9},  {233, 0x1D3},    {260, 0x82},
      {913, 0x20008},   {1040, 0x20004}, {1488, 0x20},   {1575, 0x40},  {1800, 0},       {3585, 0x10000},
      {8211, 0x101FF},  {8220, 0x301FF}, {8224, 0x201FF}, {8364, 0x101FF}, {8470, 0x20004}, {8482, 0x1FF},
      {0x4E00, 0},
  };
  // int{c} makes the message print the number of the character, which matches how the table is
  // written.
  for (const auto& [c, bits] : cases) EXPECT_EQ(CodePageBitsOfChar(c), bits) << int{c};
}

// Runs each character through four settings, each built by copying an earlier one and adding
// flags. The rows show which flag decides: 161 moves to eastAsia with the hint alone, 300 also
// needs chinese_latin, and 233 moves only when chinese is set too. 0x4E00 takes eastAsia under all
// four and 1488 takes ascii.
TEST(FontChoice, SlotsByCharacter) {
  RUN_FONT_SLOTS latin;
  RUN_FONT_SLOTS east_asian;
  east_asian.east_asia_hint = true;
  RUN_FONT_SLOTS chinese = east_asian;
  chinese.chinese = true;
  chinese.chinese_latin = true;
  RUN_FONT_SLOTS chinese_font = east_asian;  // the eastAsia font's character set is a Chinese one
  chinese_font.chinese_latin = true;
  const struct {
    char16_t c;
    int latin, east_asian, chinese, chinese_font;  // 0 ascii, 1 eastAsia, 2 hAnsi
  } cases[] = {
      {u'A', 0, 0, 0, 0},      {128, 2, 2, 2, 2},       {161, 2, 1, 1, 1},       {200, 2, 2, 2, 2},
      {233, 2, 2, 1, 2},       {300, 2, 2, 1, 1},       {900, 2, 1, 1, 1},       {1488, 0, 0, 0, 0},
      {4400, 1, 1, 1, 1},      {7700, 2, 2, 1, 2},      {8220, 2, 1, 1, 1},      {12300, 1, 1, 1, 1},
      {0x4E00, 1, 1, 1, 1},    {0xAC00, 1, 1, 1, 1},    {0xD800, 1, 1, 1, 1},    {0xE000, 2, 1, 1, 1},
      {0xFB01, 2, 1, 1, 1},    {0xFB50, 0, 0, 0, 0},    {0xFE00, 2, 2, 2, 2},    {0xFE30, 1, 1, 1, 1},
      {0xFEFF, 2, 2, 2, 2},    {0xFF01, 1, 1, 1, 1},    {0xFFF0, 2, 2, 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FontSlotOfChar(c.c, latin), c.latin) << int{c.c};
    EXPECT_EQ(FontSlotOfChar(c.c, east_asian), c.east_asian) << int{c.c};
    EXPECT_EQ(FontSlotOfChar(c.c, chinese), c.chinese) << int{c.c};
    EXPECT_EQ(FontSlotOfChar(c.c, chinese_font), c.chinese_font) << int{c.c};
  }
}

}  // namespace
