// List numbering: lists rebuilt from the list descriptors of paragraphs and
// paragraph styles, the numIds and ilvls their w:numPr carry, and the
// numbering part with its definitions, instances and level overrides.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "export/export_inspector.h"
#include "platform/unicode.h"
#include "support/export_fixtures.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::Count;
using testsupport::First;
using testsupport::Select;
using testsupport::XmlNode;
using Descriptor = HOST_LIST_DESCRIPTOR<std::uint8_t>;

// One numbered paragraph: its descriptor's fields (1-based level).
struct ListPara {
  // The defaults describe the first paragraph of a plain decimal list, shown as "1." and followed
  // by a tab. Each test names just the fields that differ, in the order of declaration, as
  // designated initializers require.
  std::uint16_t kind = kListDecimal;
  std::uint16_t level = 1;
  std::uint16_t number = 1;
  std::uint16_t flags = 0;
  // The character code of what follows the number: 9 is a tab, 32 a space.
  std::uint8_t suffix = 9;
  std::uint16_t after = u'.';
  std::uint16_t before = 0;
  // Zero asks for the default bullet. Another code is shown as that character moved up by 0xF000,
  // so 0xA7 becomes U+F0A7.
  std::uint8_t bullet = 0;
  // A 1-based position in the block's list of strings; 0 means none, and then the characters above
  // are used.
  std::uint16_t prefix_string = 0;
  std::uint16_t suffix_string = 0;
};

// The descriptor is passed by value but is a view, so the setters write into the record it was
// taken from, in a block or in a style.
void Fill(Descriptor d, const ListPara& p) {
  d.SetKind(p.kind);
  d.SetLevel(p.level);
  d.SetNumber(p.number);
  d.SetListFlags(p.flags);
  d.SetSuffix(p.suffix);
  d.SetCharAfter(p.after);
  d.SetCharBefore(p.before);
  d.SetBullet(p.bullet);
  d.SetPrefixString(p.prefix_string);
  d.SetSuffixString(p.suffix_string);
}

// Each paragraph gets a format of its own (a hanging indent of 360 at 720)
// with the descriptor; `edit` may change the block before it is built.
Bytes ListDocument(const std::vector<ListPara>& paragraphs, const std::function<void(TestBlock&)>& edit = nullptr,
                   std::uint32_t style_count = 0, const CFByteBuffer* styles = nullptr) {
  TestBlock block;
  for (const ListPara& p : paragraphs) {
    // The copied defaults and the same indents make the formats alike, so any difference in how
    // paragraphs are numbered comes from their descriptors.
    std::uint8_t bytes[62] = {};
    std::memcpy(bytes, block.ParaFormat(1).RecordBytes(), sizeof bytes);
    const std::uint16_t format = block.AddParaFormat(bytes);
    block.ParaFormat(format).SetLeftIndent(720);
    block.ParaFormat(format).SetFirstLineIndent(-360);
    Fill(block.ListDescriptor(format), p);
    block.Add(u"Item").format = format;
  }
  // Runs after the paragraphs are in the block. Their descriptors may already name strings that
  // are added here, because nothing reads them before the block is built.
  if (edit) edit(block);
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  if (styles) doc.SetStyles(style_count, *styles);
  return doc.Build();
}

struct Exported {
  ExportResult result;
  std::unique_ptr<XmlNode> numbering;  // null when the part is absent
  std::unique_ptr<XmlNode> document;
  std::unique_ptr<XmlNode> styles;

  // numId and ilvl of the body's paragraph `number` (1-based), "-" absent.
  std::string NumPr(std::size_t number) const {
    // Only paragraphs directly in the body are counted. A number past the last one makes at()
    // throw, which fails the test instead of reading outside the vector.
    const XmlNode* p = Select(*document, "w:body/w:p").at(number - 1);
    const XmlNode* id = First(*p, "w:pPr/w:numPr/w:numId");
    const XmlNode* level = First(*p, "w:pPr/w:numPr/w:ilvl");
    return (id ? id->Attr("w:val") : "-") + "/" + (level ? level->Attr("w:val") : "-");
  }
};

Exported ExportLists(const Bytes& document) {
  Exported out;
  out.result = Export(document);
  EXPECT_EQ(out.result.code, 0);
  bool found = false;
  const std::string xml = Entry(out.result.package, "word/numbering.xml", &found);
  // A missing part is no failure here, since some tests expect it; the others must check
  // `numbering` before they use it.
  if (found) out.numbering = testsupport::ParseXmlTree(xml);
  out.document = testsupport::ParseXmlTree(Entry(out.result.package, "word/document.xml"));
  const std::string styles = Entry(out.result.package, "word/styles.xml", &found);
  if (found) out.styles = testsupport::ParseXmlTree(styles);
  return out;
}

std::string Val(const XmlNode& from, std::string_view path) {
  const XmlNode* node = First(from, path);
  // A missing element gives a text that no expected value has, so the check fails with a readable
  // message instead of following a null pointer.
  return node ? node->Attr("w:val") : "(absent)";
}

// One UTF-16 unit is enough, because the bullets lie in the private use area of the basic plane
// and need no surrogate pair.
std::string Utf8(char16_t c) { return platform::ToUtf8(std::u16string_view(&c, 1)); }

TEST(Numbering, ContinuingDecimalParagraphsShareOneSingleLevelList) {
  const Exported e = ExportLists(ListDocument({{.number = 1}, {.number = 2}, {.number = 3}}));
  ASSERT_TRUE(e.numbering);
  // Instances count from 1 and definitions from 0, so numId 1 refers to abstractNumId 0. The
  // descriptor's level 1 is ilvl 0.
  for (std::size_t p = 1; p <= 3; ++p) EXPECT_EQ(e.NumPr(p), "1/0") << p;
  ASSERT_EQ(Count(*e.numbering, "w:abstractNum"), 1u);
  ASSERT_EQ(Count(*e.numbering, "w:num"), 1u);
  const XmlNode& list = *First(*e.numbering, "w:abstractNum");
  EXPECT_EQ(list.Attr("w:abstractNumId"), "0");
  // One level is enough as long as nothing goes below the first; using a deeper level makes the
  // list "multilevel" with all nine levels.
  EXPECT_EQ(Val(list, "w:multiLevelType"), "singleLevel");
  ASSERT_EQ(Count(list, "w:lvl"), 1u);
  const XmlNode& lvl = *First(list, "w:lvl");
  EXPECT_EQ(lvl.ChildNames(), "w:start w:numFmt w:suff w:lvlText w:pPr w:rPr");
  EXPECT_EQ(lvl.Attr("w:ilvl"), "0");
  EXPECT_EQ(Val(lvl, "w:start"), "1");
  EXPECT_EQ(Val(lvl, "w:numFmt"), "decimal");
  EXPECT_EQ(Val(lvl, "w:suff"), "tab");
  EXPECT_EQ(Val(lvl, "w:lvlText"), "%1.");
  EXPECT_EQ(First(lvl, "w:pPr")->ChildNames(), "w:tabs w:ind");
  EXPECT_EQ(Val(lvl, "w:pPr/w:tabs/w:tab"), "num");
  // The tab stop stands at the left indent, so the text after the number lines up with the
  // following lines of the paragraph.
  EXPECT_EQ(First(lvl, "w:pPr/w:tabs/w:tab")->Attr("w:pos"), "720");
  EXPECT_EQ(First(lvl, "w:pPr/w:ind")->Attr("w:left"), "720");
  EXPECT_EQ(First(lvl, "w:pPr/w:ind")->Attr("w:hanging"), "360");
  // A level has no style to be compared with, so properties that are off are written too, here
  // even the underline as "none".
  EXPECT_EQ(First(lvl, "w:rPr")->ChildNames(), "w:rFonts w:b w:i w:strike w:color w:position w:sz w:u w:shd");
  EXPECT_EQ(Val(lvl, "w:rPr/w:b"), "off");
  EXPECT_EQ(Val(lvl, "w:rPr/w:sz"), "20");
  EXPECT_EQ(Val(lvl, "w:rPr/w:u"), "none");
  EXPECT_EQ(First(lvl, "w:rPr/w:rFonts")->Attr("w:ascii"), "Arial");
  const XmlNode& num = *First(*e.numbering, "w:num");
  EXPECT_EQ(num.Attr("w:numId"), "1");
  EXPECT_EQ(Val(num, "w:abstractNumId"), "0");
  // An instance that uses its definition unchanged needs no override.
  EXPECT_EQ(Count(num, "w:lvlOverride"), 0u);

  // The part is registered with its content type and relationship.
  const std::string types = Entry(e.result.package, "[Content_Types].xml");
  EXPECT_NE(types.find("/word/numbering.xml"), std::string::npos);
  EXPECT_NE(types.find("wordprocessingml.numbering+xml"), std::string::npos);
  EXPECT_NE(Entry(e.result.package, "word/_rels/document.xml.rels").find("numbering.xml"), std::string::npos);
}

TEST(Numbering, NoListsWriteNoPart) {
  const Exported e = ExportLists(ListDocument({{.kind = kListNone}}));
  EXPECT_FALSE(e.numbering);
  // A paragraph of kind "none" gets no w:numPr at all, unlike one with a level out of range, which
  // gets numId 0.
  EXPECT_EQ(e.NumPr(1), "-/-");
}

TEST(Numbering, ARestartStartsANewListAtTheHostsNumber) {
  // The second paragraph has the same look as the first, so only the restart flag parts them. The
  // third, numbered 6, carries on from 5 and stays in the new list.
  const Exported e = ExportLists(ListDocument({{.number = 1}, {.number = 5, .flags = kListRestart}, {.number = 6}}));
  ASSERT_TRUE(e.numbering);
  EXPECT_EQ(e.NumPr(1), "1/0");
  EXPECT_EQ(e.NumPr(2), "2/0");
  EXPECT_EQ(e.NumPr(3), "2/0");
  // The restart makes a second definition, not an override of the first, and its start value is
  // the number the host shows.
  ASSERT_EQ(Count(*e.numbering, "w:abstractNum"), 2u);
  EXPECT_EQ(Val(*Select(*e.numbering, "w:abstractNum")[1], "w:lvl/w:start"), "5");
  EXPECT_EQ(Val(*Select(*e.numbering, "w:num")[1], "w:abstractNumId"), "1");
}

TEST(Numbering, DefaultBulletUsesTheSymbolFont) {
  const Exported e = ExportLists(ListDocument({{.kind = kListBullet}, {.kind = kListBullet}}));
  ASSERT_TRUE(e.numbering);
  EXPECT_EQ(e.NumPr(1), "1/0");
  EXPECT_EQ(e.NumPr(2), "1/0");
  ASSERT_EQ(Count(*e.numbering, "w:abstractNum"), 1u);
  const XmlNode& lvl = *First(*e.numbering, "w:abstractNum/w:lvl");
  EXPECT_EQ(Val(lvl, "w:start"), "1");
  EXPECT_EQ(Val(lvl, "w:numFmt"), "bullet");
  // With no bullet in the descriptor the level gets U+F0B7, a private use character that shows as
  // a bullet in the Symbol font, so the text and the w:rFonts below belong together.
  EXPECT_EQ(Val(lvl, "w:lvlText"), Utf8(0xF0B7));
  const XmlNode* fonts = First(lvl, "w:rPr/w:rFonts");
  ASSERT_TRUE(fonts);
  EXPECT_EQ(fonts->Attr("w:hint"), "default");
  for (const char* face : {"w:ascii", "w:hAnsi", "w:eastAsia"}) EXPECT_EQ(fonts->Attr(face), "Symbol") << face;
}

TEST(Numbering, BulletOfTheDescriptorAndADifferentBulletAtTheSameLevel) {
  const Exported e = ExportLists(ListDocument({{.kind = kListBullet, .bullet = 0xA7}, {.kind = kListBullet}}));
  ASSERT_TRUE(e.numbering);
  // The second bullet does not match the first list's level and that
  // level is taken: a list of its own.
  EXPECT_EQ(e.NumPr(1), "1/0");
  EXPECT_EQ(e.NumPr(2), "2/0");
  const std::vector<const XmlNode*> lists = Select(*e.numbering, "w:abstractNum");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(Val(*lists[0], "w:lvl/w:lvlText"), Utf8(0xF0A7));
  EXPECT_EQ(Val(*lists[1], "w:lvl/w:lvlText"), Utf8(0xF0B7));
}

TEST(Numbering, StoredLevelsKeepTheirOwnDescriptorValues) {
  // The later paragraphs reuse the export's paragraph buffers; the first
  // list still writes its own suffix and boldness.
  const Exported e = ExportLists(ListDocument({{.kind = kListBullet, .suffix = 32}, {.suffix = 9}, {.suffix = 1}}));
  ASSERT_TRUE(e.numbering);
  const std::vector<const XmlNode*> lists = Select(*e.numbering, "w:abstractNum");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(Val(*lists[0], "w:lvl/w:suff"), "space");
  EXPECT_EQ(Val(*lists[1], "w:lvl/w:suff"), "tab");
  // The third paragraph differs from the second only in its suffix: an
  // override of the second list.
  EXPECT_EQ(e.NumPr(3), "3/0");
  // Instances 1 and 2 belong to the two definitions, so the override is the third, at index 2.
  EXPECT_EQ(Val(*Select(*e.numbering, "w:num")[2], "w:lvlOverride/w:lvl/w:suff"), "nothing");
}

TEST(Numbering, SuffixCharacters) {
  const struct {
    std::uint8_t suffix;
    const char* name;
  } cases[] = {{32, "space"}, {1, "nothing"}, {0, "nothing"}, {9, "tab"}, {65, "tab"}};
  // Codes 0 and 1 mean that nothing follows the number. A character with no word of its own, such
  // as 65, falls back to "tab".
  for (const auto& c : cases) {
    const Exported e = ExportLists(ListDocument({{.suffix = c.suffix}}));
    ASSERT_TRUE(e.numbering);
    const XmlNode& lvl = *First(*e.numbering, "w:abstractNum/w:lvl");
    EXPECT_EQ(Val(lvl, "w:suff"), c.name) << int{c.suffix};
    // Only a tab character (not any other "tab" suffix) sets a tab stop at
    // the indent.
    EXPECT_EQ(Count(lvl, "w:pPr/w:tabs"), c.suffix == 9 ? 1u : 0u) << int{c.suffix};
  }
}

TEST(Numbering, TextsAroundTheNumber) {
  const struct {
    ListPara para;
    const char* text;
  } cases[] = {
      {{.after = 0, .before = 0}, "%1"},
      {{.after = u')', .before = u'('}, "(%1)"},
      {{.after = 1, .before = 1}, "%1"},
      // Strings of the block's list win over the characters.
      {{.after = u')', .before = u'(', .prefix_string = 1, .suffix_string = 2}, "Step %1: "},
      // An id beyond the list gives no text, not the character.
      {{.after = u')', .before = u'(', .prefix_string = 7}, "%1)"},
  };
  for (const auto& c : cases) {
    // The strings get the ids 1 and 2 in the order they are added, so the prefix string 7 in the
    // last case is beyond the list. Its ")" still appears, as that case names no suffix string.
    const Exported e = ExportLists(ListDocument({c.para}, [](TestBlock& block) {
      block.AddString(u"Step ");
      block.AddString(u": ");
    }));
    ASSERT_TRUE(e.numbering);
    EXPECT_EQ(Val(*e.numbering, "w:abstractNum/w:lvl/w:lvlText"), c.text) << c.text;
  }
}

TEST(Numbering, NumbersThatShowTheHigherLevelsBuildOnEachOther) {
  // Both paragraphs carry the flag, so the second level's text is the first level's text followed
  // by its own: "%1." and "%2." give "%1.%2.".
  const Exported e = ExportLists(ListDocument(
      {{.level = 1, .flags = kListWithHigherLevels}, {.level = 2, .flags = kListWithHigherLevels}}));
  ASSERT_TRUE(e.numbering);
  EXPECT_EQ(e.NumPr(1), "1/0");
  EXPECT_EQ(e.NumPr(2), "1/1");
  ASSERT_EQ(Count(*e.numbering, "w:abstractNum"), 1u);
  const XmlNode& list = *First(*e.numbering, "w:abstractNum");
  EXPECT_EQ(Val(list, "w:multiLevelType"), "multilevel");
  const std::vector<const XmlNode*> levels = Select(list, "w:lvl");
  // Two levels are in use but nine are written; the other seven are generated.
  ASSERT_EQ(levels.size(), 9u);
  EXPECT_EQ(Val(*levels[0], "w:lvlText"), "%1.");
  EXPECT_EQ(Val(*levels[1], "w:lvlText"), "%1.%2.");
  // The unused levels are the generated ones: their own "." from the pool
  // after the texts above.
  EXPECT_EQ(Val(*levels[2], "w:lvlText"), "%1.%2.%3.");
  // Generated levels are indented by 360 for each level: the third is at 3 * 360 = 1080. They
  // carry no run properties, which tells them apart from levels taken from a paragraph.
  EXPECT_EQ(First(*levels[2], "w:pPr/w:ind")->Attr("w:left"), "1080");
  EXPECT_EQ(Count(*levels[2], "w:rPr"), 0u);
}

TEST(Numbering, GeneratedLevelsOfAPlainMultiLevelList) {
  // The only paragraph is at the second level, so even the level above it has to be generated.
  // Without the flag for higher levels each text shows just its own number.
  const Exported e = ExportLists(ListDocument({{.level = 2}}));
  ASSERT_TRUE(e.numbering);
  EXPECT_EQ(e.NumPr(1), "1/1");
  const std::vector<const XmlNode*> levels = Select(*e.numbering, "w:abstractNum/w:lvl");
  ASSERT_EQ(levels.size(), 9u);
  EXPECT_EQ(Val(*levels[0], "w:lvlText"), "%1.");
  EXPECT_EQ(Val(*levels[0], "w:start"), "1");
  EXPECT_EQ(Val(*levels[0], "w:numFmt"), "decimal");
  EXPECT_EQ(Val(*levels[0], "w:suff"), "tab");
  EXPECT_EQ(First(*levels[0], "w:pPr/w:ind")->Attr("w:left"), "360");
  EXPECT_EQ(First(*levels[0], "w:pPr/w:ind")->Attr("w:hanging"), "360");
  EXPECT_EQ(Val(*levels[1], "w:lvlText"), "%2.");
  EXPECT_EQ(Val(*levels[8], "w:lvlText"), "%9.");
  EXPECT_EQ(levels[8]->Attr("w:ilvl"), "8");
}

TEST(Numbering, ALevelJumpedOverStartsANewListWhenUsedLater) {
  // Going from level 1 to level 3 passes over level 2. The third paragraph then uses the level
  // that was passed over, which the first list no longer offers, so it opens list 2 at ilvl 1.
  const Exported e = ExportLists(ListDocument({{.level = 1}, {.level = 3}, {.level = 2}}));
  ASSERT_TRUE(e.numbering);
  EXPECT_EQ(e.NumPr(1), "1/0");
  EXPECT_EQ(e.NumPr(2), "1/2");
  EXPECT_EQ(e.NumPr(3), "2/1");
  ASSERT_EQ(Count(*e.numbering, "w:abstractNum"), 2u);
  // The new list takes the level above from the list it left, numbered
  // where that level stood.
  const XmlNode& second = *Select(*e.numbering, "w:abstractNum")[1];
  EXPECT_EQ(Val(*Select(second, "w:lvl")[0], "w:start"), "1");
  // Run properties show that this level was copied from the old list; a generated one would have
  // none.
  EXPECT_EQ(Count(*Select(second, "w:lvl")[0], "w:rPr"), 1u);
}

TEST(Numbering, AnotherKindAtALevelInUseGetsAnOverride) {
  // The letter does not match the decimal level, yet it gets no definition of its own: a second
  // instance of the same definition replaces level 0. A different bullet, by contrast, gets a new
  // list.
  const Exported e = ExportLists(ListDocument({{.number = 1}, {.kind = kListLowerLetter, .number = 2}}));
  ASSERT_TRUE(e.numbering);
  EXPECT_EQ(e.NumPr(1), "1/0");
  EXPECT_EQ(e.NumPr(2), "2/0");
  ASSERT_EQ(Count(*e.numbering, "w:abstractNum"), 1u);
  const std::vector<const XmlNode*> nums = Select(*e.numbering, "w:num");
  ASSERT_EQ(nums.size(), 2u);
  EXPECT_EQ(Val(*nums[1], "w:abstractNumId"), "0");
  const XmlNode* override_level = First(*nums[1], "w:lvlOverride");
  ASSERT_TRUE(override_level);
  EXPECT_EQ(override_level->Attr("w:ilvl"), "0");
  EXPECT_EQ(Val(*override_level, "w:lvl/w:numFmt"), "lowerLetter");
  // The override starts at the paragraph's own number, so the letter shown is the second one.
  EXPECT_EQ(Val(*override_level, "w:lvl/w:start"), "2");
  EXPECT_EQ(Val(*override_level, "w:lvl/w:lvlText"), "%1.");
}

TEST(Numbering, LevelsAndOverridesAreReusedWhereTheyMatch) {
  // Each paragraph first looks for a level that already matches, in a list or in an override. The
  // ninth has the bullet A7 at level 2, which no list holds yet, and takes the free level of list
  // 3. The tenth has it at level 1 and finds it in list 4.
  const Exported e = ExportLists(ListDocument({{.level = 1},
                                               {.level = 2},
                                               {.level = 1, .suffix = 32},  // a new instance overrides level 0
                                               {.level = 2, .suffix = 32},  // and takes level 1 there too
                                               {.level = 1},                // the list's own level again
                                               {.level = 1, .suffix = 32},  // the override again
                                               {.kind = kListBullet},
                                               {.kind = kListBullet, .bullet = 0xA7},
                                               {.kind = kListBullet, .level = 2, .bullet = 0xA7},
                                               {.kind = kListBullet, .bullet = 0xA7}}));
  ASSERT_TRUE(e.numbering);
  const char* expected[] = {"1/0", "1/1", "2/0", "2/1", "1/0", "2/0",
                            // The bullet at level 1 fills the first bullet list with that level free.
                            "3/0", "4/0", "3/1", "4/0"};
  for (std::size_t p = 0; p < std::size(expected); ++p) EXPECT_EQ(e.NumPr(p + 1), expected[p]) << p + 1;
  // One decimal and two bullet definitions; the fourth instance is the decimal list with its
  // overrides.
  ASSERT_EQ(Count(*e.numbering, "w:abstractNum"), 3u);
  const std::vector<const XmlNode*> nums = Select(*e.numbering, "w:num");
  ASSERT_EQ(nums.size(), 4u);
  const std::vector<const XmlNode*> overrides = Select(*nums[1], "w:lvlOverride");
  ASSERT_EQ(overrides.size(), 2u);
  EXPECT_EQ(overrides[1]->Attr("w:ilvl"), "1");
  EXPECT_EQ(Val(*overrides[1], "w:lvl/w:suff"), "space");
  EXPECT_EQ(Val(*overrides[1], "w:lvl/w:lvlText"), "%2.");
  // The definitions follow the order of first use, so index 1 is the list of the default bullet,
  // numId 3. Filling its second level has made it multilevel.
  const XmlNode& bullets = *Select(*e.numbering, "w:abstractNum")[1];
  EXPECT_EQ(Val(bullets, "w:multiLevelType"), "multilevel");
  EXPECT_EQ(Val(*Select(bullets, "w:lvl")[1], "w:lvlText"), Utf8(0xF0A7));
}

TEST(Numbering, NumberFormatNames) {
  // Kinds 2 to 7 have names of their own; the values on either side of them, such as 0 and 8, give
  // "none".
  const struct {
    std::uint32_t kind;
    const char16_t* name;
  } cases[] = {{2, u"bullet"},      {3, u"decimal"},    {4, u"lowerLetter"}, {5, u"upperLetter"},
               {6, u"upperRoman"}, {7, u"lowerRoman"}, {0, u"none"},        {8, u"none"}};
  for (const auto& c : cases) EXPECT_EQ(GetNumFmtName(c.kind), c.name) << c.kind;
}

TEST(Numbering, HostileDescriptorsAreBoundedOrUnnumbered) {
  const struct {
    ListPara para;
    const char* num_pr;   // of the paragraph
    const char* format;   // w:numFmt, "" no list written
    const char* start;
  } cases[] = {
      {{.level = 10}, "0/0", "", ""},                                   // a numbered level beyond nine
      {{.level = 0xFFFF}, "0/0", "", ""},
      {{.kind = kListBullet, .level = 0xFFFF}, "1/8", "bullet", "1"},  // a bullet goes to the last level
      {{.kind = 0xFFFF}, "1/0", "bullet", "1"},                         // an unknown kind is a bullet
      {{.level = 0}, "1/0", "decimal", "1"},
      {{.number = 0xFFFF}, "1/0", "decimal", "65535"},
      {{.number = 0}, "1/0", "decimal", "1"},
      {{.after = 0xFFFF, .before = 0xD800, .prefix_string = 0xFFFF, .suffix_string = 0xFFFF}, "1/0", "decimal", "1"},
      {{.after = 0xDC00, .before = 0xD800}, "1/0", "decimal", "1"},  // lone surrogates around the number
  };
  for (const auto& c : cases) {
    const Exported e = ExportLists(ListDocument({c.para}));
    EXPECT_EQ(e.NumPr(1), c.num_pr) << c.num_pr << c.format;
    // An empty format marks the cases that must leave no numbering part, so there is no level to
    // look at.
    if (*c.format == 0) {
      EXPECT_FALSE(e.numbering);
      continue;
    }
    ASSERT_TRUE(e.numbering);
    // The last level is the one in use in each case: a single-level list has no other, and the
    // bullet at 1/8 sits on the ninth of nine.
    const XmlNode* lvl = Select(*e.numbering, "w:abstractNum/w:lvl").back();
    if (std::string(c.num_pr) == "1/8") lvl = Select(*e.numbering, "w:abstractNum/w:lvl")[8];
    EXPECT_EQ(Val(*lvl, "w:numFmt"), c.format) << c.num_pr;
    EXPECT_EQ(Val(*lvl, "w:start"), c.start) << c.num_pr;
  }
}

TEST(Numbering, AStyleListGoesToTheStyleAndNamesIt) {
  CFByteBuffer records;
  AppendTestStyle(records, u"Normal");
  // The offset is taken before the second record is appended and turned into a pointer afterwards,
  // so it holds even if the buffer moves its bytes while growing.
  const std::uint32_t at = records.Size();
  AppendTestStyle(records, u"List Number");
  HOST_STYLE_RECORD<std::uint8_t> style(records.Data() + at);
  Fill(style.ListDescriptor(), {.level = 2});
  style.ParaFormat().SetLeftIndent(1080);
  style.ParaFormat().SetFirstLineIndent(-360);
  // A paragraph numbered after the styles: the style's list is not reused.
  const Exported e = ExportLists(ListDocument({{.level = 2}}, nullptr, 2, &records));
  ASSERT_TRUE(e.styles && e.numbering);
  const XmlNode& list_style = *Select(*e.styles, "w:style")[1];
  EXPECT_EQ(Val(list_style, "w:pPr/w:numPr/w:numId"), "1");
  EXPECT_EQ(Val(list_style, "w:pPr/w:numPr/w:ilvl"), "1");
  const std::vector<const XmlNode*> lists = Select(*e.numbering, "w:abstractNum");
  ASSERT_EQ(lists.size(), 2u);
  // Level 2 of the descriptor is index 1. The level names the style and the style's w:numPr names
  // the list, so the link runs both ways.
  const XmlNode& styled = *Select(*lists[0], "w:lvl")[1];
  EXPECT_EQ(Val(styled, "w:pStyle"), "List Number");
  // The indent comes from the style's own paragraph format; a generated second level would stand
  // at 720.
  EXPECT_EQ(First(styled, "w:pPr/w:ind")->Attr("w:left"), "1080");
  EXPECT_EQ(e.NumPr(1), "2/1");
}

TEST(Numbering, AssigningAStyleListClearsTheCounters) {
  CFByteBuffer records;
  AppendTestStyle(records, u"List Number");
  // An empty initializer keeps the defaults of ListPara, so the style is a plain decimal list at
  // level 1.
  Fill(HOST_STYLE_RECORD<std::uint8_t>(records.Data()).ListDescriptor(), {});
  ExportUnderTest e(ListDocument({{.number = 4}}, nullptr, 1, &records));
  // WriteStyles is called directly, without a whole export, so the document has to be read first.
  // The body's paragraph numbered 4 is not written and cannot touch the counters.
  e.Read();
  // There are two sets of counters, one for numbers that show the higher levels and one for the
  // rest. Both get values other than zero, so a field that is not cleared shows up.
  for (bool higher : {false, true}) {
    LIST_COUNTERS& counters = Inspect::Counters(*e, higher);
    counters.counters[0][kListDecimal] = 7;
    counters.num_ids[0] = 3;
    counters.jumped[1] = 1;
    counters.last_level = 2;
  }
  e->WriteStyles();
  ASSERT_EQ(Inspect::Styles(*e).size(), 1u);
  EXPECT_EQ(Inspect::Styles(*e)[0].num_id, 1u);
  EXPECT_EQ(Inspect::Styles(*e)[0].ilvl, 0u);
  // The style's descriptor lacks the flag for higher levels, yet both sets must be empty
  // afterwards; otherwise a paragraph in the body could carry on from counts made before the
  // style's list.
  for (bool higher : {false, true}) {
    const LIST_COUNTERS& counters = Inspect::Counters(*e, higher);
    EXPECT_EQ(counters.counters[0][kListDecimal], 0u);
    EXPECT_EQ(counters.num_ids[0], 0u);
    EXPECT_EQ(counters.jumped[1], 0);
    EXPECT_EQ(counters.last_level, 0);
  }
}

}  // namespace
}  // namespace exportfx
