// Numbered paragraphs as the host sees them: the list descriptor of each
// paragraph format (kind, level, number, characters and strings around the
// number, restart and continue flags) from the numbering part's definitions,
// instances and overrides, and the level text written into the paragraph
// for levels without a number format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_run.h"

namespace {

using importfx::ImportDocument;

constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A package whose body is `body` and whose numbering part holds `numbering`
// inside its w:numbering.
docxfx::Bytes WithNumbering(std::string_view body, std::string_view numbering) {
  return docxfx::DocxWithPart(body, "numbering", "numbering.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering xmlns:w=\"" +
                                  std::string(kWordNs) + "\">" + std::string(numbering) + "</w:numbering>");
}

// A paragraph "x" numbered with instance `num` at level `level`.
std::string Numbered(int num, int level = 0, std::string_view text = "x") {
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
         std::to_string(num) + "\"/></w:numPr></w:pPr><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// A level of a definition.
std::string Level(int ilvl, std::string_view format, std::string_view text, std::string_view more = "") {
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" +
         std::string(format) + "\"/><w:lvlText w:val=\"" + std::string(text) + "\"/>" + std::string(more) + "</w:lvl>";
}

std::string Definition(int id, std::string_view levels) {
  return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\">" + std::string(levels) + "</w:abstractNum>";
}

std::string Instance(int num, int abstract_id, std::string_view overrides = "") {
  return "<w:num w:numId=\"" + std::to_string(num) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstract_id) +
         "\"/>" + std::string(overrides) + "</w:num>";
}

std::string StartOverride(int level, int start) {
  return "<w:lvlOverride w:ilvl=\"" + std::to_string(level) + "\"><w:startOverride w:val=\"" + std::to_string(start) +
         "\"/></w:lvlOverride>";
}

struct ListEntry {
  int kind;
  int level;
  int number;
  int flags;
};

// The list descriptor of every paragraph of the first text block.
struct Lists {
  explicit Lists(const docxfx::Bytes& package, const importfx::ImportCall& call = {})
      : document(ImportDocument(package, call)) {}
  HOST_LIST_DESCRIPTOR<const std::uint8_t> At(std::uint32_t paragraph) const {
    // A block without numbered paragraphs carries no descriptors: each
    // paragraph is "not numbered".
    static const std::uint8_t kNotNumbered[32] = {1};
    const CFHostBlock& block = document->blocks.at(0);
    if (!block.HasSection(kSectionParaFormatExtensions)) return HOST_LIST_DESCRIPTOR<const std::uint8_t>(kNotNumbered);
    return block.ListDescriptor(block.Paragraph(paragraph).ParaFormat() - 1u);
  }
  ListEntry Entry(std::uint32_t paragraph) const {
    const auto d = At(paragraph);
    return {d.Kind(), d.Level(), d.Number(), d.ListFlags()};
  }
  std::u16string String(std::uint32_t id) const {
    const auto& strings = document->blocks.at(0).Strings();
    return id >= 1 && id <= strings.size() ? strings[id - 1] : u"";
  }
  std::unique_ptr<importfx::ImportedDocument> document;
};

void ExpectEntries(const Lists& lists, const std::vector<ListEntry>& expected, const char* what) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ListEntry got = lists.Entry(static_cast<std::uint32_t>(i));
    EXPECT_EQ(got.kind, expected[i].kind) << what << " paragraph " << i;
    EXPECT_EQ(got.level, expected[i].level) << what << " paragraph " << i;
    EXPECT_EQ(got.number, expected[i].number) << what << " paragraph " << i;
    EXPECT_EQ(got.flags, expected[i].flags) << what << " paragraph " << i;
  }
}

constexpr int kRestart = 0x1;
constexpr int kContinue = 0x2;
constexpr int kSimple = 0x4;
constexpr int kHigher = 0x8;

const std::string kDecimal = Definition(0, Level(0, "decimal", "%1.") + Level(1, "decimal", "%1.%2."));

TEST(NumberingImport, RunsOfConsecutiveNumbersCarryTheirFirstNumber) {
  // Two instances of one definition continue one count; a start override on
  // a third instance restarts it once, at its value.
  const Lists lists(WithNumbering(Numbered(1) + Numbered(1) + Numbered(2) + Numbered(3) + Numbered(3),
                                  Definition(0, Level(0, "decimal", "%1.")) + Instance(1, 0) + Instance(2, 0) +
                                      Instance(3, 0, StartOverride(0, 7))));
  ExpectEntries(lists,
                {{kListDecimal, 1, 1, kContinue | kSimple},
                 {kListDecimal, 1, 1, kContinue | kSimple},
                 {kListDecimal, 1, 1, kContinue | kSimple},
                 {kListDecimal, 1, 7, kRestart | kSimple},
                 {kListDecimal, 1, 7, kContinue | kSimple}},
                "consecutive");
  EXPECT_EQ(lists.At(0).CharAfter(), u'.');
  EXPECT_EQ(lists.At(0).CharBefore(), 0);
  EXPECT_EQ(lists.At(0).PrefixString(), 0);
}

TEST(NumberingImport, DeeperLevelsRestartAfterAHigherLevel) {
  const Lists lists(WithNumbering(Numbered(1, 0) + Numbered(1, 1) + Numbered(1, 1) + Numbered(1, 0) + Numbered(1, 1),
                                  kDecimal + Instance(1, 0)));
  // Level 0 of a definition whose levels name higher ones is shown with
  // them too; the second level restarts after the first.
  ExpectEntries(lists,
                {{kListDecimal, 1, 1, kContinue | kHigher},
                 {kListDecimal, 2, 1, kContinue | kHigher},
                 {kListDecimal, 2, 1, kContinue | kHigher},
                 {kListDecimal, 1, 1, kContinue | kHigher},
                 {kListDecimal, 2, 1, kRestart | kHigher}},
                "nested");
  // The level's text after the higher level's number and its full stop
  // leaves nothing before its own number.
  EXPECT_EQ(lists.At(1).CharBefore(), 0);
  EXPECT_EQ(lists.At(1).CharAfter(), u'.');

  // A level passed over by a first paragraph deeper down counts as used.
  const Lists passed(WithNumbering(Numbered(1, 1) + Numbered(1, 0), kDecimal + Instance(1, 0)));
  ExpectEntries(passed, {{kListDecimal, 2, 1, kContinue | kHigher}, {kListDecimal, 1, 2, kContinue | kHigher}},
                "passed over");
}

TEST(NumberingImport, LevelTextGivesCharactersAndStrings) {
  struct Case {
    const char* text;
    char16_t before;
    char16_t after;
    const char16_t* prefix;
    const char16_t* suffix;
  } cases[] = {
      {"%1.", 0, u'.', u"", u""},
      {"(%1)", u'(', u')', u"", u""},
      // With strings the characters they stand for are cleared.
      {"Chapter %1 -", 0, 0, u"Chapter ", u" -"},
      {"%1", 0, 0, u"", u""},
      {"%1.%3", 0, u'.', u"", u""},  // a deeper level's placeholder goes
  };
  for (const Case& c : cases) {
    const Lists lists(WithNumbering(Numbered(1), Definition(0, Level(0, "decimal", c.text)) + Instance(1, 0)));
    const auto d = lists.At(0);
    EXPECT_EQ(d.Kind(), kListDecimal) << c.text;
    EXPECT_EQ(d.CharBefore(), c.before) << c.text;
    EXPECT_EQ(d.CharAfter(), c.after) << c.text;
    EXPECT_EQ(lists.String(d.PrefixString()), c.prefix) << c.text;
    EXPECT_EQ(lists.String(d.SuffixString()), c.suffix) << c.text;
  }
}

TEST(NumberingImport, HostsWithoutListStringsKeepTheCharacters) {
  importfx::ImportCall call;
  call.slot_version = 1400;
  call.params_version = 1400;
  const Lists lists(WithNumbering(Numbered(1), Definition(0, Level(0, "decimal", "Chapter %1 -")) + Instance(1, 0)),
                    call);
  const auto d = lists.At(0);
  EXPECT_EQ(d.PrefixString(), 0);
  EXPECT_EQ(d.SuffixString(), 0);
  EXPECT_EQ(d.CharBefore(), u' ');
  EXPECT_EQ(d.CharAfter(), u' ');
  EXPECT_EQ(d.ListFlags() & kSimple, 0);
}

TEST(NumberingImport, FormatsAndStarts) {
  struct Case {
    const char* format;
    const char* start;
    int kind;
    int number;
  } cases[] = {
      {"lowerRoman", "5000", kListLowerRoman, 1},  // a roman number of 4000 or more
      {"upperRoman", "12", kListUpperRoman, 12},
      {"lowerLetter", "3", kListLowerLetter, 3},
      {"upperLetter", "0", kListUpperLetter, 1},  // a start of 0 becomes 1
      {"numberInDash", "4", kListDecimal, 4},
      {"ordinalText", "2", kListDecimal, 2},  // unrecognised
      {"decimal", "70000", kListDecimal, 1},  // beyond 16 bits
  };
  for (const Case& c : cases) {
    const std::string level = "<w:lvl w:ilvl=\"0\"><w:start w:val=\"" + std::string(c.start) +
                              "\"/><w:numFmt w:val=\"" + c.format + "\"/><w:lvlText w:val=\"%1.\"/></w:lvl>";
    const Lists lists(WithNumbering(Numbered(1), Definition(0, level) + Instance(1, 0)));
    EXPECT_EQ(lists.At(0).Kind(), c.kind) << c.format;
    EXPECT_EQ(lists.At(0).Number(), c.number) << c.format;
  }
}

TEST(NumberingImport, LevelsWithoutNumberFormat) {
  // Format none writes the text before the placeholder and the suffix.
  const Lists note(WithNumbering(Numbered(1, 0, "a"), Definition(0, Level(0, "none", "Note %1:")) + Instance(1, 0)));
  EXPECT_EQ(note.document->Text(), u"Note \ta\n");
  EXPECT_EQ(note.At(0).Kind(), kListNone);
  // Without a placeholder the level is a bullet level; N has no code in the
  // Symbol font, so the bullet stays the default.
  const Lists bullet(WithNumbering(Numbered(1, 0, "a"), Definition(0, Level(0, "none", "Note:")) + Instance(1, 0)));
  EXPECT_EQ(bullet.document->Text(), u"a\n");
  EXPECT_EQ(bullet.At(0).Kind(), kListBullet);
  EXPECT_EQ(bullet.At(0).Bullet(), kDefaultBullet);
  EXPECT_EQ(bullet.At(0).BulletHeight(), -1);
}

TEST(NumberingImport, BulletCharacters) {
  struct Case {
    const char* text;
    const char* run;
    int bullet;
    int height;
  } cases[] = {
      {"\xEF\x82\xA7", "<w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/>", 0xA7, -1},  // U+F0A7 in Symbol
      {"\xE2\x80\x93", "", 0x2D, -1},                                                  // en dash
      {"\xE2\x99\xA6", "<w:sz w:val=\"28\"/>", 0xA8, 280},                              // diamond, its own size
      {"o", "", 'o', -1},
      {"\xC2\xB7", "", 0xB7, -1},
      {"Q", "", kDefaultBullet, -1},  // no code: the default
  };
  for (const Case& c : cases) {
    const std::string level = Level(0, "bullet", c.text, std::string("<w:rPr>") + c.run + "</w:rPr>");
    const Lists lists(WithNumbering(Numbered(1), Definition(0, level) + Instance(1, 0)));
    EXPECT_EQ(lists.At(0).Kind(), kListBullet) << c.text;
    EXPECT_EQ(lists.At(0).Bullet(), c.bullet) << c.text;
    EXPECT_EQ(lists.At(0).BulletHeight(), c.height) << c.text;
  }
}

TEST(NumberingImport, OverrideLevelsReplaceTheDefinitionsLevel) {
  const std::string override_level =
      "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"3\"/>" + Level(0, "upperLetter", "[%1]") +
      "</w:lvlOverride>";
  const Lists lists(WithNumbering(Numbered(2) + Numbered(2) + Numbered(1),
                                  Definition(0, Level(0, "decimal", "%1.")) + Instance(1, 0) +
                                      Instance(2, 0, override_level)));
  // The override level's own start, not the start override, is applied.
  ExpectEntries(lists,
                {{kListUpperLetter, 1, 1, kRestart | kSimple},
                 {kListUpperLetter, 1, 1, kContinue | kSimple},
                 {kListDecimal, 1, 3, kContinue | kSimple}},
                "override");
  EXPECT_EQ(lists.At(0).CharBefore(), u'[');
  EXPECT_EQ(lists.At(0).CharAfter(), u']');
}

TEST(NumberingImport, DefinitionsBorrowLevelsByTemplate) {
  const std::string numbering = "<w:abstractNum w:abstractNumId=\"4\"><w:tmpl w:val=\"0A0B0C0D\"/></w:abstractNum>" +
                                std::string("<w:abstractNum w:abstractNumId=\"5\"><w:tmpl w:val=\"0A0B0C0D\"/>") +
                                Level(0, "lowerLetter", "%1)") + "</w:abstractNum>" + Instance(1, 4);
  const Lists lists(WithNumbering(Numbered(1), numbering));
  EXPECT_EQ(lists.At(0).Kind(), kListLowerLetter);
  EXPECT_EQ(lists.At(0).CharAfter(), u')');
}

TEST(NumberingImport, ParagraphsWithoutUsableNumberingStayUnnumbered) {
  const std::string numbering = kDecimal + Instance(1, 0) + Instance(2, 99);  // 99: no such definition
  const Lists lists(WithNumbering(Numbered(7) + Numbered(2) + Numbered(1, 9) + Numbered(0), numbering));
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(lists.At(i).Kind(), kListNone) << i;
  EXPECT_EQ(lists.document->Text(), u"x\nx\nx\nx\n");
}

TEST(NumberingImport, HostileNumberingParts) {
  // Many definitions and instances, levels out of range, an instance naming
  // itself and repeated ids: the import ends, bounded.
  std::string numbering =
      Definition(0, Level(-1, "decimal", "%1") + Level(9, "decimal", "%1") + Level(2147483647, "x", "%1")) +
      Definition(7, Level(0, "decimal", std::string(5000, '%') + "%1"));  // the text is cut before "%1"
  for (int i = 0; i < 6000; ++i) numbering += "<w:abstractNum w:abstractNumId=\"" + std::to_string(i % 5000) + "\"/>";
  for (int i = 1; i < 40000; ++i) numbering += Instance(i, i);
  const Lists lists(WithNumbering(Numbered(1) + Numbered(7) + Numbered(39999), numbering));
  // Definition 1 borrows the levels of 7 (the same template), whose cut
  // text is a bullet level's.
  EXPECT_EQ(lists.At(0).Kind(), kListBullet);
  EXPECT_EQ(lists.At(0).Bullet(), '%');
  EXPECT_EQ(lists.At(1).Kind(), kListBullet);
  EXPECT_EQ(lists.At(2).Kind(), kListNone);  // beyond the instances kept

  // Malformed markup in the numbering part fails the import.
  const importfx::ImportResult bad = importfx::Import(WithNumbering(Numbered(1), "<w:abstractNum>"));
  EXPECT_EQ(bad.code, 2);
}

}  // namespace

namespace {

// A numbered paragraph that ends a section keeps its numbering when its
// text lies in a wrapper, as when it lies in a run.
TEST(NumberingImport, ANumberedSectionBreakWithWrappedText) {
  const std::string numbering = Definition(0, Level(0, "decimal", "%1.")) + Instance(1, 0);
  for (const char* runs : {"<w:r><w:t>x</w:t></w:r>", "<w:hyperlink w:anchor=\"a\"><w:r><w:t>x</w:t></w:r></w:hyperlink>",
                           "<w:ins w:id=\"1\"><w:r><w:t>x</w:t></w:r></w:ins>"}) {
    SCOPED_TRACE(runs);
    const Lists lists(WithNumbering(
        "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr><w:sectPr/></w:pPr>" +
            std::string(runs) + "</w:p>" + Numbered(1, 0, "y") + "<w:sectPr/>",
        numbering));
    EXPECT_EQ(lists.Entry(0).kind, kListDecimal);
    EXPECT_EQ(lists.Entry(1).kind, kListDecimal);
  }
}

}  // namespace
