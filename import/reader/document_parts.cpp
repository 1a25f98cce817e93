// The small parts of the package that set document-wide values: the theme
// (its colour scheme fills the theme colour table, its font scheme the eight
// theme fonts), the core properties (the title), the extended properties
// (the producer and the hyperlink base) and the settings (default tab stop,
// compatibility and page-border switches, the colour-scheme mapping).
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "foundation/entry/error.h"
#include "foundation/util/number_parsers.h"
#include "import/reader/import_filter.h"

namespace {

// Text collected from a part's character data (the title, the producer,
// the hyperlink base) is kept up to what a host string record holds.
constexpr std::size_t kMaxCollectedText = 32766;

// The order of the eight theme fonts: major from 0, minor from 4; within
// each, Ascii, Bidi, EastAsia, HAnsi.
constexpr int kMajorFonts = 0;
constexpr int kMinorFonts = 4;
constexpr int kAsciiFont = 0;
constexpr int kBidiFont = 1;
constexpr int kEastAsiaFont = 2;
constexpr int kHAnsiFont = 3;

constexpr std::u16string_view kEmptyThemeFace = u"Times New Roman";

// Bits of the compatibility word.
constexpr std::uint32_t kCompatibilityHangingTab = 0x1;  // a hanging indent gets a tab stop
constexpr std::uint32_t kCompatibilityOwnProducer = 0x4;

// The producer name by which a document written by this filter is known,
// with the blank before its version.
constexpr std::u16string_view kOwnProducer = u"QM_VEL ";
// The producer version whose documents keep the table model's default.
constexpr int kPlainMarginVersion[4] = {14, 0, 100, 500};

// DrawingML colour values: thousandths of a percent, 60000ths of a degree.
constexpr std::int64_t kFullPercent = 100000;
constexpr std::int64_t kFullTurn = 21600000;

constexpr ELEMENT_KEY DrawingKey(ELEMENT_ID element) { return ElementKey(NS_a, element); }

// The theme colour slot that a child of a:clrScheme sets, -1 for another.
int ColorSchemeSlot(ELEMENT_KEY key) {
  switch (key) {
    case DrawingKey(EL_accent1):
    case DrawingKey(EL_accent2):
    case DrawingKey(EL_accent3):
    case DrawingKey(EL_accent4):
    case DrawingKey(EL_accent5):
    case DrawingKey(EL_accent6):
      return THEME_ACCENT1 + static_cast<int>(key - DrawingKey(EL_accent1));
    case DrawingKey(EL_dk1):
      return THEME_DARK1;
    case DrawingKey(EL_dk2):
      return THEME_DARK2;
    case DrawingKey(EL_folHlink):
      return THEME_FOLLOWED_HYPERLINK;
    case DrawingKey(EL_hlink):
      return THEME_HYPERLINK;
    case DrawingKey(EL_lt1):
      return THEME_LIGHT1;
    case DrawingKey(EL_lt2):
      return THEME_LIGHT2;
    default:
      return -1;
  }
}

// The target slot of a w:clrSchemeMapping attribute, -1 for another.
int MappingTargetSlot(ATTRIBUTE_ID id) {
  switch (id) {
    case AT_accent1:
    case AT_accent2:
    case AT_accent3:
    case AT_accent4:
    case AT_accent5:
    case AT_accent6:
      return THEME_ACCENT1 + (id - AT_accent1);
    case AT_bg1:
      return THEME_BACKGROUND1;
    case AT_bg2:
      return THEME_BACKGROUND2;
    case AT_followedHyperlink:
      return THEME_FOLLOWED_HYPERLINK;
    case AT_hyperlink:
      return THEME_HYPERLINK;
    case AT_t1:
      return THEME_TEXT1;
    case AT_t2:
      return THEME_TEXT2;
    default:
      return -1;
  }
}

// The source slot that a w:clrSchemeMapping value names, -1 for another.
int MappingSourceSlot(std::u16string_view value) {
  struct SOURCE {
    std::u16string_view name;
    int slot;
  };
  static constexpr SOURCE kSources[] = {
      {u"accent1", THEME_ACCENT1}, {u"accent2", THEME_ACCENT2},
      {u"accent3", THEME_ACCENT3}, {u"accent4", THEME_ACCENT4},
      {u"accent5", THEME_ACCENT5}, {u"accent6", THEME_ACCENT6},
      {u"dark1", THEME_DARK1},     {u"dark2", THEME_DARK2},
      {u"followedHyperlink", THEME_FOLLOWED_HYPERLINK}, {u"hyperlink", THEME_HYPERLINK},
      {u"light1", THEME_LIGHT1},   {u"light2", THEME_LIGHT2},
  };
  for (const SOURCE& source : kSources) {
    if (source.name == value) return source.slot;
  }
  return -1;
}

// A channel of a:scrgbClr: thousandths of a percent to 0..255; 100% and
// more, and negative values, are full.
std::uint32_t ScaledChannel(std::int64_t value) {
  if (value < 0 || value >= kFullPercent) return 255;
  return static_cast<std::uint32_t>((value * 255 + kFullPercent / 2) / kFullPercent);
}

// `text` without leading and trailing blanks (U+0020 only).
std::u16string_view TrimBlanks(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// Four dotted decimal numbers; the first three must each be followed by a
// ".". All four are 0 when a number or a dot is missing.
void ReadProducerVersion(std::u16string_view text, int version[4]) {
  std::size_t at = 0;
  for (int n = 0; n < 4; ++n) {
    const std::size_t first = at;
    std::int64_t value = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
      value = std::min<std::int64_t>(value * 10 + (text[at] - u'0'), INT32_MAX);
      ++at;
    }
    const bool dot_missing = n < 3 && (at >= text.size() || text[at] != u'.');
    if (at == first || dot_missing) {
      std::fill(version, version + 4, 0);
      return;
    }
    version[n] = static_cast<int>(value);
    ++at;  // the dot (past the end after the fourth number does no harm)
  }
}

}  // namespace

// ---- Shared -------------------------------------------------------------------------

bool CFImport::ParseStandardPart(int slot, int state, ElementHandler root) {
  RequireIdlePartState();
  const std::u16string& name = StandardPart(slot).name;
  Part part;
  if (name.empty() || !Package().GetPart(name, &part)) return false;
  SetPartState(state);
  InstallRootHandler(root);
  ParsePart(part);
  return true;
}

void CFImport::CollectText(std::u16string_view text) {
  std::u16string* target = TextTarget();
  if (target == nullptr || target->size() >= kMaxCollectedText) return;
  target->append(text.substr(0, kMaxCollectedText - target->size()));
}

// Children skipped, character data collected into `target`, `end` at the
// element's end (which calls EndText).
void CFImport::BeginCollecting(std::u16string* target, ElementHandler end) {
  SetTextTarget(target);
  SetCharactersHandler(&CFImport::CollectText);
  SetEndHandler(end);
}

// ---- Theme --------------------------------------------------------------------------

void CFImport::ReadTheme() {
  RequireIdlePartState();
  theme_entry_ = -1;
  std::fill(std::begin(theme_fonts_), std::end(theme_fonts_), default_font_index_);
  ParseStandardPart(STANDARD_THEME, PART_THEME, &CFImport::HandleThemeRoot);
  FinishTheme();
}

void CFImport::FinishTheme() {
  theme_fonts_[kMajorFonts + kHAnsiFont] = theme_fonts_[kMajorFonts + kAsciiFont];
  theme_fonts_[kMinorFonts + kHAnsiFont] = theme_fonts_[kMinorFonts + kAsciiFont];
  SetThemeColor(THEME_BACKGROUND1, ThemeColor(THEME_LIGHT1));
  SetThemeColor(THEME_BACKGROUND2, ThemeColor(THEME_LIGHT2));
  SetThemeColor(THEME_TEXT1, ThemeColor(THEME_DARK1));
  SetThemeColor(THEME_TEXT2, ThemeColor(THEME_DARK2));
}

void CFImport::HandleThemeRoot() {
  if (CurrentKey() != DrawingKey(EL_theme) || (ParseFlags() & kParseRootSeen) != 0) return;
  SetParseFlags(kParseRootSeen);
  PushChildHandler(&CFImport::HandleThemeElementsChild);
}

// Children of a:theme: a:themeElements holds the two schemes.
void CFImport::HandleThemeElementsChild() {
  switch (CurrentKey()) {
    case DrawingKey(EL_themeElements):
      PassChildrenThrough();
      return;
    case DrawingKey(EL_clrScheme):
      if (GetParentElementId() == EL_themeElements) PushChildHandler(&CFImport::HandleColorSchemeChild);
      return;
    case DrawingKey(EL_fontScheme):
      if (GetParentElementId() == EL_themeElements) PushChildHandler(&CFImport::HandleFontSchemeChild);
      return;
    default:
      return;
  }
}

void CFImport::HandleColorSchemeChild() {
  theme_entry_ = ColorSchemeSlot(CurrentKey());
  if (theme_entry_ >= 0) PushChildHandler(&CFImport::HandleThemeColor);
}

// The colour element of a scheme colour sets the selected entry.
void CFImport::HandleThemeColor() {
  if (theme_entry_ < 0) return;
  THEME_COLOR_ENTRY entry = ThemeColor(theme_entry_);
  entry.color = kAutoColor;
  bool from_hsl = false;
  switch (CurrentKey()) {
    case DrawingKey(EL_srgbClr):
      ReadValColor(&entry.color);
      break;
    case DrawingKey(EL_sysClr):
      if (FindAttribute(AT_val) && !ParseSystemColor(Attributes().value(), &entry.color)) entry.color = kAutoColor;
      break;
    case DrawingKey(EL_prstClr):
      if (FindAttribute(AT_val) && !ParsePresetColor(Attributes().value(), &entry.color)) entry.color = kAutoColor;
      break;
    case DrawingKey(EL_scrgbClr): {
      std::int64_t channels[3] = {};
      while (NextAttribute()) {
        const ATTRIBUTE_ID id = Attributes().id();
        if (id == AT_r || id == AT_g || id == AT_b)
          channels[id == AT_r ? 0 : id == AT_g ? 1 : 2] = ParseInt(Attributes().value(), true);
      }
      entry.color = ScaledChannel(channels[0]) | ScaledChannel(channels[1]) << 8 | ScaledChannel(channels[2]) << 16;
      break;
    }
    case DrawingKey(EL_hslClr): {
      from_hsl = true;
      while (NextAttribute()) {
        const ATTRIBUTE_ID id = Attributes().id();
        if (id != AT_hue && id != AT_sat && id != AT_lum) continue;
        const std::int64_t limit = id == AT_hue ? kFullTurn - 1 : kFullPercent;
        const std::int64_t value = std::clamp<std::int64_t>(ParseInt(Attributes().value(), true), 0, limit);
        if (value == 0) continue;
        const double fraction = static_cast<double>(value) / static_cast<double>(id == AT_hue ? kFullTurn : kFullPercent);
        (id == AT_hue ? entry.hue : id == AT_sat ? entry.saturation : entry.luminance) = fraction;
      }
      if (entry.hue != 0 || entry.saturation != 0 || entry.luminance != 0)
        entry.color = HslToColorRef(entry.hue, entry.saturation, entry.luminance);
      break;
    }
    default:
      return;
  }
  if (!from_hsl) {
    entry.hue = entry.saturation = entry.luminance = 0;
    if (entry.color != kAutoColor) ColorRefToHsl(entry.color, &entry.hue, &entry.saturation, &entry.luminance);
  }
  entry.model = CurrentRecord().element_id;
  SetThemeColor(theme_entry_, entry);
  PushChildHandler(&CFImport::HandleThemeColorChild);
}

// A colour transform (a:tint, a:lumMod, a:alpha, ...) is not applied: the
// colour it would change is left not set.
void CFImport::HandleThemeColorChild() {
  if (theme_entry_ >= 0) SetThemeColor(theme_entry_, THEME_COLOR_ENTRY{});
}

void CFImport::HandleFontSchemeChild() {
  if (CurrentKey() == DrawingKey(EL_majorFont) || CurrentKey() == DrawingKey(EL_minorFont))
    PushChildHandler(&CFImport::HandleThemeFontChild);
}

void CFImport::HandleThemeFontChild() {
  int slot = GetParentElementId() == EL_majorFont ? kMajorFonts : kMinorFonts;
  switch (CurrentKey()) {
    case DrawingKey(EL_latin):
      slot += kAsciiFont;
      break;
    case DrawingKey(EL_cs):
      slot += kBidiFont;
      break;
    case DrawingKey(EL_ea):
      slot += kEastAsiaFont;
      break;
    default:
      return;
  }
  ResetFontTableEntry(working_font_);
  std::u16string_view face;
  HOST_CHAR_FORMAT<std::uint8_t> format = working_font_.entry.Format();
  while (NextAttribute()) {
    switch (Attributes().id()) {
      case AT_typeface:
        face = Attributes().value();
        SetFontFaceFromString(working_font_, face.empty() ? kEmptyThemeFace : face);
        break;
      case AT_charset:
        format.SetCharSet(static_cast<std::uint8_t>(ParseInt(Attributes().value(), false)));
        break;
      case AT_pitchFamily:
        format.SetPitchAndFamily(static_cast<std::uint8_t>(ParseInt(Attributes().value(), false)));
        break;
      default:
        break;
    }
  }
  if (face.empty()) SetFontFaceFromString(working_font_, kEmptyThemeFace);
  working_font_.theme_slot = slot;
  theme_fonts_[slot] = FindOrAddCurrentFont();
}

// ---- Core and extended properties --------------------------------------------------

void CFImport::ReadDocumentProperties() {
  ParseStandardPart(STANDARD_CORE_PROPERTIES, PART_CORE_PROPERTIES, &CFImport::HandleCorePropertiesRoot);
  ParseStandardPart(STANDARD_EXTENDED_PROPERTIES, PART_EXTENDED_PROPERTIES, &CFImport::HandleExtendedPropertiesRoot);
}

void CFImport::HandleCorePropertiesRoot() {
  if (CurrentKey() != ElementKey(NS_cp, EL_coreProperties) || (ParseFlags() & kParseRootSeen) != 0) return;
  SetParseFlags(kParseRootSeen);
  PushChildHandler(&CFImport::HandleCorePropertiesChild);
}

void CFImport::HandleCorePropertiesChild() {
  if (CurrentKey() != ElementKey(NS_dc, EL_title)) return;
  collected_text_.clear();
  BeginCollecting(&collected_text_, &CFImport::EndTitle);
}

void CFImport::EndTitle() {
  EndText();
  SetDocInfoTitle(doc_info_, collected_text_);
  collected_text_.clear();
}

void CFImport::HandleExtendedPropertiesRoot() {
  if (CurrentKey() != ElementKey(NS_extendedProperties, EL_Properties) || (ParseFlags() & kParseRootSeen) != 0)
    return;
  SetParseFlags(kParseRootSeen);
  PushChildHandler(&CFImport::HandleExtendedPropertiesChild);
}

void CFImport::HandleExtendedPropertiesChild() {
  switch (CurrentKey()) {
    case ElementKey(NS_extendedProperties, EL_Application):
      BeginCollecting(&collected_text_, &CFImport::EndApplication);
      return;
    case ElementKey(NS_extendedProperties, EL_HyperlinkBase):
      BeginCollecting(&hyperlink_base_, &CFImport::EndText);
      return;
    default:
      return;
  }
}

void CFImport::EndApplication() {
  EndText();
  const std::u16string_view application = TrimBlanks(collected_text_);
  if (application.starts_with(kOwnProducer)) {
    SetStateFlags(kStateOwnProducer);
    compatibility_ |= kCompatibilityOwnProducer;
    ReadProducerVersion(application.substr(kOwnProducer.size()), producer_version_);
    if (std::equal(std::begin(kPlainMarginVersion), std::end(kPlainMarginVersion), producer_version_))
      ClearStateFlags(kStateProducerDefault);
  }
  collected_text_.clear();
}

// ---- Settings -----------------------------------------------------------------------

void CFImport::ReadSettings() { ParseStandardPart(STANDARD_SETTINGS, PART_SETTINGS, &CFImport::HandleSettingsRoot); }

void CFImport::HandleSettingsRoot() {
  if (CurrentKey() != WordKey(EL_settings) || (ParseFlags() & kParseRootSeen) != 0) return;
  SetParseFlags(kParseRootSeen);
  PushChildHandler(&CFImport::HandleSettingsChild);
}

void CFImport::HandleSettingsChild() {
  const auto set_state = [this](std::uint32_t bit, bool on) { on ? SetStateFlags(bit) : ClearStateFlags(bit); };
  switch (CurrentKey()) {
    case WordKey(EL_defaultTabStop):
      if (FindAttribute(AT_val)) SetDefaultTabStops(ParseInt(Attributes().value(), true));
      return;
    case WordKey(EL_bordersDoNotSurroundHeader):
      set_state(kStateNoHeaderBorder, ReadValOnOff());
      return;
    case WordKey(EL_bordersDoNotSurroundFooter):
      set_state(kStateNoFooterBorder, ReadValOnOff());
      return;
    case WordKey(EL_compat):
      PushChildHandler(&CFImport::HandleCompatibilityChild);
      return;
    case WordKey(EL_clrSchemeMapping):
      ReadColorSchemeMapping();
      return;
    default:
      return;
  }
}

void CFImport::HandleCompatibilityChild() {
  switch (CurrentKey()) {
    case WordKey(EL_doNotUseHTMLParagraphAutoSpacing):
      if (ReadValOnOff()) SetStateFlags(kStateNoHtmlAutoSpacing);
      return;
    case WordKey(EL_noTabHangInd):
      if (ReadValOnOff()) compatibility_ &= ~kCompatibilityHangingTab;
      return;
    default:
      return;
  }
}

// Each attribute copies the entry of the colour it names into its slot, in
// attribute order: a later attribute sees the result of an earlier one.
void CFImport::ReadColorSchemeMapping() {
  while (NextAttribute()) {
    if (Attributes().namespace_id() != NS_w) continue;
    const int target = MappingTargetSlot(Attributes().id());
    const int source = target < 0 ? -1 : MappingSourceSlot(Attributes().value());
    if (source >= 0 && source != target) SetThemeColor(target, ThemeColor(source));
  }
}
