// The handlers of the content pass over a story: the document root, the
// page background, the body, block content, paragraphs and runs with every
// character code they append, the content wrappers (w:sdt, w:customXml,
// w:smartTag) and the revision and range markup.
//
// Tracked changes are taken as accepted: the content of w:ins and w:moveTo
// is read as if the element were absent, while w:del and w:moveFrom are
// skipped with their content. Element sequence numbers count every element
// in both passes, so the structure pass and this one stay matched.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "foundation/entry/error.h"
#include "foundation/util/color_values.h"
#include "foundation/util/number_parsers.h"
#include "foundation/util/string_helpers.h"
#include "foundation/vocabulary/value_tables.h"
#include "import/reader/import_filter.h"
#include "platform/codepage.h"

namespace {

// w:br w:type, in code-unit order.
enum BreakType : int { BREAK_COLUMN = 0, BREAK_PAGE = 1, BREAK_TEXT_WRAPPING = 2 };
// FindValueName returns an index into this table that HandleBreak uses directly as a BreakType, so
// the names and the enumerators must stay in the same order.
constexpr const char16_t* kBreakTypes[] = {u"column", u"page", u"textWrapping"};

// Character codes of the run content.
constexpr char16_t kTabCode = 9;
constexpr char16_t kPageBreakCode = 12;
constexpr char16_t kColumnBreakCode = 14;
constexpr char16_t kSoftHyphenCode = 31;
constexpr char16_t kNoBreakHyphenCode = 45;
// AppendRunText drops this code along with the story and paragraph end codes, so a w:t that
// contains it cannot put one into the store.
constexpr char16_t kObjectCode = 1;

// Exactly two hexadecimal digits; -1 otherwise.
int ParseThemeByte(std::u16string_view text) {
  // The value is unset until ParseHex succeeds, and the && keeps it from being read before that.
  // "BF" gives 191, while "F" and "0BF" fail on their length and give -1.
  std::uint32_t value;
  return text.size() == 2 && ParseHex(text, &value, 2) ? static_cast<int>(value) : -1;
}

// A symbol-font character of the private-use range, or a character below
// 256 of a symbol font, is shown by the character its low byte stands for
// in Windows-1252.
char16_t SymbolCharacter(char16_t character, std::uint8_t font_charset) {
  // With character 0xF080 the low byte is 0x80, which Windows-1252 maps to the euro sign, U+20AC.
  // A plain 0x80 takes the same path only when the font's character set is kSymbolCharset.
  const bool private_use = character >= 0xF020 && character <= 0xF0FF;
  if (!private_use && !(character < 256 && font_charset == kSymbolCharset)) return character;
  const char byte = static_cast<char>(character & 0xFF);
  // Only a character below 32 of a symbol font gets here, since the private-use range starts at
  // low byte 0x20. Control codes are returned as they are.
  if (static_cast<unsigned char>(byte) < 0x20) return character;
  char16_t converted = 0;
  if (platform::MultiByteToWideChar(platform::CP_WINDOWS_1252, 0, &byte, 1, &converted, 1) != 1) return character;
  return converted;
}

}  // namespace

// ---- Document and body -------------------------------------------------------------

void CFImport::HandleDocumentRoot() {
  // The name is checked before the flag, so a root other than w:document raises the error even
  // when a root has already been seen. A repeated w:document pushes no child handler.
  if (CurrentKey() != WordKey(EL_document)) ThrowFilterError(FILTER_BAD_DOCUMENT);
  if ((ParseFlags() & kParseRootSeen) != 0) return;
  SetParseFlags(kParseRootSeen);
  while (NextAttribute()) {
  }  // records the namespace declarations
  PushChildHandler(&CFImport::HandleDocumentChild);
}

void CFImport::HandleDocumentChild() {
  switch (CurrentKey()) {
    case WordKey(EL_background):
      // The structure pass leaves without pushing handlers, so background_ is filled and resolved
      // in the content pass alone.
      if (PartState() != kContentPass) return;
      while (NextAttribute()) {
        const std::u16string_view value = Attributes().value();
        switch (Attributes().id()) {
          case AT_color:
            ParseColor(value, &background_.color);
            break;
          case AT_themeColor: {
            // FindValueName gives a negative row for a name that is not in the table; it is turned
            // into THEME_NONE, so the colour then rests on w:color.
            const int row = FindValueName(value, kThemeColorNames);
            background_.color_theme.index = row < 0 ? THEME_NONE : row;
            break;
          }
          case AT_themeShade:
            background_.color_theme.shade = ParseThemeByte(value);
            break;
          case AT_themeTint:
            background_.color_theme.tint = ParseThemeByte(value);
            break;
          default:
            break;
        }
      }
      // The colour is resolved in the end handler because a child element can still change the
      // pattern after the attributes have been read.
      PushHandlers(&CFImport::HandleBackgroundChild, &CFImport::EndBackground);
      return;
    case WordKey(EL_body):
      if ((ParseFlags() & kParseBodySeen) != 0) return;  // a second body is skipped
      SetParseFlags(kParseBodySeen);
      if (PartState() == kStructurePass) {
        PushHandlers(&CFImport::HandleBodyStructure, &CFImport::EndBodyStructure);
      } else {
        PushHandlers(&CFImport::HandleBodyContent, &CFImport::EndBody);
      }
      return;
    default:
      return;
  }
}

// A background with content of its own (a fill or a picture) has no plain
// colour.
void CFImport::HandleBackgroundChild() { background_.pattern = SHADING_UNKNOWN; }

void CFImport::EndBackground() {
  // An automatic colour ("auto", none given, or a theme colour the theme
  // does not define) is no background; resolving it would give the window
  // text colour, a black page.
  if (background_.color == kAutoColor && ResolveThemeColor(background_.color_theme) == kAutoColor) {
    doc_info_.Header().SetBackground(kNoPageBackground);
    return;
  }
  COLORREF color = ResolveShadingColor(background_, kNoPageBackground);
  // A COLORREF holds red, green and blue in its low 24 bits. A result with a bit set in the top
  // byte is not a plain colour and counts as no background; 0x00FF0000, pure blue, passes.
  if ((color & 0xFF000000u) != 0) color = kNoPageBackground;
  doc_info_.Header().SetBackground(color);
}

void CFImport::HandleBodyContent() {
  switch (CurrentKey()) {
    case WordKey(EL_sectPr):  // read by the structure pass
      return;
    case WordKey(EL_altChunk):
      // The element is marked as recognised but no handler is pushed, so nothing of the
      // alternative-format chunk reaches the store.
      SetParseFlags(kParseRecognised);
      return;
    default:
      HandleBlockContent();
      return;
  }
}

void CFImport::EndBody() {
  CloseAllBookmarks();
  // Fields are numbered from 1 here and slot 0 is left alone. The second bound keeps the loop
  // inside fields_ when field_count_ is larger than the table: with a count of 5 and a size of 4,
  // slots 1 to 3 are cleared.
  for (int i = 1; i <= field_count_ && i < static_cast<int>(fields_.size()); ++i) fields_[i].instruction.clear();
  field_count_ = 0;
  // The flag is set when the last paragraph was written with the story end itself. Otherwise the
  // story end is appended here as a paragraph of its own, with list data and borders cleared and
  // the pending character format flushed before the character goes in.
  if ((StateFlags() & kStateParagraphEndWritten) == 0) {
    ResetParagraphExtension();
    HOST_PARA_FORMAT<std::uint8_t> format = para_format_.Format();
    format.SetBorderFlags(0);
    format.SetBorderWidth(0);
    format.SetBorderSpacing(0);
    FlushCharacterFormat(true);
    store_->AppendChar(kStoryEnd);
    CloseParagraphRun();
    SetStateFlags(kStateParagraphEndWritten);
    ClearStateFlags(kStateParagraphEndFlags);
  }
  // The last section has no paragraph that ends it, so the end of the main story closes it.
  if (story_kind_ == STORY_MAIN && !sections_.empty()) NextSection(true);
}

// ---- Block content -----------------------------------------------------------------

void CFImport::HandleBlockContent() {
  switch (CurrentKey()) {
    case WordKey(EL_p):
      BeginParagraphElement();
      break;
    case WordKey(EL_tbl):
      BeginTable();
      break;
    case WordKey(EL_sdt):
      PushChildHandler(&CFImport::HandleBlockSdtChild);
      break;
    case WordKey(EL_customXml):
      PushChildHandler(&CFImport::HandleBlockCustomXmlChild);
      break;
    default:
      HandleRevisionMarkup();
      return;
  }
  SetParseFlags(kParseRecognised);
}

// Only w:sdtContent is entered. Its children go to the ordinary block handler, so paragraphs and
// tables in a content control are read as if the control were absent, to any depth of nesting.
void CFImport::HandleBlockSdtChild() {
  if (CurrentKey() == WordKey(EL_sdtContent)) PushChildHandler(&CFImport::HandleBlockContent);
}

// Unlike w:sdt, w:customXml holds its content directly, so the current element is passed on at
// once instead of pushing another handler.
void CFImport::HandleBlockCustomXmlChild() {
  if (CurrentKey() != WordKey(EL_customXmlPr)) HandleBlockContent();
}

// ---- Paragraphs ----------------------------------------------------------------------

void CFImport::BeginParagraphElement() {
  // The number is taken while w:p is the current element; its children advance the count.
  paragraph_sequence_ = ElementSequence();
  BeginParagraphFormat();
  PushHandlers(&CFImport::HandleParagraphChild, &CFImport::EndParagraphElement);
}

// Properties must be committed before any content is read. With a w:pPr, its end handler does
// this; when content comes first, the commit happens here; for an empty w:p, EndParagraphElement
// does it.
void CFImport::HandleParagraphChild() {
  if (CurrentKey() == WordKey(EL_pPr)) {
    SetStateFlags(kStateParagraphStarted);
    PushHandlers(&CFImport::HandleParagraphPropertiesChild, &CFImport::CommitParagraphProperties);
    return;
  }
  if ((StateFlags() & kStateParagraphStarted) == 0) {
    SetStateFlags(kStateParagraphStarted);
    CommitParagraphProperties();
  }
  HandleParagraphContent();
}

void CFImport::HandleNumberingProperties() {
  switch (CurrentKey()) {
    case WordKey(EL_ilvl):
      if (ReadValInt()) {
        para_.numbering_level = CurrentValue();
        para_stated_.fields |= kStatedNumberingLevel;
      }
      return;
    case WordKey(EL_numId):
      if (ReadValInt()) {
        para_.numbering_id = CurrentValue();
        para_stated_.fields |= kStatedNumberingId;
      }
      return;
    default:
      return;
  }
}

// A w:pBdr replaces all six sides: sides it does not list become none.
void CFImport::EndParagraphBorders() {
  para_.borders = working_borders_;
  para_stated_.fields |= kStatedBorders;
}

void CFImport::EndParagraphMarkProperties() {
  CopyRunProps(&run_mark_, run_);
  CopyRunProps(&run_, run_paragraph_);
  SetStateFlags(kStateMarkFormat);
  para_stated_.mark = run_stated_;
}

// Fields, hyperlinks and sub-documents are taken here and the rest goes on to the run-level
// handler. The paragraph-level wrappers lead back to this method, so a hyperlink inside a w:sdt or
// w:smartTag is still found.
void CFImport::HandleParagraphContent() {
  switch (CurrentKey()) {
    case WordKey(EL_fldSimple):
      HandleSimpleField();
      break;
    case WordKey(EL_hyperlink):
      HandleHyperlink();
      break;
    case WordKey(EL_subDoc):
      break;
    default:
      HandleRunLevelContent();
      return;
  }
  SetParseFlags(kParseRecognised);
}

void CFImport::HandleRunLevelContent() {
  switch (CurrentKey()) {
    case WordKey(EL_r):
      BeginRun();
      break;
    case WordKey(EL_customXml):
      PushChildHandler(&CFImport::HandleParagraphCustomXmlChild);
      break;
    case WordKey(EL_sdt):
      PushChildHandler(&CFImport::HandleParagraphSdtChild);
      break;
    case WordKey(EL_smartTag):
      PushChildHandler(&CFImport::HandleSmartTagChild);
      break;
    default:
      HandleRevisionMarkup();
      return;
  }
  SetParseFlags(kParseRecognised);
}

void CFImport::HandleParagraphSdtChild() {
  if (CurrentKey() == WordKey(EL_sdtContent)) PushChildHandler(&CFImport::HandleParagraphContent);
}

void CFImport::HandleParagraphCustomXmlChild() {
  if (CurrentKey() != WordKey(EL_customXmlPr)) HandleParagraphContent();
}

void CFImport::HandleSmartTagChild() {
  if (CurrentKey() != WordKey(EL_smartTagPr)) HandleParagraphContent();
}

// With a paragraph end at position 10, a text length of 10 means nothing was added since, and 11
// means one character was.
bool CFImport::HasTextSinceParagraphEnd() const { return store_->TextLength() > store_->ParagraphEnd(); }

void CFImport::EndParagraphElement() {
  if ((StateFlags() & kStateParagraphStarted) == 0) CommitParagraphProperties();

  // A hidden paragraph mark without text since the previous paragraph end
  // is dropped with the paragraph's properties; in a table the last
  // paragraph of a cell keeps its mark.
  if ((StateFlags() & kStateSectionBreak) == 0) {
    const RUN_PROPS& mark = (StateFlags() & kStateMarkFormat) != 0 ? run_mark_ : run_;
    const FIELD_RECORD* field = InnermostField();
    const bool field_hides =
        field != nullptr && (field->state == FIELD_INSTRUCTION || (field->flags & kFieldResultDropped) != 0);
    if (((mark.flags & kRunHidden) != 0 || field_hides) && !HasTextSinceParagraphEnd() &&
        !(store_->TableNesting().Depth() > 0 && IsLastParagraphOfCell())) {
      ClearStateFlags(kStateMarkFormat);
      return;
    }
  }

  CopyRunProps(&run_, (StateFlags() & kStateMarkFormat) != 0 ? run_mark_ : run_paragraph_);
  SelectFontForChar(kParagraphMarkCode);

  if ((StateFlags() & kStateSectionBreak) != 0) {
    if (store_->TextLength() != 0) {
      const std::uint32_t previous_end =
          section_index_ > 0 ? static_cast<std::uint32_t>(sections_[section_index_ - 1].last_position) : 0;
      if (HasTextSinceParagraphEnd() || store_->TextLength() == previous_end) WriteParagraphEnd(false);
    } else {
      // Never the story's end, even as its last paragraph: the section after
      // this one still needs the end of the story.
      WriteParagraphEnd(false);
    }
    ClearStateFlags(kStateParagraphEndFlags);
    ResetParagraphExtension();
    NextSection(false);
  } else {
    const bool own_story = story_kind_ == STORY_HEADER_FOOTER || story_kind_ == STORY_TEXT_BOX_IN_MAIN ||
                           story_kind_ == STORY_TEXT_BOX_IN_HEADER_FOOTER;
    const bool final = IsLastParagraph() && store_->TableNesting().Depth() == 0 &&
                       (own_story || (story_kind_ == STORY_MAIN && !HasTextSinceParagraphEnd()));
    WriteParagraphEnd(final);
  }
  ClearStateFlags(kStateMarkFormat);
}

// The two branches flush in opposite order. A paragraph end is appended first, so the flush covers
// it with the text before it; the story end is appended after its flush. EndBody repeats the
// sequence of the final branch.
void CFImport::WriteParagraphEnd(bool final) {
  if (final) {
    FlushCharacterFormat(true);
    store_->AppendChar(kStoryEnd);
    CloseParagraphRun();
    SetStateFlags(kStateParagraphEndWritten);
  } else {
    store_->AppendChar(kParagraphEnd);
    FlushCharacterFormat(false);
    CloseParagraphRun();
  }
  ClearStateFlags(kStateParagraphEndFlags);
  ResetParagraphExtension();
}

void CFImport::CloseParagraphRun() {
  PARAGRAPH_RUN run;
  run.para_style = ParagraphHostStyleNumber();
  store_->EndParagraph(run, para_format_);
}

// Zeroes the paragraph format from the list part to the end of the record and leaves the bytes
// before kListOffset alone. The list kind is set afterwards because the memset would overwrite it.
void CFImport::ResetParagraphExtension() {
  std::memset(para_format_.RecordBytes() + PARAGRAPH_FORMAT::kListOffset, 0,
              PARAGRAPH_FORMAT::kSize - PARAGRAPH_FORMAT::kListOffset);
  para_format_.List().SetKind(kListNone);
}

// Style numbers count from 1, so style 3 reads styles_[2]. Zero, negative and too large numbers
// give 0, as does a style whose host number is 0; the default paragraph style is then tried, and 0
// is the result if that fails too.
std::uint16_t CFImport::ParagraphHostStyleNumber() const {
  const auto host_number = [this](int style) -> std::uint16_t {
    return style > 0 && static_cast<std::size_t>(style) <= styles_.size() ? styles_[style - 1].host_number : 0;
  };
  if (const std::uint16_t own = host_number(para_.style)) return own;
  return host_number(default_paragraph_style_);
}

// ---- Runs ----------------------------------------------------------------------------

void CFImport::BeginRun() {
  // Each run starts again from the paragraph's run properties, so formatting from the run before
  // does not carry over.
  CopyRunProps(&run_, run_paragraph_);
  PushChildHandler(&CFImport::HandleRunContent);
}

void CFImport::HandleRunContent() {
  switch (CurrentKey()) {
    case WordKey(EL_rPr):
      run_stated_ = RUN_PROPS_STATED{};
      PushHandlers(&CFImport::HandleRunPropertiesChild, &CFImport::EndRunProperties);
      return;
    case WordKey(EL_t):
      if (IsTextWanted()) BeginText(&CFImport::AppendRunText);
      return;
    case WordKey(EL_instrText):
      BeginText(InstructionTextHandler());
      return;
    case WordKey(EL_fldChar):
      HandleFieldChar();
      return;
    case WordKey(EL_tab):
      AppendRunCode(kTabCode);
      return;
    case WordKey(EL_br):
      HandleBreak();
      return;
    case WordKey(EL_cr):
      AppendRunCode(kLineBreak);
      return;
    case WordKey(EL_softHyphen):
      AppendRunCode(kSoftHyphenCode);
      return;
    case WordKey(EL_noBreakHyphen):
      AppendRunCode(kNoBreakHyphenCode);
      return;
    case WordKey(EL_sym):
      HandleSymbol();
      return;
    case WordKey(EL_drawing):
      if (IsTextWanted()) BeginDrawing();
      return;
    case WordKey(EL_pict):
      if (IsTextWanted()) BeginPicture();
      return;
    case WordKey(EL_object):
      if (IsTextWanted()) BeginEmbeddedObject();
      return;
    default:
      return;
  }
}

// The font is chosen here because all children of w:rPr have been read by now and the run's
// properties are complete.
void CFImport::EndRunProperties() { SelectFontForChar(kParagraphMarkCode); }

// A w:br without w:type is a line break. An unknown type gives a negative index and appends
// nothing. A column break adds its code only if the feature mask allows it, but the text width is
// updated either way.
void CFImport::HandleBreak() {
  int type = BREAK_TEXT_WRAPPING;
  if (FindAttribute(AT_type)) type = FindValueName(Attributes().value(), kBreakTypes);
  switch (type) {
    case BREAK_TEXT_WRAPPING:
      AppendRunCode(kLineBreak);
      return;
    case BREAK_PAGE:
      AppendRunCode(kPageBreakCode);
      UpdateTextWidth();
      return;
    case BREAK_COLUMN:
      if ((feature_mask_ & kFeatureColumnBreaks) != 0) AppendRunCode(kColumnBreakCode);
      UpdateTextWidth();
      return;
    default:
      return;  // a break type that is not known
  }
}

// Codes take the same path as text, so hidden runs, field instructions and dropped results
// suppress tabs and breaks as well. A story end, paragraph end or object code would be dropped
// there and has to be appended to the store directly.
void CFImport::AppendRunCode(char16_t code) { AppendRunText(std::u16string_view(&code, 1)); }

// This is more than a query: it can flush the character format and clear a flag of the innermost
// field. The hidden test comes first, so a hidden run leaves a pending page number pending for the
// next visible one.
bool CFImport::IsTextWanted() {
  if ((run_.flags & kRunHidden) != 0) return false;
  FIELD_RECORD* field = InnermostField();
  if (field == nullptr) return true;
  if ((field->flags & kFieldPageNumberPending) != 0) {
    // The page number's run is closed before its result: it stays a run of its own.
    field->flags &= ~kFieldPageNumberPending;
    FlushCharacterFormat(false);
  }
  if (field->state == FIELD_INSTRUCTION) return false;
  return (field->flags & kFieldResultDropped) == 0;
}

namespace {

// The first position from `at` on whose code unit lies outside 32 to 159,
// or the text's size: eight units at a time while they last.
std::size_t SkipPlainUnits(std::u16string_view text, std::size_t at) {
  // Subtracting 32 maps 32 to 0 and 159 to 0x7F, while 160 gives 0x80 and 31 wraps to 0xFFFF. A
  // single mask with 0xFF80 therefore tests both ends of the range.
  const __m128i bias = _mm_set1_epi16(32);
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  // A block is loaded only while eight whole units remain, so nothing is read past the end of the
  // text; the shorter rest is checked one unit at a time.
  while (at + 8 <= text.size()) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    // unit - 32 (wrapping) has no bit above 0x7F exactly for 32 to 159.
    const __m128i outside = _mm_and_si128(_mm_sub_epi16(units, bias), high);
    const auto plain = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(outside, zero)));
    // The byte mask has two bits per unit, hence the halving. If unit 3 is the first outside the
    // range, bits 6 and 7 are clear in the mask, the count of trailing zeros is 6, and the result
    // is at + 3.
    if (plain != 0xFFFFu) return at + static_cast<std::size_t>(__builtin_ctz(~plain & 0xFFFFu)) / 2;
    at += 8;
  }
  while (at < text.size() && static_cast<unsigned>(text[at] - 32) < 128u) ++at;
  return at;
}

}  // namespace

// Capitals are made only as the text is stored, so the caller's positions stay valid for the
// source text. AppendRunText applies the same CharToUpper before it chooses a font, and the two
// must agree.
void CFImport::AppendStretch(std::u16string_view text, bool caps) {
  if (caps) {
    for (const char16_t c : text) store_->AppendChar(CharToUpper(c));
  } else if (!text.empty()) {
    store_->AppendText(text);
  }
}

void CFImport::AppendRunText(std::u16string_view text) {
  if (!IsTextWanted()) return;
  const bool caps = (run_.flags & kRunAllCaps) != 0;
  // The text goes to the store in stretches: a stretch ends at a character
  // that the text drops and where the font choice takes another font or
  // character set. Characters that keep the previous selection cost no
  // choice of their own; when every code unit below 160 takes the previous
  // character's font, the characters from 32 to 159 (most of them) cost two
  // comparisons.
  const RUN_FONT_SLOTS slots = ResolveRunFonts();
  // A negative low_font means that the characters below 160 have no single font in common, so each
  // has to be checked. The shortcut holds only while that common font is also the selected one.
  bool low_kept = slots.low_font >= 0 && slots.low_font == selection_.font_index;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (low_kept) {
      i = SkipPlainUnits(text, i);
      // Leaving the loop here does not move the start of the stretch, so the final AppendStretch
      // still writes the skipped characters.
      if (i == text.size()) break;
    }
    const char16_t unit = text[i];
    // The fast skip above does not look for these three codes, so they must lie outside 32 to 159.
    // In the text a, b, object code, c, the stretch "ab" is written, the next one starts at
    // position 3, and the code itself is left out.
    if (unit == kStoryEnd || unit == kObjectCode || unit == kParagraphEnd) {
      AppendStretch(text.substr(from, i - from), caps);
      from = i + 1;
      continue;
    }
    const char16_t c = caps ? CharToUpper(unit) : unit;
    if (KeepsSelection(slots, c)) continue;
    const CHARACTER_SELECTION next = ChooseFontForChar(slots, c);
    // The finished stretch is stored and flushed while selection_ still describes it; only then is
    // the new selection assigned. In the other order the earlier characters would get the new
    // font.
    if (ChangesSelection(next)) {
      AppendStretch(text.substr(from, i - from), caps);
      from = i;
      FlushCharacterFormat(false);
    }
    selection_ = next;
    low_kept = slots.low_font >= 0 && slots.low_font == selection_.font_index;
  }
  AppendStretch(text.substr(from), caps);
  // The selection is the last character's.
  const auto last = std::find_if(text.rbegin(), text.rend(), [](char16_t c) {
    return c != kStoryEnd && c != kObjectCode && c != kParagraphEnd;
  });
  // Characters passed over by the fast skip did not update the selection, so it is set once more
  // for the last character kept. If the whole text was dropped, the selection stays as it was.
  if (last != text.rend()) KeepSelectionFor(slots, caps ? CharToUpper(*last) : *last);
  FlushCharacterFormat(false);
}

// ---- Symbols ---------------------------------------------------------------------------

void CFImport::HandleSymbol() {
  std::uint32_t character = 0;
  std::u16string font;
  while (NextAttribute()) {
    const std::u16string_view value = Attributes().value();
    if (Attributes().id() == AT_char) {
      // Exactly four hexadecimal digits are accepted: "F0B7" is read, while "B7" becomes 0.
      // Without both a character and a font name, nothing is inserted.
      if (value.size() != 4 || !ParseHex(value, &character, 4)) character = 0;
    } else if (Attributes().id() == AT_font) {
      font.assign(value);
    }
  }
  if (character == 0 || font.empty()) return;
  const int index = FindFontForFace(font.data(), font.size());
  InsertSymbol(static_cast<char16_t>(character), index, 0);
}

// Inserts one character with its own font and size and then puts the run's properties back. A
// font_index of 0 or less keeps the run's fonts and counts from 1 otherwise; a size of 0 keeps the
// run's sizes. The saved copy is in the member working_run_, so nothing called before the restore
// may overwrite it.
void CFImport::InsertSymbol(char16_t character, int font_index, int size) {
  CopyRunProps(&working_run_, run_);
  if (font_index > 0) {
    // Every slot gets the font, so whichever slot the character falls into gives the same face,
    // and the theme fonts are cleared with them.
    for (int slot = 0; slot < kFontSlotCount; ++slot) {
      run_.fonts[slot] = font_index - 1;
      run_.theme_fonts[slot] = THEME_FONT_NONE;
    }
  }
  // The character set is read after the slots are filled, since it must be that of the symbol's
  // font and not of the surrounding text.
  const std::uint8_t charset = FontAt(run_.fonts[FONT_SLOT_ASCII]).entry.Format().CharSet();
  const char16_t shown = SymbolCharacter(character, charset);
  if (size != 0) {
    run_.size = size;
    run_.complex_size = size;
  }
  FlushCharacterFormat(false);
  AppendRunText(std::u16string_view(&shown, 1));
  // This flush must come before run_ is restored, so that the symbol is still formatted with its
  // own font and size.
  FlushCharacterFormat(false);
  CopyRunProps(&run_, working_run_);
}

// ---- Revision and range markup ---------------------------------------------------------

void CFImport::HandleRevisionMarkup() {
  switch (CurrentKey()) {
    case WordKey(EL_ins):
    case WordKey(EL_moveTo):
      PassChildrenThrough();  // accepted: the content is read in place
      break;
    case WordKey(EL_del):
    case WordKey(EL_moveFrom):
    case WordKey(EL_permStart):
    case WordKey(EL_permEnd):
    case WordKey(EL_proofErr):
      break;  // skipped with the content
    default:
      HandleRangeMarkup();
      return;
  }
  SetParseFlags(kParseRecognised);
}

void CFImport::HandleRangeMarkup() {
  switch (CurrentKey()) {
    case WordKey(EL_bookmarkStart):
      HandleBookmarkStart();
      break;
    case WordKey(EL_bookmarkEnd):
      HandleBookmarkEnd();
      break;
    // Of the range markup only bookmarks have an effect. These marks write nothing and are listed
    // so that they count as recognised.
    case WordKey(EL_commentRangeStart):
    case WordKey(EL_commentRangeEnd):
    case WordKey(EL_customXmlDelRangeStart):
    case WordKey(EL_customXmlDelRangeEnd):
    case WordKey(EL_customXmlInsRangeStart):
    case WordKey(EL_customXmlInsRangeEnd):
    case WordKey(EL_customXmlMoveFromRangeStart):
    case WordKey(EL_customXmlMoveFromRangeEnd):
    case WordKey(EL_customXmlMoveToRangeStart):
    case WordKey(EL_customXmlMoveToRangeEnd):
    case WordKey(EL_moveFromRangeStart):
    case WordKey(EL_moveFromRangeEnd):
    case WordKey(EL_moveToRangeStart):
    case WordKey(EL_moveToRangeEnd):
      break;
    default:
      return;  // not recognised
  }
  SetParseFlags(kParseRecognised);
}

// ---- Rows and cells of the content pass ----------------------------------------------

void CFImport::HandleRowContent() {
  switch (CurrentKey()) {
    case WordKey(EL_tc):
      BeginCell();
      break;
    case WordKey(EL_customXml):
      PushChildHandler(&CFImport::HandleRowCustomXmlChild);
      break;
    case WordKey(EL_sdt):
      PushChildHandler(&CFImport::HandleRowSdtChild);
      break;
    default:
      HandleRevisionMarkup();
      return;
  }
  SetParseFlags(kParseRecognised);
}

void CFImport::HandleRowSdtChild() {
  if (CurrentKey() == WordKey(EL_sdtContent)) PushChildHandler(&CFImport::HandleRowContent);
}

void CFImport::HandleRowCustomXmlChild() {
  if (CurrentKey() != WordKey(EL_customXmlPr)) HandleRowContent();
}

void CFImport::HandleTableSdtChild() {
  if (CurrentKey() == WordKey(EL_sdtContent)) PushChildHandler(&CFImport::HandleTableContent);
}

void CFImport::HandleTableCustomXmlChild() {
  if (CurrentKey() != WordKey(EL_customXmlPr)) HandleTableContent();
}

// Cell properties are read here and the rest is ordinary block content, so a nested table goes
// through BeginTable like one in the body. A w:altChunk is recognised and its content is not read,
// as in the body.
void CFImport::HandleCellContent() {
  switch (CurrentKey()) {
    case WordKey(EL_tcPr):
      PushChildHandler(&CFImport::HandleCellPropertiesChild);
      break;
    case WordKey(EL_altChunk):
      break;
    default:
      HandleBlockContent();
      return;
  }
  SetParseFlags(kParseRecognised);
}
