// The style records that the styles part leaves: document defaults, the
// inheritance through w:basedOn (chains, forward references, cycles, type
// rules), the default styles, table-style conditions with their kind masks,
// and the host style records built from them.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/util/byte_cursor.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_props.h"

namespace {

constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The fragments the tests write use the w prefix without declaring it, so they only parse once
// wrapped in this root, which binds the prefix to the namespace above.
std::string StylesXml(std::string_view content) {
  return "<w:styles xmlns:w=\"" + std::string(kWordNs) + "\">" + std::string(content) + "</w:styles>";
}

// A w:style of `type` with id `id` (also its name unless `name` is given).
std::string Style(std::string_view type, std::string_view id, std::string_view children = "",
                  std::string_view attributes = "") {
  // Nothing is escaped, so ids, children and attributes must already be valid XML. The name
  // element is always made from the id; tests that need a name other than the id write the w:style
  // element out by hand.
  return "<w:style w:type=\"" + std::string(type) + "\" w:styleId=\"" + std::string(id) + "\" " +
         std::string(attributes) + "><w:name w:val=\"" + std::string(id) + "\"/>" + std::string(children) +
         "</w:style>";
}

std::string BasedOn(std::string_view id) { return "<w:basedOn w:val=\"" + std::string(id) + "\"/>"; }

// A decoded copy of one host style record, filled by position in HostStyles, so the order of the
// members must match the order of the values pushed there.
struct HostStyle {
  std::u16string name;
  std::uint16_t kind, based_on, next, builtin_flag, builtin;
  std::int16_t height, weight, vertical_offset;
  std::uint32_t colour, background, stated;
};

}  // namespace

// Reads a styles part into a reader of its own.
class CFImportTestAccess {
 public:
  // No package is opened here. The font table is read before any style because run properties
  // refer to fonts by their index in it.
  CFImportTestAccess() : import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.ReadFontTable();  // the default font is entry 0
  }

  void Read(std::string_view styles_content) {
    // The span handed to the reader points into this string, so the string has to live until the
    // call returns.
    const std::string xml = StylesXml(styles_content);
    import_.ReadStylesFrom(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
  }
  // Stands for a package without a styles part, which is a different input from a part that holds
  // no styles.
  void ReadNoPart() { import_.ReadStylesFrom(std::nullopt); }
  // The reader of the package's styles part, in part state `state`.
  void ReadPackageStylesInState(int state) {
    // The state has to be set before the call, since ReadStyles checks it on entry and throws in a
    // busy one.
    import_.SetPartState(state);
    import_.ReadStyles();
  }
  // Has to be called before Read, because theme references in the run defaults are turned into
  // font indexes while the styles are read.
  void SetThemeFont(int theme, int font) { import_.theme_fonts_[theme] = font; }

  const std::vector<STYLE_RECORD>& Styles() const { return import_.styles_; }
  // Looks a style up by id. An unknown id records a test failure and then falls back to the first
  // style, so the remaining checks can still run; with no styles at all, at() throws.
  const STYLE_RECORD& Get(std::u16string_view id) const {
    const int n = import_.FindStyleById(id);
    EXPECT_NE(n, 0) << "no style " << std::string(id.begin(), id.end());
    // Style numbers are 1-based with 0 for none, so number 3 is element 2 of the vector.
    return import_.styles_.at(static_cast<std::size_t>(n == 0 ? 1 : n) - 1);
  }
  int Find(std::u16string_view id) const { return import_.FindStyleById(id); }
  int DefaultParagraphStyle() const { return import_.default_paragraph_style_; }
  int NormalStyle() const { return import_.normal_style_; }
  int DefaultCharacterStyle() const { return import_.default_character_style_; }
  int DefaultParagraphFontStyle() const { return import_.default_paragraph_font_style_; }
  const PARA_PROPS& ParagraphDefaults() const { return import_.para_defaults_; }
  const RUN_PROPS& RunDefaults() const { return import_.run_defaults_; }
  std::uint16_t BlockFlags() const { return import_.block_flags_; }
  std::uint32_t StateFlags() const { return import_.StateFlags(); }

  // Decodes the styles from the bytes of the document info rather than from the style records, so
  // the tests see what the host would be given. The records vary in length and have to be read one
  // after the other; each read moves the cursor on to the next.
  std::vector<HostStyle> HostStyles() const {
    const HOST_DOC_INFO_RECORD& info = import_.doc_info_;
    CFByteReader in(info.styles.Data(), info.styles.Size());
    std::vector<HostStyle> out;
    for (unsigned i = 0; i < info.Header().StyleCount(); ++i) {
      std::u16string name;
      const auto r = ReadStyleRecord(in, &name);
      const auto format = r.CharFormat();
      out.push_back({name, r.Kind(), r.BasedOn(), r.NextStyle(), r.BuiltInFlag(), r.BuiltInNumber(), format.Height(),
                     format.Weight(), r.VerticalOffset(), r.TextColour(), r.Background(), r.StatedProperties()});
      // The length grows by two bytes for each UTF-16 unit of the name: "Normal" has six, which
      // gives 274 + 12 + 2 = 288.
      EXPECT_EQ(r.Size(), 274u + 2 * name.size() + 2);
    }
    // Bytes left over would mean that the count in the header and the records written do not
    // agree.
    EXPECT_EQ(in.Remaining(), 0u);
    return out;
  }

 private:
  CFImport import_;
};

namespace {

using Access = CFImportTestAccess;

TEST(StyleRecords, ChainsGiveEachStyleItsBasesPropertiesInOrder) {
  // C names its base before B is read; B's base A is read first.
  Access a;
  a.Read(Style("paragraph", "C", BasedOn("B") + "<w:rPr><w:sz w:val=\"40\"/></w:rPr><w:pPr><w:jc w:val=\"right\"/></w:pPr>") +
         Style("paragraph", "A", "<w:pPr><w:jc w:val=\"center\"/><w:ind w:left=\"720\"/></w:pPr><w:rPr><w:b/></w:rPr>") +
         Style("paragraph", "B", BasedOn("A") + "<w:rPr><w:i/><w:b w:val=\"0\"/></w:rPr>"));
  const STYLE_RECORD& c = a.Get(u"C");
  const STYLE_RECORD& b = a.Get(u"B");
  // Indexes follow document order, not the order of resolution: C is 1, A is 2 and B is 3, so C's
  // base is 3 and B's is 2.
  EXPECT_EQ(c.based_on_index, a.Find(u"B"));
  EXPECT_EQ(b.based_on_index, a.Find(u"A"));
  // The flag marks a style that took properties from a base; A has no base and stays without it.
  EXPECT_NE(c.flags & kStyleInherited, 0u);
  EXPECT_NE(b.flags & kStyleInherited, 0u);
  EXPECT_EQ(a.Get(u"A").flags & kStyleInherited, 0u);
  // Replayed from A to C: A's bold is cleared by B, C's size and alignment win.
  EXPECT_EQ(c.run.flags & (kRunBold | kRunItalic), kRunItalic);
  EXPECT_EQ(c.run.size, 40);
  EXPECT_EQ(c.para.justification, JUSTIFY_RIGHT);
  EXPECT_EQ(c.para.left_indent, 720);
  EXPECT_EQ(b.para.justification, JUSTIFY_CENTER);
  // The lists hold the chain, bases first, reduced to what stands of it:
  // A's bold cleared by B, B's italic, C's size; the present bits are OR-ed.
  EXPECT_EQ(c.run_list, (PROPERTY_LIST{EL_b, 0, EL_i, 1, EL_sz, 40}));
  // Bold keeps its present bit although its final value is off, because an explicit "off" is a
  // statement too.
  EXPECT_EQ(c.run_present, 0x4u | 0x8u | 0x2u);
  // The inheriting mark is only for a style whose chain is being resolved; one left set after the
  // read would look like part of a cycle.
  for (const STYLE_RECORD& style : a.Styles()) EXPECT_EQ(style.flags & kStyleInheriting, 0u);
}

TEST(StyleRecords, CyclesAndBasesOfTheWrongTypeAreDropped) {
  Access a;
  // Covers cycles of two, one and three styles, bases of another type, a numbering style with a
  // numbering base, and ids that name nothing. In the cycle of three, R1 asks for R3, R3 for R2,
  // and R2 for R1, which is still being resolved, so R2 is the one that loses its base.
  a.Read(Style("paragraph", "P1", BasedOn("P2")) + Style("paragraph", "P2", BasedOn("P1")) +
         Style("paragraph", "Self", BasedOn("Self")) +
         Style("paragraph", "R1", BasedOn("R3")) + Style("paragraph", "R2", BasedOn("R1")) +
         Style("paragraph", "R3", BasedOn("R2")) +
         Style("character", "Chr") + Style("paragraph", "OnChar", BasedOn("Chr")) +
         Style("character", "ChrOnChr", BasedOn("Chr")) + Style("table", "Tbl") +
         Style("table", "TblOnPara", BasedOn("P1")) + Style("table", "TblOnTbl", BasedOn("Tbl")) +
         Style("numbering", "Num", BasedOn("Num0")) + Style("numbering", "Num0") +
         Style("paragraph", "Missing", BasedOn("Nowhere")) + Style("paragraph", "Empty", BasedOn("")));
  struct Case {
    std::u16string_view id;
    std::u16string_view base;  // empty: none
  };
  // The style of a cycle resolved first keeps its base.
  const Case cases[] = {{u"P1", u"P2"},      {u"P2", u""},       {u"Self", u""},      {u"R1", u"R3"},
                        {u"R3", u"R2"},      {u"R2", u""},       {u"OnChar", u""},    {u"ChrOnChr", u"Chr"},
                        {u"TblOnPara", u""}, {u"TblOnTbl", u"Tbl"}, {u"Num", u""},     {u"Missing", u""},
                        {u"Empty", u""}};
  for (const Case& c : cases) {
    const STYLE_RECORD& style = a.Get(c.id);
    const std::string what(c.id.begin(), c.id.end());
    // A dropped base must vanish from both fields, the resolved index and the id as text, or later
    // code could still follow it.
    EXPECT_EQ(style.based_on_index, c.base.empty() ? 0 : a.Find(c.base)) << what;
    EXPECT_EQ(style.based_on, c.base) << what;
    EXPECT_EQ(style.flags & kStyleInheriting, 0u) << what;
  }
}

TEST(StyleRecords, DocumentDefaultsAreWhereEveryStyleStarts) {
  Access a;
  // "Plain" states nothing, so whatever it holds came from the defaults, while "NotBold" shows
  // that an explicit "off" wins over a default that is on.
  a.Read("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"28\"/><w:b/></w:rPr></w:rPrDefault>"
         "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/><w:jc w:val=\"both\"/></w:pPr></w:pPrDefault>"
         "</w:docDefaults>" +
         Style("paragraph", "Plain") + Style("character", "NotBold", "<w:rPr><w:b w:val=\"0\"/></w:rPr>"));
  EXPECT_EQ(a.RunDefaults().size, 28);
  EXPECT_NE(a.RunDefaults().flags & kRunBold, 0u);
  EXPECT_EQ(a.ParagraphDefaults().space_after, 160);
  const STYLE_RECORD& plain = a.Get(u"Plain");
  EXPECT_EQ(plain.run.size, 28);
  EXPECT_NE(plain.run.flags & kRunBold, 0u);
  EXPECT_EQ(plain.para.space_after, 160);
  EXPECT_EQ(plain.para.justification, JUSTIFY_BOTH);
  EXPECT_EQ(a.Get(u"NotBold").run.flags & kRunBold, 0u);
  // Neither the mark for styles read nor the one for recording a style may outlast the read.
  EXPECT_EQ(a.StateFlags() & (CFImport::kStateStylesRead | CFImport::kStateRecordingStyle), 0u);
}

TEST(StyleRecords, ThemeFontsOfTheRunDefaultsBecomeTheThemesFonts) {
  Access a;
  a.SetThemeFont(7, 5);  // minorHAnsi
  a.Read("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:hAnsiTheme=\"minorHAnsi\"/></w:rPr></w:rPrDefault>"
         "</w:docDefaults>" +
         Style("paragraph", "Normal"));
  EXPECT_EQ(a.RunDefaults().fonts[FONT_SLOT_HIGH_ANSI], 5);
  // The theme reference is replaced by the font, not kept beside it, and "Normal" then starts from
  // the resolved font.
  EXPECT_EQ(a.RunDefaults().theme_fonts[FONT_SLOT_HIGH_ANSI], THEME_FONT_NONE);
  EXPECT_EQ(a.Get(u"Normal").run.fonts[FONT_SLOT_HIGH_ANSI], 5);
}

TEST(StyleRecords, ParagraphShadingShadesTheTextUnlessTheStyleStatesABackground) {
  Access a;
  const std::string shaded = "<w:pPr><w:shd w:val=\"clear\" w:fill=\"00FF00\"/></w:pPr>";
  // The three styles share one shading. The first leaves the text background open, the second
  // states a highlight of its own, and the third states nothing itself but has the second as its
  // base.
  a.Read(Style("paragraph", "Shaded", shaded) +
         Style("paragraph", "Highlighted", shaded + "<w:rPr><w:highlight w:val=\"yellow\"/></w:rPr>") +
         Style("paragraph", "Inherits", BasedOn("Highlighted")));
  EXPECT_EQ(a.Get(u"Shaded").run.shading.fill, 0x00FF00u);
  // With a background stated by the highlight, the green of the paragraph is not copied and the
  // run's fill stays automatic.
  EXPECT_EQ(a.Get(u"Highlighted").run.shading.fill, kAutoColor);
  EXPECT_EQ(a.Get(u"Inherits").run.shading.fill, kAutoColor);  // the base's statement counts
}

TEST(StyleRecords, TheStylesPartIsReadOnlyInTheIdlePartState) {
  Access a;
  try {
    a.ReadPackageStylesInState(CFSaxDispatch::PART_NUMBERING);
    // Without this line a read that does not throw would pass the test unnoticed.
    ADD_FAILURE() << "read in a busy part state";
  } catch (const CFError& error) {
    EXPECT_EQ(error.code, 9);
  }
}

TEST(StyleRecords, DefaultStylesAndBuiltInNumbers) {
  Access a;
  a.Read(Style("paragraph", "Normal") + Style("paragraph", "First", "", "w:default=\"1\"") +
         Style("paragraph", "Second", "", "w:default=\"yes-ish\"") +  // unparsable: on
         Style("paragraph", "Off", "", "w:default=\"0\"") +
         Style("character", "DefaultParagraphFont", "", "w:default=\"1\"") +
         Style("character", "Strong", "", "w:customStyle=\"1\"") + Style("character", "Emphasis") +
         Style("odd", "Odd"));
  // The last style marked as default wins and the mark is taken from the earlier one, so "First"
  // loses its flag below. "Off" comes later still but does not count, as its value is 0.
  EXPECT_EQ(a.DefaultParagraphStyle(), a.Find(u"Second"));
  EXPECT_EQ(a.Get(u"First").flags & kStyleDefault, 0u);
  EXPECT_NE(a.Get(u"Second").flags & kStyleDefault, 0u);
  // The built-in Normal is tracked apart from the default paragraph style; here they are two
  // different styles.
  EXPECT_EQ(a.NormalStyle(), a.Find(u"Normal"));
  EXPECT_EQ(a.DefaultCharacterStyle(), a.Find(u"DefaultParagraphFont"));
  EXPECT_EQ(a.DefaultParagraphFontStyle(), a.Find(u"DefaultParagraphFont"));
  // The default character style gets no host record of its own, which is why its host number below
  // is borrowed.
  EXPECT_EQ(a.Get(u"DefaultParagraphFont").flags & kStyleHostStyle, 0u);
  EXPECT_EQ(a.Get(u"Normal").builtin, 0);
  EXPECT_EQ(a.Get(u"Strong").builtin, -1);  // custom: not looked up
  EXPECT_GE(a.Get(u"Emphasis").builtin, 0);
  EXPECT_EQ(a.Get(u"Odd").type, STYLE_TYPE_UNKNOWN);
  EXPECT_EQ(a.Get(u"Odd").flags & kStyleHostStyle, 0u);

  // Host numbers in order for paragraph and character styles; the others
  // take the default paragraph style's.
  const std::uint16_t m = a.Get(u"Second").host_number;
  // Counting in document order gives Normal 1, First 2, Second 3 and Off 4; DefaultParagraphFont
  // is skipped, so Strong is 5 and Emphasis 6.
  EXPECT_EQ(a.Get(u"Normal").host_number, 1);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(a.Get(u"Strong").host_number, 5);
  EXPECT_EQ(a.Get(u"DefaultParagraphFont").host_number, m);
  EXPECT_EQ(a.Get(u"Odd").host_number, m);
  // Eight styles were read, but DefaultParagraphFont and Odd have no host record.
  EXPECT_EQ(a.HostStyles().size(), 6u);
}

TEST(StyleRecords, TableStyleConditionsKeepTheirListsAndKindMasks) {
  Access a;
  a.Read(Style("table", "Grid",
               "<w:tblPr><w:jc w:val=\"center\"/></w:tblPr><w:trPr><w:cantSplit/></w:trPr>"
               "<w:tcPr><w:vAlign w:val=\"center\"/></w:tcPr>"
               "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr></w:tblStylePr>"
               "<w:tblStylePr w:type=\"lastCol\"><w:tcPr><w:shd w:val=\"clear\" w:fill=\"FF0000\"/></w:tcPr>"
               "<w:pPr><w:jc w:val=\"right\"/></w:pPr></w:tblStylePr>"
               "<w:tblStylePr w:type=\"band1Horz\"><w:tblPr><w:jc w:val=\"left\"/></w:tblPr>"
               "<w:trPr><w:cantSplit/></w:trPr></w:tblStylePr>"
               "<w:tblStylePr w:type=\"sideways\"><w:rPr><w:i/></w:rPr></w:tblStylePr>"));
  const STYLE_RECORD& grid = a.Get(u"Grid");
  EXPECT_FALSE(grid.table_list.empty());
  EXPECT_FALSE(grid.row_list.empty());
  EXPECT_FALSE(grid.cell_list.empty());
  EXPECT_TRUE(grid.run_list.empty());  // the conditions' lists are their own
  // Each mask names the conditions that state that kind of property. The type "sideways" is not
  // known, so its italic shows up in no mask.
  EXPECT_EQ(grid.run_mask, kKindFirstRow);
  EXPECT_EQ(grid.paragraph_mask, kKindLastCol);
  EXPECT_EQ(grid.cell_mask, kKindLastCol);
  EXPECT_EQ(grid.table_mask, kKindBand1Horz);
  EXPECT_EQ(grid.row_mask, kKindBand1Horz);
  // The first row states only run properties and is not in this mask; the last column and the
  // band, which state paragraph, cell, table or row properties, are.
  EXPECT_EQ(grid.condition_mask, kKindLastCol | kKindBand1Horz);
  // No condition is left open, so properties read later cannot land in one of them.
  EXPECT_EQ(grid.condition_being_read, -1);
  EXPECT_EQ(grid.conditions[TABLE_KIND_FIRST_ROW].run_list, (PROPERTY_LIST{EL_b, 1}));
  EXPECT_FALSE(grid.conditions[TABLE_KIND_LAST_COL].cell_list.empty());
  for (int kind : {TABLE_KIND_FIRST_ROW, TABLE_KIND_LAST_COL, TABLE_KIND_BAND1_HORZ}) {
    // Compares two truth values: the paragraph list must be empty for the first row and the band,
    // and filled for the last column.
    EXPECT_TRUE(grid.conditions[kind].paragraph_list.empty() == (kind != TABLE_KIND_LAST_COL)) << kind;
  }
}

TEST(StyleRecords, SyntheticNormalWhenThereIsNoDefaultParagraphStyle) {
  struct Case {
    std::string styles;
    std::u16string_view name;
  };
  // Each case leaves the document without a default paragraph style. The added style tries the
  // name "Normal" first and then appends 1, 2 and so on until no other style has that name,
  // whatever the type of the style that took it.
  const Case cases[] = {
      {Style("character", "Strong"), u"Normal"},
      {"<w:style w:type=\"character\" w:styleId=\"X\"><w:name w:val=\"Normal\"/></w:style>", u"Normal1"},
      {"<w:style w:type=\"character\" w:styleId=\"X\"><w:name w:val=\"Normal\"/></w:style>"
       "<w:style w:type=\"character\" w:styleId=\"Y\"><w:name w:val=\"Normal1\"/></w:style>",
       u"Normal2"},
      // A custom style whose id is "Normal" is no built-in Normal.
      {Style("paragraph", "Normal", "", "w:customStyle=\"1\"") + Style("paragraph", "Body"), u"Normal1"},
  };
  for (const Case& c : cases) {
    Access a;
    a.Read(c.styles);
    // The added style is looked up by position because its id is always "Normal", which in the
    // last case is also the id of the custom style; a search by id could find either.
    const STYLE_RECORD& added = a.Styles().back();
    EXPECT_EQ(added.name, c.name) << c.styles;
    EXPECT_EQ(added.style_id, u"Normal") << c.styles;
    // The added style is last, so its 1-based number equals the count of styles.
    EXPECT_EQ(a.DefaultParagraphStyle(), static_cast<int>(a.Styles().size())) << c.styles;
    const std::vector<HostStyle> host = a.HostStyles();
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.back().name, c.name);
    EXPECT_EQ(host.back().kind, kStyleParagraph);
  }
}

TEST(StyleRecords, NoStylesLeaveNoHostStylesAndNoStyleNumbers) {
  // Runs once without a part and once with a part that holds only defaults and latent styles. The
  // latent entry for "Normal" creates no style, and with no styles at all no synthetic Normal is
  // added either.
  for (int with_part = 0; with_part < 2; ++with_part) {
    Access a;
    if (with_part != 0) {
      a.Read("<w:docDefaults/><w:latentStyles><w:lsdException w:name=\"Normal\"/></w:latentStyles>");
    } else {
      a.ReadNoPart();
    }
    EXPECT_TRUE(a.Styles().empty());
    EXPECT_TRUE(a.HostStyles().empty());
    EXPECT_EQ(a.BlockFlags() & (0x8 | 0x10), 0);
  }
}

TEST(StyleRecords, HostRecordsOfParagraphAndCharacterStyles) {
  Access a;
  // All seven become host styles in document order, so host number n is host[n - 1]: Normal is 1,
  // BodyText9 is 3 and BoldOnly is 4.
  a.Read(Style("paragraph", "Normal", "<w:next w:val=\"Normal\"/>") +
         Style("paragraph", "Heading1", BasedOn("Normal") + "<w:next w:val=\"BodyText9\"/>") +
         Style("paragraph", "BodyText9", BasedOn("Normal") + "<w:next w:val=\"Nowhere\"/>", "w:customStyle=\"1\"") +
         Style("character", "BoldOnly", "<w:rPr><w:b/></w:rPr>", "w:customStyle=\"1\"") +
         Style("character", "BoldRed",
               "<w:rPr><w:b/><w:color w:val=\"FF0000\"/><w:position w:val=\"6\"/></w:rPr>", "w:customStyle=\"1\"") +
         Style("character", "Plain", "", "w:customStyle=\"1\"") +
         Style("character", "OnBoldOnly", BasedOn("BoldOnly") + "<w:rPr><w:i/></w:rPr>", "w:customStyle=\"1\""));
  const std::vector<HostStyle> host = a.HostStyles();
  ASSERT_EQ(host.size(), 7u);
  // Normal: its own next is none; built-in 0 with its flag.
  EXPECT_EQ(host[0].kind, kStyleParagraph);
  EXPECT_EQ(host[0].next, 0);
  EXPECT_EQ(host[0].builtin_flag, 1);
  EXPECT_EQ(host[0].builtin, 0);
  EXPECT_EQ(host[0].based_on, 0);
  EXPECT_EQ(host[0].weight, 400);
  EXPECT_EQ(host[0].colour, 0x40000000u);
  EXPECT_EQ(host[0].background, 0x50000000u);
  EXPECT_EQ(host[1].based_on, 1);
  // Heading1 names its next style before that style is read, so the number can only be filled in
  // once all styles are known.
  EXPECT_EQ(host[1].next, 3);
  EXPECT_EQ(host[1].builtin_flag, 1);
  // A paragraph style of 9 characters based on the default paragraph style.
  EXPECT_EQ(host[2].name, u"BodyText9");
  EXPECT_EQ(host[2].based_on, 1);
  // A next style that does not exist gives 0, the same as none.
  EXPECT_EQ(host[2].next, 0);
  EXPECT_EQ(host[2].builtin_flag, 0);
  // A character style stating only bold: nothing else survives.
  EXPECT_EQ(host[3].kind, kStyleCharacter);
  EXPECT_EQ(host[3].weight, 700);
  // Zero here means "not stated", which leaves the height of the surrounding text alone when the
  // character style is applied.
  EXPECT_EQ(host[3].height, 0);
  EXPECT_EQ(host[3].colour, 0u);
  EXPECT_EQ(host[3].background, 0u);
  EXPECT_EQ(host[3].stated, 0x4u);
  // Bold, colour and position.
  EXPECT_EQ(host[4].stated, 0x4u | 0x80u | 0x40u);
  // The file writes colours as RRGGBB, while the host value has red in the low byte, so FF0000
  // becomes 0x0000FF.
  EXPECT_EQ(host[4].colour, 0x0000FFu);
  // The position is given in half-points and the host takes twips: 6 half-points are 3 points, or
  // 60 twips.
  EXPECT_EQ(host[4].vertical_offset, 60);
  EXPECT_EQ(host[4].height, 0);
  // Stating nothing keeps the whole format.
  EXPECT_EQ(host[5].stated, 0u);
  // With no stated property there is nothing to reduce the format to, so height and colour stay
  // filled, unlike in BoldOnly.
  EXPECT_NE(host[5].height, 0);
  EXPECT_EQ(host[5].colour, 0x40000000u);
  // The base's statement is inherited.
  EXPECT_EQ(host[6].stated, 0x4u | 0x8u);
  EXPECT_EQ(host[6].weight, 700);
  EXPECT_EQ(host[6].based_on, 4);
}

TEST(StyleRecords, LongChainsResolveWithoutDeepRecursion) {
  // Every style based on the one before, named before it is read.
  constexpr int kCount = 20000;
  std::string styles;
  // Counts down so that s19999 comes first and each base follows the style that names it;
  // resolving the first style then has to walk the whole chain.
  for (int i = kCount - 1; i >= 0; --i) {
    styles += "<w:style w:styleId=\"s" + std::to_string(i) + "\">" +
              (i > 0 ? BasedOn("s" + std::to_string(i - 1)) : std::string()) + "</w:style>";
  }
  Access a;
  a.Read(styles + Style("paragraph", "Top", BasedOn("s" + std::to_string(kCount - 1)) + "<w:rPr><w:b/></w:rPr>"));
  EXPECT_EQ(a.Get(u"s19999").based_on, u"s19998");
  EXPECT_NE(a.Get(u"Top").run.flags & kRunBold, 0u);
  // The styles of the chain carry no type and are taken as paragraph styles, so each has a host
  // record: 20000, plus "Top" and the synthetic Normal.
  EXPECT_EQ(a.HostStyles().size(), static_cast<std::size_t>(kCount + 2));  // and the synthetic Normal
}

TEST(StyleRecords, InheritedListsTooLargeFailAsOutOfMemory) {
  // 6000 styles in one chain: with a property each, the chain's lists are
  // reduced to that property; clearing one more tab stop position each, they
  // would hold 18 million entries together.
  std::string bold;
  std::string clears;
  // Both documents have the same chain and differ only in the property. Bold repeats one property
  // that can be reduced, while the positions 1 to 6000 are all different, so no clearing replaces
  // another and the lists grow as 1 + 2 + ... + 6000, about 18 million entries.
  for (int i = 0; i < 6000; ++i) {
    const std::string start = "<w:style w:styleId=\"s" + std::to_string(i) + "\">" +
                              (i > 0 ? BasedOn("s" + std::to_string(i - 1)) : std::string());
    bold += start + "<w:rPr><w:b/></w:rPr></w:style>";
    clears += start + "<w:pPr><w:tabs><w:tab w:val=\"clear\" w:pos=\"" + std::to_string(i + 1) +
              "\"/></w:tabs></w:pPr></w:style>";
  }
  Access chain;
  chain.Read(bold);
  // The 6000 statements of bold end as two entries, not 6000.
  EXPECT_EQ(chain.Get(u"s5999").run_list, (PROPERTY_LIST{EL_b, 1, EL_b, 1}));
  EXPECT_NE(chain.Get(u"s5999").run.flags & kRunBold, 0u);
  Access a;
  // The read has to give up with an exception of its own accord instead of using up the memory of
  // the process.
  EXPECT_THROW(a.Read(clears), std::bad_alloc);
}

TEST(StyleRecords, AtMostAsManyStylesAsHostNumbersCanName) {
  std::string styles;
  styles.reserve(70000 * 40);
  // More styles than a 16-bit number can count, each with nothing but an id to keep the text
  // small.
  for (int i = 0; i < 70000; ++i) styles += "<w:style w:styleId=\"s" + std::to_string(i) + "\"/>";
  Access a;
  a.Read(styles);
  // The styles beyond the limit are skipped; the synthetic Normal is the last.
  ASSERT_EQ(a.Styles().size(), 65535u);
  // Ids count from 0 and style numbers from 1, so s65533 is the last style kept and s65534 the
  // first one skipped.
  EXPECT_EQ(a.Find(u"s65533"), 65534);
  EXPECT_EQ(a.Find(u"s65534"), 0);
  EXPECT_EQ(a.Styles().back().host_number, 65535);
  EXPECT_EQ(a.HostStyles().size(), 65535u);
}

}  // namespace
