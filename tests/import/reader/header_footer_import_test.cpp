// Headers and footers of the sections: which part each slot reads, the
// sections that use a story read by an earlier one, the parts that give no
// story, the cut of a long story, and hostile packages.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/host_block.h"
#include "import_run.h"
#include "support/docx_packages.h"
#include "support/export_fixtures.h"

namespace {

constexpr std::string_view kTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A header or footer part of the package: its relationship id, "header" or
// "footer", the part's name beside the main document, and its content
// (none: the relationship names a part the package does not have).
struct StoryPart {
  std::string id;
  std::string type;
  std::string target;
  std::string xml;
  bool present = true;
};

// A w:hdr or w:ftr part (`root` "hdr" or "ftr") of paragraphs `texts`.
std::string StoryXml(std::string_view root, const std::vector<std::string>& texts) {
  std::string xml = "<w:" + std::string(root) + " xmlns:w=\"" + std::string(kWordNamespace) + "\">";
  for (const std::string& text : texts) xml += "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  return xml + "</w:" + std::string(root) + ">";
}

docxfx::Bytes StoryPackage(std::string_view body, const std::vector<StoryPart>& parts) {
  std::string relationships = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<docxfx::PackagePart> more;
  for (const StoryPart& part : parts) {
    relationships += "<Relationship Id=\"" + part.id + "\" Type=\"" + std::string(kTypes) + part.type +
                     "\" Target=\"" + part.target + "\"/>";
    if (part.present) more.push_back({"word/" + part.target, part.xml});
  }
  more.insert(more.begin(), {"word/_rels/document.xml.rels", relationships + "</Relationships>"});
  return docxfx::ZipOf(docxfx::MinimalParts(docxfx::DocumentXml(body), std::move(more)));
}

std::string Reference(std::string_view kind, std::string_view type, std::string_view id) {
  return "<w:" + std::string(kind) + "Reference w:type=\"" + std::string(type) + "\" r:id=\"" + std::string(id) +
         "\"/>";
}

// A paragraph "text" that ends a section with `properties`.
std::string SectionBreak(std::string_view text, std::string_view properties) {
  return "<w:p><w:pPr><w:sectPr>" + std::string(properties) + "</w:sectPr></w:pPr><w:r><w:t>" + std::string(text) +
         "</w:t></w:r></w:p>";
}

// The last section: a paragraph and the body's w:sectPr.
std::string LastSection(std::string_view text, std::string_view properties) {
  return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p><w:sectPr>" + std::string(properties) +
         "</w:sectPr>";
}

// The text of a story of a page format, terminator excluded; "-" for none.
std::u16string StoryText(const PAGE_FORMAT& page, PageStory story) {
  if (page.stories[story].empty()) return u"-";
  CFHostBlock block;
  block.Attach(page.stories[story].data(), page.stories[story].size());
  return std::u16string(block.Text());
}

const std::vector<StoryPart> kFourStories = {
    {"h1", "header", "header1.xml", StoryXml("hdr", {"Default head"})},
    {"h2", "header", "header2.xml", StoryXml("hdr", {"First head"})},
    {"h3", "header", "header3.xml", StoryXml("hdr", {"Even head"})},
    {"f1", "footer", "footer1.xml", StoryXml("ftr", {"Default foot"})},
    {"f2", "footer", "footer2.xml", StoryXml("ftr", {"First foot"})},
};

const std::string kAllReferences = Reference("header", "default", "h1") + Reference("header", "first", "h2") +
                                   Reference("header", "even", "h3") + Reference("footer", "default", "f1") +
                                   Reference("footer", "first", "f2");

TEST(HeaderFooterImport, SlotsOfOneSectionWithAndWithoutTitlePage) {
  struct Case {
    std::string properties;
    std::u16string stories[kPageStoryCount];
    std::uint16_t content;
  };
  const std::vector<Case> cases = {
      // Even-page stories are not imported.
      {kAllReferences + "<w:titlePg/>", {u"Default head", u"First head", u"Default foot", u"First foot"}, 0xF},
      // Without a title page the first-page references are dropped.
      {kAllReferences, {u"Default head", u"-", u"Default foot", u"-"}, 0x5},
      // A title page without first-page stories shows empty ones.
      {Reference("header", "default", "h1") + Reference("footer", "default", "f1") + "<w:titlePg/>",
       {u"Default head", u"", u"Default foot", u""},
       0xF},
      {Reference("footer", "default", "f2"), {u"-", u"-", u"First foot", u"-"}, 0x4},
      {"", {u"-", u"-", u"-", u"-"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    const auto document = importfx::ImportDocument(StoryPackage(LastSection("Body", c.properties), kFourStories));
    ASSERT_EQ(document->pages.size(), 1u);
    const PAGE_FORMAT& page = document->pages[0];
    EXPECT_EQ(page.Header().ContentFlags() & 0xF, c.content);
    for (unsigned story = 0; story < kPageStoryCount; ++story) {
      EXPECT_EQ(StoryText(page, static_cast<PageStory>(story)), c.stories[story]) << story;
      EXPECT_EQ(page.Header().Link(static_cast<PageStory>(story)), 0) << story;
    }
    EXPECT_EQ(document->Text(), u"Body\n");
  }
}

TEST(HeaderFooterImport, LaterSectionsReferToTheSectionThatReadTheStory) {
  const std::vector<StoryPart> parts = {
      {"h1", "header", "header1.xml", StoryXml("hdr", {"One"})},
      {"h2", "header", "header2.xml", StoryXml("hdr", {"Two"})},
      {"f1", "footer", "footer1.xml", StoryXml("ftr", {"Foot"})},
  };
  const std::string h1 = Reference("header", "default", "h1");
  const std::string h2 = Reference("header", "default", "h2");
  // Sections 1 to 3 inherit header 1; section 4 names header 2; section 5
  // goes back to header 1; the footer is named in section 2 and inherited.
  const std::string body = SectionBreak("S1", h1) + SectionBreak("S2", Reference("footer", "default", "f1")) +
                           SectionBreak("S3", "") + SectionBreak("S4", h2) + LastSection("S5", h1);
  const auto document = importfx::ImportDocument(StoryPackage(body, parts));
  ASSERT_EQ(document->pages.size(), 5u);
  struct Expected {
    std::u16string header;  // "-" when the section does not hold the story
    std::uint16_t header_link;
    bool header_shared;
    std::u16string footer;
    std::uint16_t footer_link;
    bool footer_shared;
  };
  const Expected expected[5] = {
      {u"One", 0, false, u"-", 0, false},   {u"-", 1, true, u"Foot", 0, false}, {u"-", 1, true, u"-", 2, true},
      {u"Two", 0, false, u"-", 2, true},    {u"-", 1, false, u"-", 2, true},
  };
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const PAGE_FORMAT& page = document->pages[i];
    const std::uint32_t flags = page.Header().SectionFlags();
    EXPECT_EQ(StoryText(page, kDefaultHeader), expected[i].header);
    EXPECT_EQ(page.Header().Link(kDefaultHeader), expected[i].header_link);
    EXPECT_EQ((flags & kPageRepeatsPrevious[kDefaultHeader]) != 0, expected[i].header_shared);
    EXPECT_EQ(StoryText(page, kDefaultFooter), expected[i].footer);
    EXPECT_EQ(page.Header().Link(kDefaultFooter), expected[i].footer_link);
    EXPECT_EQ((flags & kPageRepeatsPrevious[kDefaultFooter]) != 0, expected[i].footer_shared);
    EXPECT_EQ(flags & (kPageRepeatsPrevious[kFirstHeader] | kPageRepeatsPrevious[kFirstFooter]), 0u);
  }
}

TEST(HeaderFooterImport, TheSamePartInTwoSlotsIsReadForEach) {
  const std::vector<StoryPart> parts = {{"h1", "header", "header1.xml", StoryXml("hdr", {"Both"})}};
  const std::string references = Reference("header", "default", "h1") + Reference("header", "first", "h1");
  const auto document = importfx::ImportDocument(
      StoryPackage(SectionBreak("S1", references + "<w:titlePg/>") + LastSection("S2", "<w:titlePg/>"), parts));
  ASSERT_EQ(document->pages.size(), 2u);
  EXPECT_EQ(StoryText(document->pages[0], kDefaultHeader), u"Both");
  EXPECT_EQ(StoryText(document->pages[0], kFirstHeader), u"Both");
  EXPECT_EQ(document->pages[1].Header().Link(kDefaultHeader), 1);
  EXPECT_EQ(document->pages[1].Header().Link(kFirstHeader), 1);
  EXPECT_EQ(document->pages[1].Header().SectionFlags() & 0x30000u, 0x30000u);
}

// Parts that give no story: the slot counts as named (with a title page no
// empty first-page story is put in its place) but holds nothing, and the
// import goes on.
TEST(HeaderFooterImport, PartsThatGiveNoStoryAreSkipped) {
  const std::vector<StoryPart> parts = {
      {"h1", "header", "header1.xml", StoryXml("hdr", {"Head"})},
      {"wrong", "header", "header2.xml", StoryXml("ftr", {"Footer root"})},
      {"other", "header", "header3.xml", "<x:hdr xmlns:x=\"urn:other\"><x:p/></x:hdr>"},
      {"missing", "header", "header4.xml", "", false},
      {"main", "header", "document.xml", "", false},  // the main document itself
      {"f1", "footer", "footer1.xml", StoryXml("hdr", {"Header root"})},
  };
  const std::string head = Reference("header", "default", "h1");
  for (const char* id : {"wrong", "other", "missing", "main"}) {
    SCOPED_TRACE(id);
    // The first section reads nothing for the first page; the second names
    // the same part again and gets nothing either.
    const std::string first = head + Reference("header", "first", id) + "<w:titlePg/>";
    const auto document = importfx::ImportDocument(
        StoryPackage(SectionBreak("S1", first) + LastSection("S2", "<w:titlePg/>"), parts));
    ASSERT_EQ(document->pages.size(), 2u);
    for (const PAGE_FORMAT& page : document->pages) {
      EXPECT_EQ(StoryText(page, kFirstHeader), u"-");
      EXPECT_EQ(page.Header().Link(kFirstHeader), 0);
      EXPECT_EQ(page.Header().ContentFlags() & kPageStoryPresent[kFirstHeader], 0);
    }
    EXPECT_EQ(StoryText(document->pages[0], kDefaultHeader), u"Head");
    EXPECT_EQ(document->Text(), u"S1\nS2\n");
  }
  // A footer slot does not take a w:hdr root.
  const auto document =
      importfx::ImportDocument(StoryPackage(LastSection("S", Reference("footer", "default", "f1")), parts));
  EXPECT_EQ(StoryText(document->pages[0], kDefaultFooter), u"-");
}

TEST(HeaderFooterImport, MalformedOrTooDeepHeaderFailsAsTheMainDocumentWould) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<w:sdt><w:sdtContent>";
  const int deep_code =
      importfx::Import(docxfx::Docx("<w:p/>" + deep)).code;  // the main document's code for the same nesting
  EXPECT_NE(deep_code, 0);
  const std::vector<std::pair<std::string, int>> cases = {
      {"<w:hdr xmlns:w=\"" + std::string(kWordNamespace) + "\"><w:p><w:r><w:t>x</w:r></w:p></w:hdr>", 2},
      {"<w:hdr xmlns:w=\"" + std::string(kWordNamespace) + "\"><w:p>&undefined;</w:p></w:hdr>", 2},
      {"<w:hdr xmlns:w=\"" + std::string(kWordNamespace) + "\">" + deep, deep_code},
  };
  for (const auto& [xml, code] : cases) {
    const std::vector<StoryPart> parts = {{"h1", "header", "header1.xml", xml}};
    EXPECT_EQ(importfx::Import(StoryPackage(LastSection("S", Reference("header", "default", "h1")), parts)).code,
              code)
        << xml.substr(0, 80);
  }
}

// A header whose own section properties name it, and a header named by
// thousands of sections: each part is read once.
TEST(HeaderFooterImport, HostileReferences) {
  const std::string self =
      "<w:hdr xmlns:w=\"" + std::string(kWordNamespace) +
      "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/></w:sectPr></w:pPr>"
      "<w:r><w:t>Self</w:t></w:r></w:p></w:hdr>";
  const std::string self_relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"h1\" "
      "Type=\"" + std::string(kTypes) + "header\" Target=\"header1.xml\"/></Relationships>";
  const std::vector<StoryPart> parts = {
      {"h1", "header", "header1.xml", self},
      {"h2", "header", "_rels/header1.xml.rels", self_relationships},
      {"bad", "footer", "footer1.xml", StoryXml("hdr", {"x"})},
  };
  const auto one =
      importfx::ImportDocument(StoryPackage(LastSection("S", Reference("header", "default", "h1")), parts));
  ASSERT_EQ(one->pages.size(), 1u);
  EXPECT_EQ(StoryText(one->pages[0], kDefaultHeader), u"Self");

  constexpr int kSections = 3000;
  std::string body = SectionBreak("S", Reference("header", "default", "h1") + Reference("footer", "default", "bad"));
  for (int i = 1; i < kSections - 1; ++i) body += SectionBreak("S", "");
  body += LastSection("S", "");
  const auto many = importfx::ImportDocument(StoryPackage(body, parts));
  ASSERT_EQ(many->pages.size(), static_cast<std::size_t>(kSections));
  for (std::size_t i = 1; i < many->pages.size(); ++i) {
    const PAGE_FORMAT& page = many->pages[i];
    ASSERT_EQ(page.Header().Link(kDefaultHeader), 1) << i;
    ASSERT_NE(page.Header().SectionFlags() & kPageRepeatsPrevious[kDefaultHeader], 0u) << i;
    ASSERT_EQ(page.Header().Link(kDefaultFooter), 0) << i;
    ASSERT_EQ(StoryText(page, kDefaultHeader), u"-") << i;
  }
}

TEST(HeaderFooterImport, AHeaderLongerThanOneBlockIsCutAtAParagraphEnd) {
  // 30 paragraphs of 2999 characters and a paragraph end each: 90000 units.
  const std::vector<std::string> texts(30, std::string(2999, 'h'));
  const std::vector<StoryPart> parts = {{"h1", "header", "header1.xml", StoryXml("hdr", texts)}};
  const auto document =
      importfx::ImportDocument(StoryPackage(LastSection("S", Reference("header", "default", "h1")), parts));
  const std::u16string text = StoryText(document->pages[0], kDefaultHeader);
  // 21 whole paragraphs fit in 65535 units with the terminator after them.
  EXPECT_EQ(text.size(), 21u * 3000);
  EXPECT_EQ(text.find_first_not_of(u"h\n"), std::u16string::npos);
  EXPECT_EQ(text.back(), u'\n');
}

TEST(HeaderFooterImport, TheSamplePackageReadsEachPartOncePerSlot) {
  const docxfx::Bytes sample = docxfx::SamplePackage("headers");
  ASSERT_FALSE(sample.empty());
  const auto document = importfx::ImportDocument(sample);
  ASSERT_EQ(document->pages.size(), 2u);
  const PAGE_FORMAT& first = document->pages[0];
  const PAGE_FORMAT& second = document->pages[1];
  EXPECT_EQ(StoryText(first, kDefaultHeader), u"Header");
  EXPECT_EQ(StoryText(first, kFirstHeader), u"");  // a title page without its own first-page header
  EXPECT_EQ(StoryText(first, kFirstFooter), u"Footer");
  EXPECT_EQ(StoryText(second, kDefaultHeader), u"-");
  EXPECT_EQ(second.Header().Link(kDefaultHeader), 1);
  EXPECT_EQ(StoryText(second, kFirstHeader), u"Header");  // the same part in another slot
  EXPECT_EQ(second.Header().Link(kFirstFooter), 1);
  EXPECT_EQ(second.Header().SectionFlags() & 0xF0000u, kPageRepeatsPrevious[kDefaultHeader] |
                                                           kPageRepeatsPrevious[kFirstFooter]);
}

// The page-number mark of a footer carries the numbering of its section: a
// section that restarts its pages, or numbers them in another format, reads
// the footer as a story of its own, and its restart comes back on export.
TEST(HeaderFooterImport, EachSectionsPageNumberingReachesItsFooter) {
  const std::vector<StoryPart> parts = {
      {"h1", "header", "header1.xml", StoryXml("hdr", {"Head"})},
      {"f1", "footer", "footer1.xml",
       "<w:ftr xmlns:w=\"" + std::string(kWordNamespace) +
           "\"><w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:fldSimple w:instr=\" PAGE \">"
           "<w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:ftr>"},
  };
  const std::string body =
      SectionBreak("S1", Reference("header", "default", "h1") + Reference("footer", "default", "f1")) +
      SectionBreak("S2", "<w:pgNumType w:start=\"10\" w:fmt=\"lowerRoman\"/>") + SectionBreak("S3", "") +
      SectionBreak("S4", "<w:pgNumType w:fmt=\"upperRoman\" w:start=\"1\"/>") +
      SectionBreak("S5", "<w:pgNumType w:fmt=\"lowerRoman\"/>") + LastSection("S6", "<w:pgNumType w:start=\"0\"/>");
  const auto document = importfx::ImportDocument(StoryPackage(body, parts));
  ASSERT_EQ(document->pages.size(), 6u);
  struct Expected {
    std::uint16_t footer_link;  // 0: a footer of its own, with this page-number mark
    std::uint32_t mark;
  };
  // Host formats: 3 decimal, 6 upper and 7 lower roman; a start of 1 is no
  // restart, 0 a restart at 1 (in decimal at 0).
  const Expected expected[6] = {{0, 3u << 16 | 1}, {0, 7u << 16 | 10}, {1, 0},
                                {0, 6u << 16 | 0}, {0, 7u << 16 | 1},  {0, 3u << 16 | 0}};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const PAGE_FORMAT& page = document->pages[i];
    EXPECT_EQ(page.Header().Link(kDefaultHeader), i == 0 ? 0 : 1);  // no page number: shared
    EXPECT_EQ(page.Header().Link(kDefaultFooter), expected[i].footer_link);
    if (expected[i].footer_link != 0) continue;
    ASSERT_FALSE(page.stories[kDefaultFooter].empty());
    CFHostBlock footer;
    footer.Attach(page.stories[kDefaultFooter].data(), page.stories[kDefaultFooter].size());
    EXPECT_EQ(footer.Text(), u"Page ");
    std::vector<std::uint32_t> marks;
    for (const MARK_ENTRY<const std::uint8_t> mark : footer.Marks()) marks.push_back(mark.Value());
    EXPECT_EQ(marks, std::vector<std::uint32_t>{expected[i].mark});
  }

  // Exported again, the sections that restart say so, and only they.
  const exportfx::ExportResult exported = exportfx::Export(document->bytes);
  ASSERT_EQ(exported.code, 0);
  const std::string xml = exportfx::Entry(exported.package, "word/document.xml");
  std::vector<std::string> starts;
  for (std::size_t at = xml.find("<w:sectPr"); at != std::string::npos; at = xml.find("<w:sectPr", at + 1)) {
    const std::size_t end = xml.find("</w:sectPr>", at);
    const std::size_t start = xml.find("w:start=\"", at);
    starts.push_back(start < end ? xml.substr(start + 9, xml.find('"', start + 9) - start - 9) : "-");
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"-", "10", "-", "1", "-", "0"}));
}

// Headers and footers written by the export come back in their slots, with
// the sharing of a page format used by two sections.
TEST(HeaderFooterImport, ExportedHeadersAndFootersComeBack) {
  exportfx::TestDocument host;
  host.AddBlock(exportfx::SectionsBlock({1, 2}));
  host.AddPageFormat(exportfx::PageFormatWithStories(u"Head one", u"Foot one", u"First head", nullptr));
  host.AddPageFormat(exportfx::PageFormatWithStories(u"Head two", nullptr));
  const exportfx::ExportResult exported = exportfx::Export(host.Build());
  ASSERT_EQ(exported.code, 0);
  const auto document = importfx::ImportDocument(exported.package);
  ASSERT_EQ(document->pages.size(), 2u);
  EXPECT_EQ(StoryText(document->pages[0], kDefaultHeader), u"Head one");
  EXPECT_EQ(StoryText(document->pages[0], kDefaultFooter), u"Foot one");
  EXPECT_EQ(StoryText(document->pages[0], kFirstHeader), u"First head");
  EXPECT_EQ(StoryText(document->pages[1], kDefaultHeader), u"Head two");
}

}  // namespace
