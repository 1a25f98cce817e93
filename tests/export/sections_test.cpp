// The sections of the main text: one per section-break record, the header
// and footer texts each carries through the page formats' links, the
// clean-ups that write every text once, and the start pages.
#include <gtest/gtest.h>

#include <functional>

#include "export_inspector.h"
#include "foundation/hostblock/empty_text_block.h"
#include "foundation/hostblock/mark_entry.h"
#include "support/error_code.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::CodeOf;

// The text a section's story shows: "-" none, "<empty>" the built-in empty
// block.
std::string Shown(std::span<const std::uint8_t> story) {
  // The order of the tests matters: an empty span has no bytes to look at, and the built-in block
  // has to be recognised before Attach, or it would not be told apart from a text of no
  // characters.
  if (story.empty()) return "-";
  if (IsEmptyTextBlock(story.data())) return "<empty>";
  CFHostBlock block;
  block.Attach(story.data(), story.size(), 0);
  return std::string(block.Text().begin(), block.Text().end());
}

// "default header, default footer, first header, first footer" of each
// section, one line per section.
std::vector<std::string> Stories(const CFExport& e) {
  std::vector<std::string> lines;
  for (const EXPORT_SECTION& s : Inspect::Sections(e)) {
    std::string line = std::to_string(s.page_format) + (s.title_page ? "t" : "") + ":";
    for (const auto& story : s.stories) line.append(" ").append(Shown(story));
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ReadStories(TestDocument& doc) {
  ExportUnderTest e(doc.Build());
  e.Read();
  return Stories(*e);
}

// Each break record opens a section, also when the page format stays the same. In the later
// sections "-" means inherited: a section without a header or footer reference of its own takes
// the previous section's.
TEST(Sections, OnePageFormatHasOneSetOfTexts) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1, 1, 1}));
  doc.AddPageFormat(PageFormatWithStories(u"H", u"F"));
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"1: H F - -", "1: - - - -", "1: - - - -"}));
}

// Just a first-page footer is given, which makes a title page, and the missing first-page header
// is filled with H. The second page format goes unused.
TEST(Sections, WithoutSectionBreaksTheDocumentIsOneSectionOfFormatOne) {
  TestDocument doc;
  TestBlock block;
  block.Add(u"Text");
  doc.AddBlock(block);
  doc.AddPageFormat(PageFormatWithStories(u"H", nullptr, nullptr, u"FF"));
  doc.AddPageFormat(PageFormatWithStories(u"Other", u"Other"));
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"1t: H - H FF"}));
}

TEST(Sections, AnotherFormatWithoutAHeaderGetsAnEmptyOne) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1, 2}));
  doc.AddPageFormat(PageFormatWithStories(u"H1", u"F1"));
  doc.AddPageFormat(PageFormatWithStories(nullptr, u"F2"));
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"1: H1 F1 - -", "2: <empty> F2 - -"}));
}

TEST(Sections, ATitlePageWithoutAFirstPageHeaderUsesTheDefaultHeader) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1, 2}));
  doc.AddPageFormat(PageFormatWithStories(u"H1", nullptr, nullptr, u"First footer"));
  doc.AddPageFormat(PageFormatWithStories(u"H2", nullptr, nullptr, u"First footer 2"));
  // Section 1's first page shows its default header; section 2, which has
  // no first-page header either, must not inherit that: it gets an empty
  // one, which its own default header then replaces.
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"1t: H1 - H1 First footer", "2t: H2 - H2 First footer 2"}));
}

// A link names a page format by its 1-based number and is followed until a format without one:
// section 3 goes from 3 to 2 to 1 and finds H1.
TEST(Sections, LinksLeadToTheTextOfAnotherFormat) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1, 2, 3, 4}));
  doc.AddPageFormat(PageFormatWithStories(u"H1", u"F1"));
  CFPageFormatBuilder& second = doc.AddPageFormat(PageFormatWithStories(nullptr, u"F2"));
  second.Header().SetLink(kDefaultHeader, 1);  // H1
  CFPageFormatBuilder& third = doc.AddPageFormat(PageFormatWithStories(nullptr, nullptr));
  third.Header().SetLink(kDefaultHeader, 2);  // 2 -> 1: H1
  third.Header().SetLink(kDefaultFooter, 3);  // itself: none
  CFPageFormatBuilder& fourth = doc.AddPageFormat(PageFormatWithStories(u"H4", nullptr));
  fourth.Header().SetLink(kDefaultFooter, 2);  // F2
  // H1 is written once, in section 1, and inherited from there; F2 comes
  // again after the empty footer of section 3.
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"1: H1 F1 - -", "2: - F2 - -", "3: - <empty> - -",
                                                        "4: H4 F2 - -"}));
}

// Section 2 follows format 4 to 2 to 3 and back to 2. H2 and H3 are passed over, since a link goes
// before the format's own text. With none as the result, the empty block is needed to keep H1 out.
TEST(Sections, ALinkChainThatRunsInACircleEndsWithNone) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1, 4}));
  doc.AddPageFormat(PageFormatWithStories(u"H1", nullptr));
  doc.AddPageFormat(PageFormatWithStories(u"H2", nullptr)).Header().SetLink(kDefaultHeader, 3);
  doc.AddPageFormat(PageFormatWithStories(u"H3", nullptr)).Header().SetLink(kDefaultHeader, 2);
  doc.AddPageFormat(PageFormatWithStories(nullptr, nullptr)).Header().SetLink(kDefaultHeader, 2);
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"1: H1 - - -", "4: <empty> - - -"}));
}

// Both formats have a text, yet the links 2 to 1 to 2 give none. No empty block is put in, because
// there is no earlier section to inherit from.
TEST(Sections, ALinkBackToTheSectionsOwnFormatEndsWithNone) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({2}));
  doc.AddPageFormat(PageFormatWithStories(u"H1", nullptr)).Header().SetLink(kDefaultHeader, 2);
  doc.AddPageFormat(PageFormatWithStories(u"H2", nullptr)).Header().SetLink(kDefaultHeader, 1);
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"2: - - - -"}));
}

TEST(Sections, AFormatMayRepeatThePreviousSectionsText) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1, 2}));
  doc.AddPageFormat(PageFormatWithStories(u"H1", u"F1"));
  CFPageFormatBuilder& second = doc.AddPageFormat(PageFormatWithStories(nullptr, u"F2"));
  // The flag is added to those already set. The header resolves to the very bytes of H1 and is
  // then dropped as a repeat, hence "-" and not the empty block that a format without a header
  // would get.
  second.Header().SetSectionFlags(second.Header().SectionFlags() | kPageRepeatsPrevious[kDefaultHeader]);
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"1: H1 F1 - -", "2: - F2 - -"}))
      << "the repeated text is the same text, written once";
}

TEST(Sections, ASectionGoesOnInTheNextBlockWithTheSameFormat) {
  TestDocument doc;
  TestBlock first = SectionsBlock({1});
  // Record 1 in this block and records 1, 2 in the next give two sections, not three: the first
  // record of the next block continues the open section.
  first.SetContinued(true);
  doc.AddBlock(first);
  doc.AddBlock(SectionsBlock({1, 2}));
  doc.AddPageFormat(PageFormatWithStories(u"H1", nullptr));
  doc.AddPageFormat(PageFormatWithStories(u"H2", nullptr));
  EXPECT_EQ(ReadStories(doc), (std::vector<std::string>{"1: H1 - - -", "2: H2 - - -"}));
}

TEST(Sections, MalformedSectionBreaksGiveTwo) {
  // Two page formats are added first, so 3 is the first number beyond them and 2 the last valid
  // one.
  auto code_of = [](const std::function<void(TestDocument&)>& build) {
    TestDocument doc;
    doc.AddPageFormat();
    doc.AddPageFormat();
    build(doc);
    return Export(doc.Build()).code;
  };
  EXPECT_EQ(code_of([](TestDocument& d) { d.AddBlock(SectionsBlock({0})); }), 2) << "page format 0";
  EXPECT_EQ(code_of([](TestDocument& d) { d.AddBlock(SectionsBlock({3})); }), 2) << "beyond the formats";
  auto one_break = [](std::uint16_t first, std::uint16_t last) {
    return [=](TestDocument& d) {
      TestBlock b;
      b.Add(u"Text");
      b.AddSectionBreak(1, first, last);
      d.AddBlock(b);
    };
  };
  EXPECT_EQ(code_of(one_break(2, 5)), 2) << "not starting at 1";
  EXPECT_EQ(code_of(one_break(1, 0)), 2) << "ending at 0";
  EXPECT_EQ(code_of([](TestDocument& d) {
              TestBlock b = SectionsBlock({1});
              b.SetContinued(true);
              d.AddBlock(b);
              TestBlock plain;
              plain.Add(u"No breaks");
              d.AddBlock(plain);
            }),
            2)
      << "a later block without records";
  // The same set-up with a valid format passes, which ties the codes above to the breaks
  // themselves.
  EXPECT_EQ(code_of([](TestDocument& d) { d.AddBlock(SectionsBlock({2})); }), 0);
}

TEST(Sections, ALinkBeyondThePageFormatsGivesTwo) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1}));
  // A number beyond the formats is an error, while a circle of valid numbers ends quietly with
  // none.
  doc.AddPageFormat(PageFormatWithStories(nullptr, nullptr)).Header().SetLink(kDefaultFooter, 9);
  EXPECT_EQ(Export(doc.Build()).code, 2);
}

TEST(Sections, StartPagesComeFromTheFirstPageNumberField) {
  struct Case {
    std::uint32_t value;
    std::int32_t start;
  };
  // The values 0 and 1 are special as a whole, giving 1 and -1; the other cases give their low 16
  // bits. So 0x00040005 gives 5, and 0x00030000 gives 0 although its low half equals that of the
  // first case.
  const Case cases[] = {{0, 1}, {0x00030000, 0}, {1, -1}, {0x00040005, 5}};
  for (const Case& c : cases) {
    TestBlock header;
    header.Add(u"Page ");
    header.AddMark(1, kMarkPageNumber, c.value, {});
    TestDocument doc;
    doc.AddBlock(SectionsBlock({1}));
    doc.AddPageFormat().SetStory(kDefaultHeader, header.Build());
    ExportUnderTest e(doc.Build());
    e.Read();
    EXPECT_EQ(Inspect::Sections(*e).at(0).start_page, c.start) << std::hex << c.value;
  }
  // The footer speaks when the header has no field.
  TestBlock footer;
  footer.Add(u"Page ");
  // The bookmark comes first with the value 7, so a result of 9 shows that marks of another kind
  // are passed over.
  footer.AddMark(2, kMarkBookmark, 7, {u"mark"});
  footer.AddMark(3, kMarkPageNumber, 9, {});
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1}));
  CFPageFormatBuilder& format = doc.AddPageFormat(PageFormatWithStories(u"Plain header", nullptr));
  format.SetStory(kDefaultFooter, footer.Build());
  ExportUnderTest e(doc.Build());
  e.Read();
  EXPECT_EQ(Inspect::Sections(*e).at(0).start_page, 9);
}

// The clean-up rules as they read, section by section over every later
// section: what the export's single walk must give.
void CleanUpOneByOne(std::vector<EXPORT_SECTION>& sections, bool from_records) {
  using Story = std::span<const std::uint8_t>;
  // The test compares addresses, so this has to be the same built-in block that the export
  // inserts.
  const Story empty(kEmptyTextBlock.data(), kEmptyTextBlock.size());
  const auto has_text = [](Story story) { return !story.empty() && !IsEmptyTextBlock(story.data()); };
  const std::size_t n = sections.size();
  // Sections are handled from first to last, each seeing what the earlier ones changed, so the
  // order of the steps is part of the result.
  for (std::size_t i = 0; i < n; ++i) {
    EXPORT_SECTION& s = sections[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      if (sections[j].page_format == s.page_format) {
        for (Story& story : sections[j].stories) story = {};
      }
    }
    // Just the nearest section of another format is looked at, once for both kinds. A story that
    // is none there would inherit this section's text; an empty block already present is not none
    // and stays.
    for (std::size_t j = i + 1; j < n; ++j) {
      if (sections[j].page_format == s.page_format) continue;
      for (const SectionStory kind : {kSectionDefaultHeader, kSectionDefaultFooter}) {
        if (has_text(s.stories[kind]) && sections[j].stories[kind].empty()) sections[j].stories[kind] = empty;
      }
      break;
    }
    if (!s.title_page) {
      s.stories[kSectionFirstHeader] = s.stories[kSectionFirstFooter] = {};
      continue;
    }
    for (const auto [first, fallback] : {std::pair{kSectionFirstHeader, kSectionDefaultHeader},
                                         std::pair{kSectionFirstFooter, kSectionDefaultFooter}}) {
      // The empty block counts as no text here, so one put in by an earlier title page is replaced
      // by this section's own default.
      if (has_text(s.stories[first]) || !has_text(s.stories[fallback])) continue;
      s.stories[first] = s.stories[fallback];
      // The copied text would now be inherited by later first pages. The nearest later title page
      // whose story is none gets the empty block; sections without a title page are passed over.
      for (std::size_t j = i + 1; j < n; ++j) {
        if (sections[j].title_page && sections[j].stories[first].empty()) {
          sections[j].stories[first] = empty;
          break;
        }
      }
    }
  }
  if (!from_records) return;
  // Repeats are dropped kind by kind. `last` survives sections whose story is none, since they
  // inherit it, while an empty block replaces it: F2, none, F2 loses the second F2, but F2, empty,
  // F2 keeps it.
  for (unsigned kind = 0; kind < kSectionStoryCount; ++kind) {
    const std::uint8_t* last = nullptr;
    for (EXPORT_SECTION& s : sections) {
      if (s.stories[kind].empty()) continue;
      // Addresses decide, not contents: two equal texts stored apart are both kept.
      if (s.stories[kind].data() == last) {
        s.stories[kind] = {};
      } else {
        last = s.stories[kind].data();
      }
    }
  }
}

TEST(Sections, TheCleanUpGivesWhatTheRulesGiveSectionBySection) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock({1}));
  doc.AddPageFormat(PageFormatWithStories(u"H", u"F"));
  ExportUnderTest e(doc.Build());
  e.Read();
  // Stories: none, the empty block, or one of three texts (only their
  // addresses matter here).
  static const std::uint8_t texts[3][4] = {{1}, {2}, {3}};
  const std::span<const std::uint8_t> choices[] = {
      {}, {kEmptyTextBlock.data(), kEmptyTextBlock.size()}, texts[0], texts[1], texts[2]};
  std::uint64_t state = 12345;
  const auto below = [&](std::uint64_t n) {
    // A fixed seed gives the same sequence in every run, so a failing round can be repeated.
    // Unsigned arithmetic wraps, and the shift takes the upper bits, as the low ones of such a
    // generator repeat quickly.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state >> 33) % n);
  };
  for (int round = 0; round < 400; ++round) {
    const std::size_t count = 1 + below(round < 200 ? 8 : 60);
    const std::uint32_t formats = 1 + below(4);
    std::vector<EXPORT_SECTION> sections(count);
    for (EXPORT_SECTION& s : sections) {
      s.page_format = 1 + below(formats);
      s.title_page = below(2);
      for (auto& story : s.stories) story = choices[below(std::size(choices))];
    }
    const bool from_records = below(2);
    std::vector<EXPORT_SECTION> expected = sections;
    CleanUpOneByOne(expected, from_records);
    Inspect::MutableSections(*e) = sections;
    Inspect::CleanUpSections(*e, from_records);
    const std::vector<EXPORT_SECTION>& got = Inspect::Sections(*e);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < count; ++i) {
      for (unsigned kind = 0; kind < kSectionStoryCount; ++kind) {
        // A cleared story has to be a default span: a zero-length one that still points at its
        // text would fail here.
        ASSERT_EQ(got[i].stories[kind].data(), expected[i].stories[kind].data())
            << "round " << round << ", section " << i << ", story " << kind;
        ASSERT_EQ(got[i].stories[kind].size(), expected[i].stories[kind].size());
      }
    }
  }
}

}  // namespace
}  // namespace exportfx
