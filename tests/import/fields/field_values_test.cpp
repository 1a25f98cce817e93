// The value mappings of the field import (switch names, page-number formats,
// hidden bookmark names, text-input types) and the page-number mark of a
// header, driven through the reader's handlers.
#include <gtest/gtest.h>

#include <string>

#include "foundation/vocabulary/value_tables.h"
#include "import/reader/import_filter.h"
#include "platform/unicode.h"
#include "support/docx_packages.h"

// Gives the tests a way into the reader's internal state and static mappings, so that a single
// handler can run on a small XML fragment instead of a full import. The mapping tests call only
// the static forwards and need no instance. A page-number test builds an instance, whose
// constructor prepares the reader on a one-paragraph package, then sets the story kind and the
// frame, calls Read, and inspects the text store and the state left behind. The setters must come
// before Read, because the whole fragment is parsed inside that call.
class CFImportTestAccess {
 public:
  // The package is opened from a pointer into bytes_. That member is declared before import_, so
  // it is built first and destroyed last, and the buffer outlives the reader.
  CFImportTestAccess()
      : bytes_(docxfx::Docx("<w:p/>")), import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.host_version_ = 1800;
    // The mask is derived from the same number as host_version_; change both together, or the
    // reader would see a version and a feature set that disagree.
    import_.feature_mask_ = CFImport::FeatureMaskForVersion(1800);
    import_.fields_.assign(kInitialFieldRecords, FIELD_RECORD{});
    import_.main_store_.Reserve();
    import_.OpenPackage(bytes_.data(), bytes_.size());
    import_.ReadContentTypes();
    import_.ReadPackageRelationships();
    import_.ResolveStandardParts();
    import_.SetDocumentBase();
    import_.ReadFontTable();
  }

  // Takes its argument by value because NormalizeGeneralSwitch rewrites the string in place; the
  // caller's test table stays unchanged.
  static std::u16string Normalize(std::u16string text) {
    CFImport::NormalizeGeneralSwitch(text);
    return text;
  }
  static int NumberFormat(std::u16string_view instruction, int fallback) {
    return CFImport::NumberFormatFromSwitch(instruction, fallback);
  }
  static int SectionFormat(int format) { return CFImport::SectionPageFormatToCode(format); }
  static int HostFormat(int format) { return CFImport::HostPageNumberFormat(format); }
  static bool Hidden(std::u16string_view name) { return CFImport::IsHiddenBookmarkName(name); }
  static int TextInputType(std::u16string_view text) { return CFImport::ParseTextInputType(text); }

  // The story kind is set by hand, since no header part is read here. It decides what a PAGE field
  // becomes: in the main story its result is imported as text.
  void EnterHeaderStory() { import_.story_kind_ = STORY_HEADER_FOOTER; }
  void FrameParagraph(int alignment) {
    import_.para_.flags |= kParaHasFrame;
    import_.para_.frame_alignment = alignment;
  }
  // Reads `xml` (paragraph content) with the option flags `options`.
  void Read(std::string_view xml, std::uint32_t options = 0) {
    import_.host_options_ = options;
    std::string document(xml);
    // The fragment has no namespace declaration, so one is inserted right after the root element's
    // name: "<w:fldSimple w:instr=..." becomes "<w:fldSimple xmlns:w=... w:instr=...". The
    // fragment must therefore begin with an element and have a single root.
    const std::size_t name_end = document.find_first_of(" >/");
    document.insert(name_end, " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    // The root element is handled as a child of a paragraph, so the fragment needs no w:p around
    // it.
    import_.InstallRootHandler(&CFImport::HandleParagraphContent);
    import_.RunSaxReader(platform::ToUtf16(document));
  }
  const CFTextStore& Store() const { return *import_.store_; }
  std::uint16_t Alignment() { return import_.para_format_.Format().Flags() & kParaAlignMask; }
  bool FrameAligned() const { return (import_.StateFlags() & CFImport::kStateFrameAligned) != 0; }
  std::uint32_t CurrentMark() const { return import_.current_mark_; }
  int OpenFields() const { return import_.field_count_; }

 private:
  docxfx::Bytes bytes_;
  CFImport import_;
};

namespace {

using Access = CFImportTestAccess;

TEST(FieldValues, GeneralSwitchNormalization) {
  // German and English names meet in one spelling. For roman and alphabetic the case of the input
  // picks the result: "roman" stays lower case, "ROMAN" gives "Roman", and "Alphabetisch" gives
  // "ALPHABETIC". Other known names have one fixed spelling, and unknown or empty text comes back
  // unchanged.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"MERGEFORMAT", u"MERGEFORMAT"}, {u"mergeformat", u"MERGEFORMAT"}, {u"formatverbinden", u"MERGEFORMAT"},
      {u"römisch", u"roman"},           {u"RÖMISCH", u"Roman"},           {u"Roman", u"Roman"},
      {u"roman", u"roman"},             {u"ROMAN", u"Roman"},             {u"arabic", u"Arabic"},
      {u"alphabetic", u"alphabetic"},   {u"Alphabetic", u"ALPHABETIC"},   {u"alphabetisch", u"alphabetic"},
      {u"Alphabetisch", u"ALPHABETIC"}, {u"cardtext", u"CardText"},       {u"Zeichenformat", u"CHARFORMAT"},
      {u"gb1", u"GB1"},                 {u"hex", u"Hex"},                 {u"Unknown", u"Unknown"},
      {u"", u""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Access::Normalize(text), expected) << platform::ToUtf8(text);
}

TEST(FieldValues, PageNumberFormats) {
  EXPECT_EQ(Access::NumberFormat(u"\\* ROMAN", 0), 1);
  EXPECT_EQ(Access::NumberFormat(u"\\* roman \\* MERGEFORMAT", 0), 2);
  EXPECT_EQ(Access::NumberFormat(u"\\* aLPHABETISCH", 0), 4);
  // The fallback 9 is none of the codes expected for a match, so a recognised switch (1) can be
  // told from an ignored one (9).
  EXPECT_EQ(Access::NumberFormat(u"\\* Roman", 9), 1);
  EXPECT_EQ(Access::NumberFormat(u"\\* rOMAN", 9), 9);  // case-sensitive
  EXPECT_EQ(Access::NumberFormat(u"\\*ROMAN", 9), 9);   // needs the blank
  EXPECT_EQ(Access::NumberFormat(u"", 23), 23);

  const std::pair<int, int> sections[] = {{PAGE_NUMBER_BULLET, 23},     {PAGE_NUMBER_DECIMAL, 0},
                                          {PAGE_NUMBER_LOWER_LETTER, 4}, {PAGE_NUMBER_LOWER_ROMAN, 2},
                                          {PAGE_NUMBER_IN_DASH, 57},     {PAGE_NUMBER_UPPER_LETTER, 3},
                                          {PAGE_NUMBER_UPPER_ROMAN, 1},  {PAGE_NUMBER_NONE, 255}};
  for (const auto& [format, code] : sections) EXPECT_EQ(Access::SectionFormat(format), code) << format;
  // The second mapping starts from the codes of the first: upper roman is 1 there and 6 here. It
  // loses detail, as 0, 57 and 255 all end at 3.
  const std::pair<int, int> host[] = {{0, 3}, {1, 6}, {2, 7}, {3, 5}, {4, 4}, {23, 2}, {57, 3}, {255, 3}};
  for (const auto& [code, format] : host) EXPECT_EQ(Access::HostFormat(code), format) << code;
}

TEST(FieldValues, HiddenBookmarksAndTextInputTypes) {
  for (const char16_t* name : {u"_Toc1", u"_Hlk123", u"_Hlt9", u"_Ref42"}) EXPECT_TRUE(Access::Hidden(name));
  // The prefix is case-sensitive and needs something after it: "_Toc1" is hidden, "_Toc" and
  // "_toc1" are not.
  for (const char16_t* name : {u"_Toc", u"_toc1", u"Toc12", u"_Tic12", u""}) EXPECT_FALSE(Access::Hidden(name));
  // Matching is exact, so "Date" falls back to 0, the same value as "regular" and empty text.
  const std::pair<std::u16string_view, int> types[] = {{u"regular", 0},     {u"number", 1},      {u"date", 2},
                                                       {u"currentDate", 3}, {u"currentTime", 4}, {u"calculated", 5},
                                                       {u"Date", 0},        {u"", 0}};
  for (const auto& [text, type] : types) EXPECT_EQ(Access::TextInputType(text), type);
}

TEST(PageNumberMark, AHeaderPageFieldBecomesAPageNumberMark) {
  Access access;
  access.EnterHeaderStory();
  access.FrameParagraph(FRAME_ALIGN_CENTER);
  access.Read("<w:fldSimple w:instr=\" PAGE \\* ROMAN \"><w:r><w:t>iv</w:t></w:r></w:fldSimple>");
  const CFTextStore& store = access.Store();
  EXPECT_EQ(store.TextLength(), 0u);  // the result is not imported
  ASSERT_EQ(store.SecondMarks().Count(), 1u);
  const auto entry = store.SecondMarks().EntryAt(0);
  EXPECT_EQ(entry.Kind(), kMarkPageNumber);
  // The high half is the host format: "\* ROMAN" gives code 1, which HostPageNumberFormat turns
  // into 6.
  EXPECT_EQ(entry.Value(), (6u << 16) | 1u);
  EXPECT_EQ(entry.DataLength(), 0u);
  // Checked with ASSERT because back() on an empty container is undefined.
  ASSERT_FALSE(store.CharacterRuns().empty());
  // The mark adds no text; a run of length 0 carries its id and so ties it to a place in the
  // story.
  EXPECT_EQ(store.CharacterRuns().back().format.mark_id, store.SecondMarks().IdAt(0));
  EXPECT_EQ(store.CharacterRuns().back().length, 0u);
  // A framed paragraph without text takes the frame's alignment.
  EXPECT_TRUE(access.FrameAligned());
  EXPECT_EQ(access.Alignment(), kParaAlignCentre);
  // Once the field has ended, neither the mark nor the field stays open for content that might
  // follow.
  EXPECT_EQ(access.CurrentMark(), 0u);
  EXPECT_EQ(access.OpenFields(), 0);
}

TEST(PageNumberMark, ComplexFieldAndLeftFrame) {
  Access access;
  access.EnterHeaderStory();
  access.FrameParagraph(FRAME_ALIGN_LEFT);
  access.Read(
      "<w:r><w:t>p</w:t><w:fldChar w:fldCharType=\"begin\"/><w:instrText>PAGE</w:instrText>"
      "<w:fldChar w:fldCharType=\"separate\"/><w:t>3</w:t><w:fldChar w:fldCharType=\"end\"/><w:t>q</w:t></w:r>");
  const CFTextStore& store = access.Store();
  // The text before and after the field survives while its result "3" is dropped, just as with the
  // simple field.
  EXPECT_EQ(store.TextLength(), 2u);  // "pq"
  ASSERT_EQ(store.SecondMarks().Count(), 1u);
  // Without a format switch the code is 0, for which the host format is 3.
  EXPECT_EQ(store.SecondMarks().EntryAt(0).Value(), (3u << 16) | 1u);  // decimal
  EXPECT_FALSE(access.FrameAligned());
}

}  // namespace
