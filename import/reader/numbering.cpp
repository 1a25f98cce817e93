// The numbering part: abstract definitions (w:abstractNum) with their nine
// levels, numbering instances (w:num) with level overrides, and what a
// numbered paragraph makes of them: the host list descriptor (the paragraph
// format's extension), the running counters of the list levels, the level's
// paragraph and run properties and, for levels without a number format, the
// level text written into the paragraph.
#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/entry/error.h"
#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/value_tables.h"
#include "import/reader/import_filter.h"

namespace {

using ListDescriptor = HOST_LIST_DESCRIPTOR<std::uint8_t>;

// Sorted tables of the values read.
constexpr const char16_t* kNumberFormatNames[kNumberFormatCount] = {
    u"bullet", u"decimal", u"lowerLetter", u"lowerRoman", u"none", u"numberInDash", u"upperLetter", u"upperRoman"};
// The row found here is stored as the definition's type, so the order serves both the lookup and
// the stored value: u"singleLevel" is 2, which is also the fallback in HandleAbstractNumChild.
constexpr const char16_t* kMultiLevelTypeNames[] = {u"hybridMultilevel", u"multilevel", u"singleLevel"};

// Bounds for hostile parts: real documents hold a few hundred definitions
// and instances at most, and level texts of a few characters.
constexpr std::size_t kMaxDefinitions = 4096;
constexpr std::size_t kMaxInstances = 32768;
// Longer texts are cut to this many characters when w:lvlText is read, before any placeholder in
// them is looked at.
constexpr std::size_t kMaxLevelText = 255;

// Marks a level whose counter is already back at its start. The value is not zero, so it counts as
// a marker, yet a smaller restart level does not reach it, and std::min replaces it with the next
// real marker.
constexpr int kNoMarker = std::numeric_limits<int>::max();

// The level digit of a placeholder "%1".."%9" at `i` (1..9), 0 for none.
int PlaceholderAt(std::u16string_view text, std::size_t i) {
  // `i` must lie inside `text`, since the character is read before the size is tested. A % at the
  // very end gives 0, as does "%0"; in "%12" the placeholder is "%1" and the 2 is plain text.
  if (text[i] != u'%' || i + 1 >= text.size()) return 0;
  const char16_t digit = text[i + 1];
  return digit >= u'1' && digit <= u'9' ? digit - u'0' : 0;
}

// The text after the last placeholder of `text`.
std::u16string_view AfterLastPlaceholder(std::u16string_view text) {
  // The search runs from the back, so the first hit is the last placeholder. Its two characters
  // are skipped: "%1.%2-(" gives "-(". A text without placeholders comes back whole.
  for (std::size_t i = text.size(); i-- > 0;)
    if (PlaceholderAt(text, i) != 0) return text.substr(i + 2);
  return text;
}

// The character before and, for two or more characters, the prefix string
// from `text` (a level keeps its values for an empty text).
void TakePrefix(std::u16string_view text, LIST_LEVEL& level, CFStringPool& pool) {
  if (text.empty()) return;
  level.char_before = text.back();
  // The string holds the whole text, including the character already stored as char_before.
  // FinishListDescriptor therefore clears the character once the string is used.
  if (text.size() >= 2) level.prefix_string = static_cast<int>(pool.Add(text));
}

// Reads the level text of a finished level: placeholders of deeper levels
// go, the level's own placeholder and the characters around it give the
// characters before and after and the prefix and suffix strings.
void ScanLevelText(LIST_LEVEL& level, CFStringPool& pool) {
  // The text is edited in place, and own_placeholder becomes the 1-based position of the level's
  // own placeholder, 0 meaning none. For level 0 with "(%1)", own_placeholder is 2, char_before is
  // '(' and char_after is ')'; no strings are added, because each side has a single character.
  std::u16string& text = level.text;
  const int own = level.level + 1;
  bool any = false;
  bool higher_first = false;
  bool follow_seen = false;
  std::size_t own_at = std::u16string::npos;
  for (std::size_t i = 0; i < text.size();) {
    const int digit = PlaceholderAt(text, i);
    if (digit == 0) {
      ++i;
      continue;
    }
    // `i` stays where it is after the erase, because the following text has moved up to it.
    // Positions already recorded lie before `i` and remain right.
    if (digit > own) {
      text.erase(i, 2);
      continue;
    }
    any = true;
    if (own_at == std::u16string::npos) {
      // Once a higher level is named first, the text before the own placeholder is no plain
      // prefix. It is left for ComputeLevelPrefixes, which needs the level above as well.
      if (digit < own) {
        higher_first = true;
        level.flags |= kLevelNamesHigher;
      } else {
        own_at = i;
        level.own_placeholder = static_cast<int>(i) + 1;
        if (i > 0 && !higher_first) {
          level.char_before = text[i - 1];
          if (i >= 2) level.prefix_string = static_cast<int>(pool.Add(std::u16string_view(text).substr(0, i)));
        }
      }
    } else if (!follow_seen) {
      follow_seen = true;
      level.flags |= kLevelMorePlaceholders;
      // Text between the own placeholder and the next one gives only its first character. No
      // suffix string is made in this case, as the text after it belongs to further placeholders
      // too.
      if (i > own_at + 2) level.char_after = text[own_at + 2];
    }
    i += 2;
  }
  // Without an own placeholder the level shows no number of its own, so naming higher levels has
  // no meaning for it.
  if (own_at == std::u16string::npos) {
    level.flags &= ~kLevelNamesHigher;
  } else if (!follow_seen && own_at + 2 < text.size()) {
    const std::u16string_view after = std::u16string_view(text).substr(own_at + 2);
    level.char_after = after.front();
    if (after.size() >= 2) level.suffix_string = static_cast<int>(pool.Add(after));
  }
  // A text with no usable placeholder is treated as a bullet. The legal flag has to go as well,
  // since NumberParagraph would otherwise turn the format into decimal again.
  if (!any) {
    level.number_format = NUMFMT_BULLET;
    level.flags &= ~(kLevelLegal | kLevelNamesHigher);
  }
}

// Gives each level its defaults before any w:lvl is read. A restart level of i means that level i
// restarts after any higher level was used; for level 0 the value is 0, which means no restart.
// The undefined flag lets HandleAbstractNumChild accept the first w:lvl of each index.
void InitDefinitionLevels(ABSTRACT_NUM& definition) {
  for (int i = 0; i < kListLevelCount; ++i) {
    LIST_LEVEL& level = definition.levels[i];
    level.level = i;
    level.restart_level = i;
    level.counter = level.start;
    level.flags = kLevelUndefined;
  }
}

// Keeps the first of each id, in id order.
template <class T>
void SortUniqueById(std::vector<T>& items) {
  // The sort has to be stable: std::unique keeps the first of equal neighbours, which is then the
  // one that came first in the part.
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.id < b.id; });
  items.erase(std::unique(items.begin(), items.end(), [](const T& a, const T& b) { return a.id == b.id; }),
              items.end());
}

// Needs items sorted by id, so it is valid only after SortUniqueById has run. The pointer goes
// into the vector and ends with the next change of its size or order.
template <class T>
T* FindById(std::vector<T>& items, int id) {
  const auto at = std::lower_bound(items.begin(), items.end(), id, [](const T& a, int v) { return a.id < v; });
  return at != items.end() && at->id == id ? &*at : nullptr;
}

// Stops at the largest int instead of overflowing, which would be undefined behaviour for a signed
// value.
int IncrementSaturated(int value) { return value < std::numeric_limits<int>::max() ? value + 1 : value; }

// The pairs of the Symbol font's encoding for Unicode characters, sorted by
// the Unicode character (the blank, the digits and the ASCII characters
// that map to themselves are tested apart).
struct SymbolPair {
  char16_t unicode;
  std::uint8_t code;
};
// UnicodeToSymbol searches this table by halves, so a pair added out of order could be missed.
constexpr SymbolPair kSymbolPairs[] = {
    {0x00A0, 0x20}, {0x00A9, 0xD3}, {0x00AC, 0xD8}, {0x00AE, 0xD2}, {0x00B0, 0xB0}, {0x00B1, 0xB1}, {0x00B5, 0x6D},
    {0x00B7, 0xB7}, {0x00D7, 0xB4}, {0x00F7, 0xB8}, {0x0192, 0xA6}, {0x0391, 0x41}, {0x0392, 0x42}, {0x0393, 0x47},
    {0x0394, 0x44}, {0x0395, 0x45}, {0x0396, 0x5A}, {0x0397, 0x48}, {0x0398, 0x51}, {0x0399, 0x49}, {0x039A, 0x4B},
    {0x039B, 0x4C}, {0x039C, 0x4D}, {0x039D, 0x4E}, {0x039E, 0x58}, {0x039F, 0x4F}, {0x03A0, 0x50}, {0x03A1, 0x52},
    {0x03A3, 0x53}, {0x03A4, 0x54}, {0x03A5, 0x55}, {0x03A6, 0x46}, {0x03A7, 0x43}, {0x03A8, 0x59}, {0x03A9, 0x57},
    {0x03B1, 0x61}, {0x03B2, 0x62}, {0x03B3, 0x67}, {0x03B4, 0x64}, {0x03B5, 0x65}, {0x03B6, 0x7A}, {0x03B7, 0x68},
    {0x03B8, 0x71}, {0x03B9, 0x69}, {0x03BA, 0x6B}, {0x03BB, 0x6C}, {0x03BC, 0x6D}, {0x03BD, 0x6E}, {0x03BE, 0x78},
    {0x03BF, 0x6F}, {0x03C0, 0x70}, {0x03C1, 0x72}, {0x03C2, 0x56}, {0x03C3, 0x73}, {0x03C4, 0x74}, {0x03C5, 0x75},
    {0x03C6, 0x66}, {0x03C7, 0x63}, {0x03C8, 0x79}, {0x03C9, 0x77}, {0x03D1, 0x4A}, {0x03D2, 0xA1}, {0x03D5, 0x6A},
    {0x03D6, 0x76}, {0x2013, 0x2D}, {0x2014, 0x2D}, {0x2022, 0xB7}, {0x2026, 0xBC}, {0x2032, 0xA2}, {0x2033, 0xB2},
    {0x2044, 0xA4}, {0x20AC, 0xA0}, {0x2111, 0xC1}, {0x2118, 0xC3}, {0x211C, 0xC2}, {0x2122, 0xD4}, {0x2126, 0x57},
    {0x2135, 0xC0}, {0x2190, 0xAC}, {0x2191, 0xAD}, {0x2192, 0xAE}, {0x2193, 0xAF}, {0x2194, 0xAB}, {0x21B5, 0xBF},
    {0x21D0, 0xDC}, {0x21D1, 0xDD}, {0x21D2, 0xDE}, {0x21D3, 0xDF}, {0x21D4, 0xDB}, {0x2200, 0x22}, {0x2202, 0xB6},
    {0x2203, 0x24}, {0x2205, 0xC6}, {0x2206, 0x44}, {0x2207, 0xD1}, {0x2208, 0xCE}, {0x2209, 0xCF}, {0x220B, 0x27},
    {0x220D, 0x27}, {0x220F, 0xD5}, {0x2211, 0xE5}, {0x2212, 0x2D}, {0x2215, 0xA4}, {0x2217, 0x2A}, {0x221A, 0xD6},
    {0x221D, 0xB5}, {0x221E, 0xA5}, {0x2220, 0xD0}, {0x2227, 0xD9}, {0x2228, 0xDA}, {0x2229, 0xC7}, {0x222A, 0xC8},
    {0x222B, 0xF2}, {0x2234, 0x5C}, {0x223C, 0x7E}, {0x2245, 0x40}, {0x2248, 0xBB}, {0x2260, 0xB9}, {0x2261, 0xBA},
    {0x2264, 0xA3}, {0x2265, 0xB3}, {0x2282, 0xCC}, {0x2283, 0xC9}, {0x2284, 0xCB}, {0x2286, 0xCD}, {0x2287, 0xCA},
    {0x2295, 0xC5}, {0x2297, 0xC4}, {0x22A5, 0x5E}, {0x22C5, 0xD7}, {0x2320, 0xF3}, {0x2321, 0xF5}, {0x2329, 0xE1},
    {0x232A, 0xF1}, {0x239B, 0xE6}, {0x239C, 0xE7}, {0x239D, 0xE8}, {0x239E, 0xF6}, {0x239F, 0xF7}, {0x23A0, 0xF8},
    {0x23A1, 0xE9}, {0x23A2, 0xEA}, {0x23A3, 0xEB}, {0x23A4, 0xF9}, {0x23A5, 0xFA}, {0x23A6, 0xFB}, {0x23A7, 0xEC},
    {0x23A8, 0xED}, {0x23A9, 0xEE}, {0x23AA, 0xEF}, {0x23AB, 0xFC}, {0x23AC, 0xFD}, {0x23AD, 0xFE}, {0x23AE, 0xF4},
    {0x25CA, 0xE0}, {0x2660, 0xAA}, {0x2663, 0xA7}, {0x2665, 0xA9}, {0x2666, 0xA8}, {0x3009, 0xF1},
};

// The ASCII characters that keep their codes in the Symbol font.
constexpr std::u16string_view kSymbolSameAscii = u" !#%&()*+,-./0123456789:;<=>?[]_{|}~Oo";

}  // namespace

// ---- Reading -------------------------------------------------------------------

void CFImport::ReadNumbering() {
  RequireIdlePartState();
  ParseStandardPart(STANDARD_NUMBERING, PART_NUMBERING, &CFImport::HandleNumberingRoot);
  // EndNumbering sorts the vectors these pointers were taken from, so what they point at may have
  // changed. They must be null before the first numbered paragraph, because
  // ApplyParagraphNumbering tests current_instance_ as a shortcut.
  current_instance_ = nullptr;
  current_override_ = nullptr;
  current_override_level_ = nullptr;
  current_definition_ = nullptr;
  current_level_ = nullptr;
}

// Accepts one numbering root per parse; the seen flag turns further ones away. EndNumbering runs
// when the root closes, so the linking of instances to definitions sees the complete lists.
void CFImport::HandleNumberingRoot() {
  if (CurrentKey() != WordKey(EL_numbering) || (ParseFlags() & kParseRootSeen) != 0) return;
  SetParseFlags(kParseRootSeen);
  PushHandlers(&CFImport::HandleNumberingChild, &CFImport::EndNumbering);
}

void CFImport::HandleNumberingChild() {
  switch (CurrentKey()) {
    case WordKey(EL_abstractNum): {
      if (abstract_nums_.size() >= kMaxDefinitions) return;
      // The reference and current_definition_ hold until the next emplace_back, which may move the
      // vector. That is enough here, as a definition's children are read before its next sibling.
      ABSTRACT_NUM& definition = abstract_nums_.emplace_back();
      if (FindAttribute(AT_abstractNumId)) definition.id = ParseInt(Attributes().value(), true);
      InitDefinitionLevels(definition);
      current_definition_ = &definition;
      PushChildHandler(&CFImport::HandleAbstractNumChild);
      return;
    }
    case WordKey(EL_num): {
      if (num_instances_.size() >= kMaxInstances || !FindAttribute(AT_numId)) return;
      const int id = ParseInt(Attributes().value(), true);
      // Id 0 is dropped because ApplyParagraphNumbering takes it as a paragraph without numbering.
      // No child handler is pushed for it, so nothing is stored for its children.
      if (id == 0) return;
      NUM_INSTANCE& instance = num_instances_.emplace_back();
      instance.id = id;
      current_instance_ = &instance;
      PushChildHandler(&CFImport::HandleNumChild);
      return;
    }
    default:
      return;
  }
}

void CFImport::HandleAbstractNumChild() {
  ABSTRACT_NUM& definition = *current_definition_;
  switch (CurrentKey()) {
    case WordKey(EL_multiLevelType): {
      const int row = FindAttribute(AT_val) ? FindValueName(Attributes().value(), kMultiLevelTypeNames) : -1;
      // A missing or unknown value counts as singleLevel, row 2 of the table.
      definition.multi_level_type = row >= 0 ? row : 2;
      return;
    }
    case WordKey(EL_tmpl): {
      std::uint32_t value = 0;
      if (FindAttribute(AT_val) && ParseHex(Attributes().value(), &value, 8)) definition.template_id = value;
      return;
    }
    case WordKey(EL_lvl): {
      const int index = ReadLevelIndex();
      if (index < 0) return;
      // Set even when the index turns out to be a repeat below. The flag makes the definition a
      // possible donor of levels in EndNumbering and keeps it from borrowing any.
      definition.flags |= kDefinitionHasLevels;
      LIST_LEVEL& level = definition.levels[index];
      // The first w:lvl of an index wins. BeginLevel is not called for a repeat, so its children
      // cannot overwrite the level.
      if ((level.flags & kLevelUndefined) == 0) return;
      level.flags &= ~kLevelUndefined;
      BeginLevel(level);
      return;
    }
    default:
      return;
  }
}

// Gives -1 for a missing index or one outside the level array. Callers skip the element then, so
// an index that gets through can be used on the array directly.
int CFImport::ReadLevelIndex() {
  if (!FindAttribute(AT_ilvl)) return -1;
  const int index = ParseInt(Attributes().value(), true);
  return index >= 0 && index < kListLevelCount ? index : -1;
}

// Shared by the levels of definitions and of overrides. The attributes of w:lvl must still be the
// current ones, and current_level_ must be set before the children arrive, since HandleLevelChild
// and EndLevel work on it.
void CFImport::BeginLevel(LIST_LEVEL& level) {
  bool tentative = false;
  if (FindAttribute(AT_tentative)) ParseOnOff(Attributes().value(), &tentative);
  if (tentative) level.flags |= kLevelTentative;
  current_level_ = &level;
  PushHandlers(&CFImport::HandleLevelChild, &CFImport::EndLevel);
}

void CFImport::HandleLevelChild() {
  LIST_LEVEL& level = *current_level_;
  switch (CurrentKey()) {
    case WordKey(EL_start):
      if (ReadValInt()) level.start = CurrentValue();
      return;
    case WordKey(EL_numFmt):
      // The row in kNumberFormatNames is the stored value, so the table and the NUMFMT_ constants
      // must keep the same order. A value that matches no case in SetListKind is numbered as
      // decimal.
      if (FindAttribute(AT_val)) level.number_format = FindValueName(Attributes().value(), kNumberFormatNames);
      return;
    case WordKey(EL_lvlRestart):
      // The value counts levels from 1: with 1 on the third level, its counter restarts after the
      // first level was used but not after the second. Zero turns restarting off, and negative
      // values leave the default.
      if (ReadValInt() && CurrentValue() >= 0) level.restart_level = CurrentValue();
      return;
    case WordKey(EL_pStyle):
      if (FindAttribute(AT_val)) level.paragraph_style.assign(Attributes().value());
      return;
    case WordKey(EL_isLgl):
      if (ReadValOnOff()) {
        level.flags |= kLevelLegal;
      } else {
        level.flags &= ~kLevelLegal;
      }
      return;
    case WordKey(EL_suff): {
      if (!FindAttribute(AT_val)) return;
      const std::u16string_view value = Attributes().value();
      // Stored as the character to write after the number, 9 for a tab and 32 for a blank. The 1
      // stands for no character; FinishParagraphNumbering does not append it.
      level.suffix = value == u"tab" ? 9 : value == u"space" ? 32 : 1;
      return;
    }
    case WordKey(EL_lvlText):
      if (FindAttribute(AT_val)) level.text.assign(Attributes().value().substr(0, kMaxLevelText));
      return;
    case WordKey(EL_legacy):
      // The element alone switches the flag on; its own attribute, read in the loop, can switch it
      // off again.
      level.flags |= kLevelLegacy;
      while (NextAttribute()) {
        switch (Attributes().id()) {
          case AT_legacy: {
            bool on = true;
            ParseOnOff(Attributes().value(), &on);
            if (on) {
              level.flags |= kLevelLegacy;
            } else {
              level.flags &= ~kLevelLegacy;
            }
            break;
          }
          case AT_legacyIndent:
            level.legacy_indent = ParseInt(Attributes().value(), true);
            break;
          case AT_legacySpace:
            level.legacy_space = ParseInt(Attributes().value(), true);
            break;
          default:
            break;
        }
      }
      return;
    case WordKey(EL_pPr):
      // The properties are only recorded here. NumberParagraph applies them to each paragraph that
      // uses the level.
      BeginPropertyList(&CFImport::RecordParagraphProperty, &CFImport::EndLevelParagraphList);
      return;
    case WordKey(EL_rPr):
      BeginPropertyList(&CFImport::RecordRunProperty, &CFImport::EndLevelRunList);
      return;
    default:
      return;
  }
}

void CFImport::EndLevelParagraphList() {
  TakePropertyList(&current_level_->paragraph_list, PropertyListKind::kParagraph);
}
void CFImport::EndLevelRunList() { TakePropertyList(&current_level_->run_list, PropertyListKind::kRun); }

// Runs when w:lvl closes, because the text can only be scanned once the format and the text are
// both known, in whatever order they came. Bullet levels keep their text and start as read; for
// the others a start of 0 or less becomes 1. The counter is set last, so that it takes the
// corrected start.
void CFImport::EndLevel() {
  LIST_LEVEL& level = *current_level_;
  if (level.number_format != NUMFMT_BULLET) {
    if (level.start <= 0) level.start = 1;
    if (!level.text.empty()) ScanLevelText(level, object_names_);
  }
  level.counter = level.start;
}

// Overrides are kept sorted by level with one entry per level. The first w:lvlOverride of a level
// wins, and a later one gets no child handler.
void CFImport::HandleNumChild() {
  NUM_INSTANCE& instance = *current_instance_;
  switch (CurrentKey()) {
    case WordKey(EL_abstractNumId):
      if (ReadValInt()) instance.abstract_id = CurrentValue();
      return;
    case WordKey(EL_lvlOverride): {
      const int index = ReadLevelIndex();
      if (index < 0) return;
      auto at = std::lower_bound(instance.overrides.begin(), instance.overrides.end(), index,
                                 [](const LEVEL_OVERRIDE& o, int v) { return o.level < v; });
      if (at != instance.overrides.end() && at->level == index) return;
      at = instance.overrides.insert(at, LEVEL_OVERRIDE{});
      at->level = index;
      // Taken after the insert, which may move the entries. It stays valid while the children of
      // this override are read.
      current_override_ = &*at;
      PushChildHandler(&CFImport::HandleLevelOverrideChild);
      return;
    }
    default:
      return;
  }
}

void CFImport::HandleLevelOverrideChild() {
  LEVEL_OVERRIDE& override_entry = *current_override_;
  switch (CurrentKey()) {
    case WordKey(EL_startOverride):
      if (ReadValInt()) {
        override_entry.start_override = CurrentValue();
        override_entry.flags |= kOverrideStartGiven;
      }
      return;
    case WordKey(EL_lvl): {
      if (override_entry.override_level != 0) return;
      std::vector<LIST_LEVEL>& levels = current_instance_->override_levels;
      LIST_LEVEL& level = levels.emplace_back();
      level.level = override_entry.level;
      level.restart_level = override_entry.level;
      // The size after emplace_back is the 1-based position of the new level, and 0 stays free for
      // "no level". A position survives the growth of the vector, where a stored pointer would
      // not.
      override_entry.override_level = static_cast<int>(levels.size());
      BeginLevel(level);
      return;
    }
    default:
      return;
  }
}

// The order matters: sorting comes first, since the later steps keep indexes into abstract_nums_
// and search by id; prefixes are computed next, so that borrowed levels already carry them;
// instances are linked last.
void CFImport::EndNumbering() {
  SortUniqueById(abstract_nums_);
  SortUniqueById(num_instances_);
  for (ABSTRACT_NUM& definition : abstract_nums_) {
    if ((definition.flags & kDefinitionHasLevels) == 0) continue;
    ComputeLevelPrefixes(definition);
    definition.flags |= kDefinitionProcessed;
  }
  // Definitions without levels of their own borrow those of one with the
  // same template.
  std::vector<std::pair<std::uint32_t, std::size_t>> donors;
  for (std::size_t i = 0; i < abstract_nums_.size(); ++i)
    if ((abstract_nums_[i].flags & kDefinitionHasLevels) != 0) donors.emplace_back(abstract_nums_[i].template_id, i);
  // Stable, so that among definitions with the same template the one with the lowest id is the
  // donor: abstract_nums_ is already in id order here.
  std::stable_sort(donors.begin(), donors.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (ABSTRACT_NUM& definition : abstract_nums_) {
    if ((definition.flags & kDefinitionHasLevels) != 0) continue;
    const auto donor = std::lower_bound(donors.begin(), donors.end(), definition.template_id,
                                        [](const auto& d, std::uint32_t t) { return d.first < t; });
    if (donor == donors.end() || donor->first != definition.template_id) continue;
    const ABSTRACT_NUM& source = abstract_nums_[donor->second];
    // The copied string ids stay valid, because levels of all definitions add their strings to the
    // same object_names_ pool. Counters and flags are copied along and are still at their starting
    // values.
    std::copy(std::begin(source.levels), std::end(source.levels), std::begin(definition.levels));
    definition.flags |= source.flags & (kDefinitionNamesHigher | kDefinitionProcessed);
  }
  for (NUM_INSTANCE& instance : num_instances_) {
    const ABSTRACT_NUM* definition = FindById(abstract_nums_, instance.abstract_id);
    // An index of -1 leaves the instance usable: NumberParagraph then works from the instance's
    // own override level, if there is one.
    instance.definition = definition != nullptr ? static_cast<int>(definition - abstract_nums_.data()) : -1;
  }
}

// Finds the part of a level's text that belongs to its own number when the text also names higher
// levels. With "%1." above and "%1.(%2)" here, the text before the own placeholder is "%1.(", the
// shared "." is cut off with all before it, and "(" becomes char_before. Level 0 has no level
// above and is left out.
void CFImport::ComputeLevelPrefixes(ABSTRACT_NUM& definition) {
  for (int i = 1; i < kListLevelCount; ++i) {
    LIST_LEVEL& level = definition.levels[i];
    const LIST_LEVEL& previous = definition.levels[i - 1];
    if ((level.flags & kLevelNamesHigher) == 0 || previous.own_placeholder == 0 || level.own_placeholder == 0)
      continue;
    definition.flags |= kDefinitionNamesHigher;
    std::u16string_view text = std::u16string_view(level.text).substr(0, level.own_placeholder - 1);
    // own_placeholder is 1-based, so adding 1 gives the 0-based position just behind the two
    // placeholder characters. The std::min keeps substr from throwing should that lie past the
    // end.
    const std::u16string_view previous_after =
        std::u16string_view(previous.text).substr(std::min<std::size_t>(previous.text.size(), previous.own_placeholder + 1));
    std::size_t cut = std::u16string_view::npos;
    for (std::size_t j = text.size(); j-- > 0;) {
      // A single shared character is enough, and the last one in the text decides where the
      // level's own part begins.
      if (previous_after.find(text[j]) != std::u16string_view::npos) {
        cut = j;
        break;
      }
    }
    // Nothing is taken when no character is shared, or when the shared one stands directly before
    // the own placeholder, as in "%1.%2" under "%1.".
    if (cut == std::u16string_view::npos || cut + 1 >= text.size()) continue;
    text = AfterLastPlaceholder(text.substr(cut + 1));
    TakePrefix(text, level, object_names_);
  }
}

// ---- Numbered paragraphs -------------------------------------------------------

void CFImport::ApplyParagraphNumbering() {
  // Saves the run state, clears the descriptor, numbers the paragraph if its instance is found,
  // then finishes the descriptor and puts the run state back. The two finishing steps also run
  // without an instance, so the saved values are restored on each path.
  const int n = para_.numbering_id;
  const int w = para_.numbering_level;
  const bool styles = (StateFlags() & kStateStylesRead) != 0;

  // 1. What the numbering changes and puts back.
  CopyRunProps(&numbering_saved_run_, run_);
  numbering_saved_selection_ = selection_;
  numbering_saved_length_ = store_->TextLength();
  list_descriptor_ = HostBytes<32>{};
  ListDescriptor descriptor(list_descriptor_.RecordBytes());
  descriptor.SetKind(kListNone);

  // 2. The instance.
  NUM_INSTANCE* instance = nullptr;
  if (n != 0 && w >= 0 && w < kListLevelCount) {
    // A paragraph at level w ends what was noted for w and the deeper levels; RecomputeLevelPrefix
    // must not follow a number from before it.
    for (int i = w; i < kListLevelCount; ++i) level_states_[i] = LEVEL_STATE{};
    if (current_instance_ != nullptr && current_instance_->id == n) {
      // Ids are unique and sorted, so when they run 1, 2, 3 without gaps the instance n is at n -
      // 1. The id is compared as well, and lists with gaps fall through to the search.
      instance = current_instance_;
    } else if (n > 0 && static_cast<std::size_t>(n) <= num_instances_.size() && num_instances_[n - 1].id == n) {
      instance = &num_instances_[n - 1];
    } else {
      instance = FindById(num_instances_, n);
    }
  }
  if (instance != nullptr) {
    current_instance_ = instance;
    NumberParagraph(*instance, w, styles);
  }
  FinishListDescriptor(w, styles);
  FinishParagraphNumbering();
}

// Fills the descriptor for one paragraph and moves the counters on. The level's text, format and
// properties come from `record`, which is the override's level if there is one; the count is kept
// in the definition's level, so instances of the same definition go on counting together.
void CFImport::NumberParagraph(NUM_INSTANCE& instance, int w, bool styles) {
  ListDescriptor descriptor(list_descriptor_.RecordBytes());
  // One more than the definition's id, so that 0 stays free for "no list yet" in number_runs_.
  // Instances that share a definition also share the identity.
  const int identity = instance.abstract_id < 0 ? -1 : IncrementSaturated(instance.abstract_id);
  list_identity_ = identity;

  // 3. The definition's level and the levels skipped since its previous use.
  ABSTRACT_NUM* definition = instance.definition >= 0 ? &abstract_nums_[instance.definition] : nullptr;
  LIST_LEVEL* level = nullptr;
  if (definition != nullptr) {
    level = &definition->levels[w];
    // The stored level is 1-based, so it is also the index of the first level jumped over: after
    // level 0, `c` is 1, and a paragraph at level 3 passes over levels 1 and 2.
    const int c = definition->current_level;
    definition->current_level = w + 1;
    definition->deepest_level = std::max(definition->deepest_level, w + 1);
    for (int i = w; i < kListLevelCount; ++i) definition->last_used[i] = nullptr;
    if ((definition->flags & kDefinitionStarted) == 0) {
      definition->flags |= kDefinitionStarted;
      // Higher levels that had no paragraph yet count as having used their first number. If a list
      // begins at level 1 and a level 0 paragraph with start 1 follows, that paragraph gets 2.
      for (int i = 0; i < w; ++i) definition->levels[i].flags |= kLevelPassedOver;
    } else if (w > 0 && c < w) {
      for (int i = c; i < w; ++i) {
        LIST_LEVEL& skipped = definition->levels[i];
        // Only levels due for a restart go back to their start. The marker set below keeps a level
        // from being reset again for each further paragraph that skips it.
        if (skipped.restart_level != 0 && skipped.restart_level >= skipped.restart_marker) {
          skipped.restart_marker = kNoMarker;
          skipped.counter = skipped.start;
          skipped.flags |= kLevelPassedOver;
        }
      }
    }
  }
  current_definition_ = definition;

  // 4. The override of the level.
  const LIST_LEVEL* record = level;
  current_override_ = nullptr;
  current_override_level_ = nullptr;
  for (LEVEL_OVERRIDE& entry : instance.overrides) {
    if (entry.level != w) continue;
    current_override_ = &entry;
    LIST_LEVEL* override_level = nullptr;
    if (entry.override_level > 0 && static_cast<std::size_t>(entry.override_level) <= instance.override_levels.size()) {
      override_level = &instance.override_levels[entry.override_level - 1];
      current_override_level_ = override_level;
      // From here on the override's level describes the paragraph, while `level` still names the
      // definition's level for the counter.
      record = override_level;
      if (level != nullptr) {
        level->override_link = entry.override_level;
        level->flags &= ~kLevelNumbered;
      }
      if (definition != nullptr) definition->last_used[w] = override_level;
    }
    // A start override takes effect once per instance and level; ResetListCounters makes it
    // available again.
    if ((entry.flags & (kOverrideStartGiven | kOverrideStartApplied)) == kOverrideStartGiven) {
      entry.flags |= kOverrideStartApplied;
      descriptor.SetListFlags(descriptor.ListFlags() | kListRestart);
      int value = entry.start_override;
      if (override_level != nullptr) {
        override_level->counter = override_level->start;
        override_level->flags &= ~kLevelCounterUsed;
        // When the override brings its own level, that level's start is used instead of the
        // w:startOverride value.
        value = override_level->start;
      }
      if (level != nullptr) {
        level->counter = value;
        // With the used flag gone, WalkLevelText shows the new value itself and does not add 1 to
        // it first.
        level->flags &= ~(kLevelNumbered | kLevelCounterUsed | kLevelPassedOver);
      }
    }
    break;
  }
  // Neither the definition nor an override describes the level. The descriptor stays without a
  // list kind.
  if (record == nullptr) return;
  current_level_ = const_cast<LIST_LEVEL*>(record);
  // The level that holds the counter: the definition's, else the override's.
  LIST_LEVEL& counter = level != nullptr ? *level : *current_level_;

  // 5. Format, characters and strings.
  descriptor.SetLevel(static_cast<std::uint16_t>(w + 1));
  descriptor.SetSuffix(static_cast<std::uint8_t>(record->suffix));
  const int format = (record->flags & kLevelLegal) != 0 ? NUMFMT_DECIMAL : record->number_format;
  const bool numbered = format != NUMFMT_BULLET && format != NUMFMT_NONE;
  if (numbered) {
    level_states_[w] = LEVEL_STATE{identity, record};
    descriptor.SetPrefixStringId(static_cast<std::uint32_t>(record->prefix_string));
    descriptor.SetSuffixStringId(static_cast<std::uint32_t>(record->suffix_string));
    descriptor.SetCharBefore(static_cast<std::uint16_t>(record->char_before));
    descriptor.SetCharAfter(static_cast<std::uint16_t>(record->char_after));
    if ((record->flags & kLevelNamesHigher) != 0) {
      descriptor.SetListFlags(descriptor.ListFlags() | kListWithHigherLevels);
      if (!styles && w > 0) RecomputeLevelPrefix(definition, *record, w);
    } else if (w == 0 && definition != nullptr && (definition->flags & kDefinitionNamesHigher) != 0) {
      descriptor.SetListFlags(descriptor.ListFlags() | kListWithHigherLevels);
    }
  }

  // 6. Restart.
  if ((counter.flags & kLevelPassedOver) != 0) {
    if (numbered) {
      // Marking the counter as used makes WalkLevelText step past the number that the passed-over
      // level is taken to have had. Clearing the marker keeps the restart below from undoing this.
      counter.flags |= kLevelCounterUsed;
      counter.restart_marker = 0;
    }
    if (definition != nullptr) {
      for (int i = w; i < kListLevelCount; ++i) definition->levels[i].flags &= ~kLevelPassedOver;
    }
    counter.flags &= ~kLevelPassedOver;
  }
  if (w > 0 && counter.restart_marker != 0) {
    const int marker = counter.restart_marker;
    counter.restart_marker = 0;
    // The marker is the highest level, counted from 1, used since this one. With restart level 2,
    // a marker of 1 or 2 restarts the count; with restart level 1, a marker of 2 lets it go on.
    if (counter.restart_level != 0 && counter.restart_level >= marker) {
      counter.counter = record->start;
      counter.flags &= ~kLevelCounterUsed;
      descriptor.SetListFlags(descriptor.ListFlags() | kListRestart);
    }
  }

  // 7. The level's paragraph and run properties.
  ApplyParagraphPropertyList(para_, record->paragraph_list);
  ApplyRunPropertyList(run_, record->run_list, styles);
  SelectFontForChar(1);

  // 8. The level text.
  if ((StateFlags() & kStateNumbered) == 0) WalkLevelText(*record, counter, format, styles);
  if (definition != nullptr) {
    int marker = w + 1;
    if (counter.restart_marker != 0) marker = std::min(marker, counter.restart_marker);
    for (int i = w + 1; i < definition->deepest_level && i < kListLevelCount; ++i) {
      LIST_LEVEL& deeper = definition->levels[i];
      // Deeper levels remember the highest level used since their last paragraph, hence the
      // smaller marker. The test in step 6 acts on it when such a level comes up again.
      deeper.restart_marker = deeper.restart_marker == 0 ? marker : std::min(deeper.restart_marker, marker);
      deeper.flags &= ~kLevelPassedOver;
    }
  }
}

// The character before and the prefix of a level whose text names higher
// levels, against the level that the paragraph's number follows.
void CFImport::RecomputeLevelPrefix(const ABSTRACT_NUM* definition, const LIST_LEVEL& record, int w) {
  // The level above is the override last used there, or the level noted in level_states_ if that
  // came from another list. If there is neither, the definition's level serves, but only when the
  // current level is overridden; otherwise the prefix set in step 5 stands.
  const LIST_LEVEL* reference = definition != nullptr ? definition->last_used[w - 1] : nullptr;
  const LEVEL_STATE& above = level_states_[w - 1];
  if (above.level != nullptr && above.list_identity != list_identity_) reference = above.level;
  if (reference == nullptr && current_override_level_ != nullptr && definition != nullptr)
    reference = &definition->levels[w - 1];
  if (reference == nullptr || reference->own_placeholder == 0 || record.own_placeholder == 0) return;

  std::u16string_view text = AfterLastPlaceholder(std::u16string_view(record.text).substr(0, record.own_placeholder - 1));
  if (reference->char_after != 0) {
    const char16_t single = static_cast<char16_t>(reference->char_after);
    std::u16string_view after(&single, 1);
    if (reference->suffix_string > 0 && static_cast<std::uint32_t>(reference->suffix_string) <= object_names_.Count())
      after = object_names_.String(static_cast<std::uint32_t>(reference->suffix_string));
    // Removes the longest start of `text` that is also the end of what follows the number above,
    // so that it is not shown twice. With "." above and ".(" here, "(" is left.
    for (std::size_t length = std::min(text.size(), after.size()); length > 0; --length) {
      if (text.substr(0, length) == after.substr(after.size() - length)) {
        text.remove_prefix(length);
        break;
      }
    }
  }
  ListDescriptor descriptor(list_descriptor_.RecordBytes());
  if (text.empty()) {
    descriptor.SetPrefixString(0);
    descriptor.SetCharBefore(0);
    return;
  }
  descriptor.SetCharBefore(text.back());
  if (text.size() >= 2) descriptor.SetPrefixStringId(object_names_.Add(text));
}

// Finds the first thing in the level text that decides the paragraph's marker: a bullet character,
// or the level's own placeholder. Text behind it is not visited. `record` supplies the text,
// `counter` the count, and the two can be different levels.
void CFImport::WalkLevelText(const LIST_LEVEL& record, LIST_LEVEL& counter, int format, bool styles) {
  const std::u16string_view text = record.text;
  const int own = record.level + 1;
  if (format == NUMFMT_NONE) {
    if (styles) return;
    CutTextTo(numbering_saved_length_);
    // A level without a number format writes its text into the paragraph, up to the first
    // placeholder. The saved length grows with each character, or FinishParagraphNumbering would
    // cut the text off again.
    for (std::size_t i = 0; i < text.size() && PlaceholderAt(text, i) == 0; ++i) {
      SelectFontForChar(text[i]);
      store_->AppendChar(text[i]);
      FlushCharacterFormat(false);
      ++numbering_saved_length_;
    }
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int digit = PlaceholderAt(text, i);
    if (digit == 0) {
      SelectFontForChar(text[i]);
      // A bullet is a single character, so the first plain character of the text is the one used.
      if (format == NUMFMT_BULLET) {
        BulletCharacter(text[i]);
        return;
      }
      continue;
    }
    ++i;
    if (digit > own) continue;
    SelectFontForChar(u'1');
    if (digit < own) continue;
    // The first use shows the start value and later uses add 1: a start of 3 gives 3, 4, 5.
    if ((counter.flags & kLevelCounterUsed) != 0) counter.counter = IncrementSaturated(counter.counter);
    if (SetListKind(counter.counter, format)) counter.flags |= kLevelNumbered | kLevelCounterUsed;
    return;
  }
}

// 9. The descriptor's flags, and the runs of consecutive numbers.
void CFImport::FinishListDescriptor(int w, bool styles) {
  ListDescriptor descriptor(list_descriptor_.RecordBytes());
  const bool numbered = descriptor.Kind() >= kListDecimal;
  std::uint16_t flags = descriptor.ListFlags();
  // Without this feature the strings and the higher-levels flag are dropped, and the single
  // characters before and after remain in the descriptor.
  if ((feature_mask_ & kFeatureListStrings) == 0) {
    flags &= static_cast<std::uint16_t>(~kListWithHigherLevels);
    descriptor.SetPrefixString(0);
    descriptor.SetSuffixString(0);
  } else {
    if (numbered && (flags & kListWithHigherLevels) == 0) flags |= kListSimpleNumber;
    // The string already contains the character, so keeping both would give it twice.
    if (descriptor.PrefixString() != 0) descriptor.SetCharBefore(0);
    if (descriptor.SuffixString() != 0) descriptor.SetCharAfter(0);
  }
  if (styles) {
    if (numbered && (flags & kListRestart) == 0) flags |= kListContinue;
    descriptor.SetListFlags(flags);
    // Numbering seen in this state must not count for the document's paragraphs, so the counters
    // go back to their starts each time. This also clears the current_ pointers, which the caller
    // does not use afterwards.
    ResetListCounters();
    return;
  }
  if (numbered && w >= 0 && w < kListLevelCount) {
    const int number = descriptor.Number();
    const int identity = list_identity_;
    // Runs are kept apart by level and list kind. The remainder keeps the index inside the row.
    NUMBER_RUN_STATE& key = number_runs_[w][descriptor.Kind() % kNumberFormatCount];
    const auto clear_deeper = [this, w](bool whole) {
      for (int i = w + 1; i < kListLevelCount; ++i) {
        for (NUMBER_RUN_STATE& deeper : number_runs_[i]) {
          if (whole) deeper = NUMBER_RUN_STATE{};
          // A `last` of 0 ends the run but keeps its list identity, so the deeper list can start a
          // new run later without a restart flag being set for it.
          deeper.last = 0;
        }
      }
    };
    const auto new_run = [&] {
      // The first list at this level and kind has nothing before it to restart from, so no flag is
      // added for it here.
      if (key.list_identity != 0) flags |= kListRestart;
      key = NUMBER_RUN_STATE{identity, number, number};
      clear_deeper(true);
    };
    if (key.list_identity != identity || (flags & kListRestart) != 0) {
      new_run();
    } else if (key.last == 0) {
      key.first = key.last = number;
      clear_deeper(false);
    } else if (number == key.last + 1) {
      key.last = number;
      // Paragraphs of one run all carry the run's first number: 3, 4, 5 are written as 3, 3, 3. A
      // jump, as from 5 to 7, starts a new run with the restart flag.
      descriptor.SetNumber(static_cast<std::uint16_t>(key.first));
      clear_deeper(false);
    } else {
      flags |= kListRestart;
      new_run();
    }
    if ((flags & kListRestart) == 0) flags |= kListContinue;
  }
  descriptor.SetListFlags(flags);
}

// Undoes what numbering did to the run state and cuts text beyond the saved length. Only then is
// the suffix written, so it is not cut off, and the descriptor copied into the paragraph format.
void CFImport::FinishParagraphNumbering() {
  CopyRunProps(&run_, numbering_saved_run_);
  selection_ = numbering_saved_selection_;
  CutTextTo(numbering_saved_length_);
  store_->SetFlushPosition(numbering_saved_length_);
  const ListDescriptor descriptor(list_descriptor_.RecordBytes());
  const std::uint16_t kind = descriptor.Kind();
  const char16_t suffix = descriptor.Suffix();
  // Without a list kind no list supplies the gap after the text, so a tab or blank is written as a
  // character. An unnumbered paragraph has a cleared descriptor with suffix 0 and gets nothing.
  if (kind == kListNone && (StateFlags() & kStateStylesRead) == 0 && suffix != 0 && suffix != 1) {
    SelectFontForChar(suffix);
    store_->AppendChar(suffix);
  } else if (kind >= kListBullet) {
    std::memcpy(para_format_.RecordBytes() + PARAGRAPH_FORMAT::kListOffset, list_descriptor_.RecordBytes(),
                HostBytes<32>::kSize);
    block_flags_ |= 0x4;
  }
  SetStateFlags(kStateNumbered);
}

// The text back to `length` (text appended since the numbering began goes).
void CFImport::CutTextTo(std::uint32_t length) {
  if (store_->TextLength() > length) store_->TruncateText(length);
}

// Returns false for formats without a number, and the caller then leaves the counter unused.
// `number` is a copy: the corrections below change what is shown, not the count.
bool CFImport::SetListKind(int number, int format) {
  std::uint16_t kind;
  switch (format) {
    case NUMFMT_BULLET:
    case NUMFMT_NONE:
      return false;
    case NUMFMT_LOWER_LETTER:
      kind = kListLowerLetter;
      break;
    case NUMFMT_UPPER_LETTER:
      kind = kListUpperLetter;
      break;
    case NUMFMT_UPPER_ROMAN:
      kind = kListUpperRoman;
      // Roman numbers from 4000 on are shown from 1, while 3999 is kept.
      if (number >= 4000) number = 1;
      break;
    case NUMFMT_LOWER_ROMAN:
      kind = kListLowerRoman;
      if (number >= 4000) number = 1;
      break;
    default:
      kind = kListDecimal;
      break;
  }
  ListDescriptor descriptor(list_descriptor_.RecordBytes());
  descriptor.SetKind(kind);
  // The descriptor holds 16 bits; a number outside 1 to 65535, such as 0 or 70000, is written as
  // 1.
  descriptor.SetNumber(static_cast<std::uint16_t>(number >= 1 && number <= 0xFFFF ? number : 1));
  return true;
}

// The default bullet is set first, so a character with no usable code still leaves a complete
// bullet in the descriptor. The font is the one WalkLevelText has just selected for this
// character.
void CFImport::BulletCharacter(char16_t character) {
  ListDescriptor descriptor(list_descriptor_.RecordBytes());
  descriptor.SetKind(kListBullet);
  descriptor.SetBullet(kDefaultBullet);
  descriptor.SetBulletHeight(-1);
  const FONT_ENTRY& font = FontAt(selection_.font_index >= 0 ? selection_.font_index : default_font_index_).entry;
  std::uint32_t candidate;
  if (font.Extension().WideFace() == u"Symbol") {
    candidate = character;
  } else if (font.Format().CharSet() == kSymbolCharset) {
    // Codes of other symbol fonts do not match the Symbol font's encoding, so these keep the
    // default bullet.
    candidate = 0;
  } else {
    candidate = UnicodeToSymbol(character);
  }
  if ((candidate & 0xFFFF) == 0) return;
  // Only the low byte is kept: for the Symbol font, 0xF0B7 gives 0xB7.
  descriptor.SetBullet(static_cast<std::uint8_t>(candidate & 0xFF));
  // run_ still holds the level's size here, and the saved run the paragraph's. The height is given
  // only when they differ: a size of 24 gives 240. The product is formed in 64 bits and then
  // limited to the 16-bit field.
  if (run_.size != numbering_saved_run_.size) {
    const std::int64_t twips = std::int64_t{run_.size} * 10;
    descriptor.SetBulletHeight(static_cast<std::int16_t>(std::clamp<std::int64_t>(twips, INT16_MIN, INT16_MAX)));
  }
}

// Returns 0 when there is no matching code, which the caller takes as "keep the default bullet".
std::uint32_t CFImport::UnicodeToSymbol(char16_t character) {
  if (character < 0x80) return kSymbolSameAscii.find(character) != std::u16string_view::npos ? character : 0;
  const auto at = std::lower_bound(std::begin(kSymbolPairs), std::end(kSymbolPairs), character,
                                   [](const SymbolPair& p, char16_t c) { return p.unicode < c; });
  // std::lower_bound gives the next larger entry when the character is not in the table, so the
  // match has to be tested.
  return at != std::end(kSymbolPairs) && at->unicode == character ? at->code : 0;
}

// ---- Counters and story state --------------------------------------------------

void CFImport::ResetListCounters() {
  // Clears the running state only; texts, formats, strings and starts stay as read. It covers both
  // definition and override levels, since either can hold a counter.
  constexpr std::uint32_t kCleared = kLevelNumbered | kLevelCounterUsed | 0x20 | kLevelPassedOver | 0x80;
  const auto reset = [](LIST_LEVEL& level) {
    level.flags &= ~kCleared;
    level.counter = level.start;
    level.restart_marker = 0;
    level.override_link = 0;
  };
  for (ABSTRACT_NUM& definition : abstract_nums_) {
    for (LIST_LEVEL& level : definition.levels) reset(level);
    definition.current_level = 0;
    definition.deepest_level = 0;
    definition.flags &= ~kDefinitionStarted;
    std::fill(std::begin(definition.last_used), std::end(definition.last_used), nullptr);
  }
  for (NUM_INSTANCE& instance : num_instances_) {
    for (LIST_LEVEL& level : instance.override_levels) reset(level);
    // Lets each start override take effect again on its next use.
    for (LEVEL_OVERRIDE& entry : instance.overrides) entry.flags &= ~kOverrideStartApplied;
  }
  current_instance_ = nullptr;
  current_override_ = nullptr;
  current_override_level_ = nullptr;
  current_definition_ = nullptr;
  current_level_ = nullptr;
}

// Prepares the format state for a story, so that neither runs nor level notes of the previous one
// are continued.
void CFImport::ResetStoryFormatState() {
  // The font state starts again, with the character set that the character
  // format does not take over (255).
  selection_ = CHARACTER_SELECTION{};
  selection_.charset = 255;
  ClearStateFlags(0x8 | 0x10 | 0x20);
  UpdateTextWidth();
  std::fill(std::begin(level_states_), std::end(level_states_), LEVEL_STATE{});
  for (auto& row : number_runs_) std::fill(std::begin(row), std::end(row), NUMBER_RUN_STATE{});
  // While the styles flag is set, FinishListDescriptor already resets the counters after each
  // paragraph it handles.
  if ((StateFlags() & kStateStylesRead) == 0) ResetListCounters();
}
