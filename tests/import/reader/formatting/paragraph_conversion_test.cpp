// The paragraph conversion and the character-run flush in the states that a
// plain body does not reach: settings switches, header and footer stories,
// numbered paragraphs, the styles part, frames and several columns; the
// paragraph start from the default paragraph style; a forced flush in an
// empty story and the style number of a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/reader/import_filter.h"
#include "platform/unicode.h"

// The reader's internals that these tests drive.
class CFImportTestAccess {
 public:
  CFImportTestAccess() : import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.ReadFontTable();  // the default font is entry 0
    import_.sections_.emplace_back();
    import_.UpdateTextWidth();  // 12240 - 1440 - 1440
  }

  CFImport& Import() { return import_; }
  PARA_PROPS& Para() { return import_.para_; }
  RUN_PROPS& Run() { return import_.run_; }
  SECTION_RECORD& Section() { return import_.sections_[0]; }
  std::vector<STYLE_RECORD>& Styles() { return import_.styles_; }
  void SetStory(int kind) {
    import_.story_kind_ = kind;
    import_.UpdateTextWidth();
  }
  void SetState(std::uint32_t bits) { import_.SetStateFlags(bits); }
  void ClearCompatibility() { import_.compatibility_ &= ~0x1u; }
  void SetDefaultParagraphStyle(int n) { import_.default_paragraph_style_ = n; }

  // Reads one child of w:pPr (with its own children) into the current
  // properties.
  void ReadParagraphChild(std::string_view child) {
    std::string xml(child);
    xml.insert(xml.find_first_of(" />", 1),
               " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    import_.InstallRootHandler(&CFImport::HandleParagraphPropertiesChild);
    import_.RunSaxReader(platform::ToUtf16(xml));
  }

  HOST_PARA_FORMAT<const std::uint8_t> Convert() {
    import_.ConvertParagraphFormat();
    return import_.para_format_.Format();
  }
  void BeginParagraph() { import_.BeginParagraphFormat(); }

  void Flush(bool force) { import_.FlushCharacterFormat(force); }
  const std::vector<CHARACTER_RUN>& Runs() const { return import_.store_->CharacterRuns(); }

 private:
  CFImport import_;
};


namespace {

struct Slot {
  int kind;
  int position;
};

void ExpectSlots(const HOST_PARA_FORMAT<const std::uint8_t>& format, const std::vector<Slot>& expected,
                 const char* what) {
  for (unsigned i = 0; i < kTabStopCount; ++i) {
    const Slot want = i < expected.size() ? expected[i] : Slot{kTabLeft, kTabFree};
    EXPECT_EQ(format.TabKind(i), want.kind) << what << " slot " << i;
    EXPECT_EQ(format.TabPosition(i), want.position) << what << " slot " << i;
  }
}

// Default stops every 720 twips from `first` on.
std::vector<Slot> DefaultsFrom(std::vector<Slot> slots, int first) {
  for (int position = first; slots.size() < kTabStopCount; position += 720) slots.push_back({kTabLeft, position});
  return slots;
}

TEST(ParagraphConversion, HangingIndentWithoutItsTabStop) {
  {
    // The first default stop past the first line is the table's first.
    CFImportTestAccess access;
    access.ClearCompatibility();
    access.ReadParagraphChild("<w:ind w:left=\"360\" w:hanging=\"360\"/>");
    ExpectSlots(access.Convert(), DefaultsFrom({}, 720), "left 360");
  }
  {
    CFImportTestAccess access;
    access.ClearCompatibility();
    access.ReadParagraphChild("<w:ind w:left=\"1500\" w:hanging=\"500\"/>");
    ExpectSlots(access.Convert(), DefaultsFrom({}, 1440), "left 1500");
  }
}

TEST(ParagraphConversion, AutospacingUnlessTheSettingsTurnItOff) {
  CFImportTestAccess access;
  access.ReadParagraphChild("<w:spacing w:before=\"240\" w:beforeAutospacing=\"1\"/>");
  EXPECT_EQ(access.Convert().SpaceBefore(), 0);
  access.SetState(CFImport::kStateNoHtmlAutoSpacing);
  EXPECT_EQ(access.Convert().SpaceBefore(), 240);
}

TEST(ParagraphConversion, TabStopsByStoryAndState) {
  const char* const kTwoStops =
      "<w:tabs><w:tab w:val=\"left\" w:pos=\"9400\"/><w:tab w:val=\"left\" w:pos=\"9500\"/></w:tabs>";
  {
    // In a header only the first stop past the right edge comes back
    // inside it.
    CFImportTestAccess access;
    access.SetStory(STORY_HEADER_FOOTER);
    access.ReadParagraphChild(kTwoStops);
    ExpectSlots(access.Convert(), DefaultsFrom({{kTabLeft, 9359}, {kTabLeft, 9500}}, 10080), "header");
  }
  {
    CFImportTestAccess access;
    access.ReadParagraphChild(kTwoStops);
    ExpectSlots(access.Convert(), DefaultsFrom({{kTabLeft, 9400}, {kTabLeft, 9500}}, 10080), "main story");
  }
  {
    // A numbered paragraph drops the stops before its left indent.
    CFImportTestAccess access;
    access.SetState(CFImport::kStateNumbered);
    access.ReadParagraphChild("<w:ind w:left=\"720\" w:hanging=\"360\"/>");
    access.ReadParagraphChild("<w:tabs><w:tab w:val=\"left\" w:pos=\"500\"/><w:tab w:val=\"left\" w:pos=\"719\"/>"
                              "<w:tab w:val=\"center\" w:pos=\"720\"/></w:tabs>");
    ExpectSlots(access.Convert(), DefaultsFrom({{kTabCentre, 720}}, 1440), "numbered");
  }
  {
    // While styles are read: no right-margin stop, no hanging-indent stop,
    // no default stops.
    CFImportTestAccess access;
    access.SetState(CFImport::kStateStylesRead);
    access.ReadParagraphChild("<w:ind w:left=\"360\"/>");
    access.ReadParagraphChild("<w:tabs><w:tab w:val=\"right\" w:pos=\"9358\"/></w:tabs>");
    ExpectSlots(access.Convert(), {{kTabRight, 9358}}, "styles");
  }
  {
    // Several columns: no right edge to snap to.
    CFImportTestAccess access;
    access.Section().column_count = 2;
    access.SetStory(STORY_MAIN);
    access.ReadParagraphChild("<w:tabs><w:tab w:val=\"right\" w:pos=\"4318\"/></w:tabs>");
    ExpectSlots(access.Convert(), DefaultsFrom({{kTabRight, 4318}}, 5040), "two columns");
  }
}

TEST(ParagraphConversion, AlignmentByTheFrame) {
  struct Case {
    const char* frame;
    std::uint16_t alignment;
  };
  const Case cases[] = {
      {"<w:framePr w:xAlign=\"right\"/>", kParaAlignRight},
      {"<w:framePr w:xAlign=\"outside\"/>", kParaAlignRight},
      {"<w:framePr w:xAlign=\"inside\"/>", kParaAlignLeft},
      {"<w:framePr w:xAlign=\"center\"/>", kParaAlignCentre},
      {"<w:framePr w:xAlign=\"left\"/>", kParaAlignJustify},  // the paragraph's own
      {"<w:framePr w:x=\"100\"/>", kParaAlignJustify},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.ReadParagraphChild("<w:jc w:val=\"both\"/>");
    access.ReadParagraphChild(c.frame);
    EXPECT_EQ(access.Convert().Flags() & kParaAlignMask, kParaAlignJustify) << c.frame << " without the state";
    access.SetState(CFImport::kStateFrameAligned);
    EXPECT_EQ(access.Convert().Flags() & kParaAlignMask, c.alignment) << c.frame;
  }
}

TEST(ParagraphStart, FromTheDefaultParagraphStyle) {
  STYLE_RECORD style;
  style.para.justification = JUSTIFY_CENTER;
  style.run.size = 30;
  {
    CFImportTestAccess access;
    access.Styles().push_back(style);
    access.SetDefaultParagraphStyle(1);
    access.BeginParagraph();
    EXPECT_EQ(access.Para().style, 1);
    EXPECT_EQ(access.Para().justification, JUSTIFY_CENTER);
    EXPECT_EQ(access.Run().style, 1);
    EXPECT_EQ(access.Run().size, 30);
  }
  {
    // A character style cannot start a paragraph: the document defaults do.
    CFImportTestAccess access;
    style.type = STYLE_TYPE_CHARACTER;
    access.Styles().push_back(style);
    access.SetDefaultParagraphStyle(1);
    access.BeginParagraph();
    EXPECT_EQ(access.Para().style, 0);
    EXPECT_EQ(access.Para().justification, JUSTIFY_LEFT);
    EXPECT_EQ(access.Run().size, kDefaultRunSize);
  }
}

TEST(CharacterFlush, AForcedFlushInAnEmptyStoryMakesOneRun) {
  CFImportTestAccess access;
  access.Flush(false);
  EXPECT_TRUE(access.Runs().empty());
  access.Flush(true);
  EXPECT_EQ(access.Runs().size(), 1u);
  access.Flush(true);  // nothing new, no mark: nothing more
  EXPECT_EQ(access.Runs().size(), 1u);
}

TEST(CharacterFlush, StyleNumberOfTheRun) {
  // 1 a paragraph style, 2 the built-in DefaultParagraphFont, 3 a
  // character style.
  STYLE_RECORD paragraph;
  paragraph.host_number = 7;
  STYLE_RECORD default_font;
  default_font.type = STYLE_TYPE_CHARACTER;
  default_font.builtin = 65;
  default_font.host_number = 9;
  STYLE_RECORD character;
  character.type = STYLE_TYPE_CHARACTER;
  character.host_number = 11;
  const std::pair<int, int> cases[] = {{0, 7}, {2, 7}, {3, 11}};
  for (const auto& [run_style, host_number] : cases) {
    CFImportTestAccess access;
    access.Styles() = {paragraph, default_font, character};
    access.Para().style = 1;
    access.Run().style = run_style;
    access.Flush(true);
    ASSERT_EQ(access.Runs().size(), 1u);
    EXPECT_EQ(access.Runs()[0].format.char_style, host_number) << run_style;
  }
}

}  // namespace
