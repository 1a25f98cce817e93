// List numbering: every numbered paragraph and paragraph style hands its
// list descriptor to AssignListNumbers, which turns it into a list level,
// finds or makes the list definition and list instance that fit it, and
// gives back the numId and ilvl of its w:numPr. At the end of the export
// WriteNumbering writes every definition as a w:abstractNum and every
// instance as a w:num into the numbering part.
#include <algorithm>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"

namespace {

constexpr char16_t kW[] = u"w";
constexpr std::u16string_view kNumberingPartName = u"/word/numbering.xml";

// This equals kSymbolBulletBase + 0xB7, so a descriptor whose bullet byte is 0xB7 and one whose
// byte is 0 give the same character and can share a list level.
constexpr char16_t kDefaultBulletChar = 0xF0B7;
constexpr char16_t kSymbolBulletBase = 0xF000;
constexpr std::uint8_t kSuffixTab = 9;
constexpr std::uint8_t kSuffixSpace = 32;
constexpr std::int32_t kPresetIndentStep = 360;
// PresetLevels stores this id without adding the text itself, so the period has to stay the first
// string that enters the pool.
constexpr std::uint32_t kPoolPeriod = 1;  // the string pool's first entry, "."
// Descriptor levels are 1-based; above this a numbered level is unusable.
constexpr std::uint16_t kMaxDescriptorLevel = 9;

using Descriptor = HOST_LIST_DESCRIPTOR<const std::uint8_t>;
using ParaFormat = HOST_PARA_FORMAT<const std::uint8_t>;
using CharFormat = HOST_CHAR_FORMAT<const std::uint8_t>;

bool IsBullet(const EXPORT_LIST_LEVEL& level) { return level.kind == kListBullet; }

// The 0-based slot of a 1-based id into a vector of `size`; CFError 9 when
// the id is outside it.
std::size_t CheckedSlot(std::uint32_t id, std::size_t size) {
  if (id == 0 || id > size) ThrowFilterError(FILTER_INTERNAL);
  return id - 1;
}

// The text of a pool id, empty for 0 or an id the pool does not hold.
std::u16string_view PoolText(const CFStringPool& pool, std::uint32_t id) {
  if (id == 0 || id > pool.Count()) return {};
  return pool.String(id);
}

// A descriptor text: the string `id` names in `strings`, or, for id 0, the
// character `c` unless it is 0 or 1. An id outside the list gives none.
std::uint32_t InternText(CFStringPool& pool, const std::vector<std::u16string>& strings, std::uint16_t id,
                         std::uint16_t c) {
  if (id != 0) return id <= strings.size() ? pool.Add(strings[id - 1]) : 0;
  if (c == 0 || c == 1) return 0;
  const char16_t text = static_cast<char16_t>(c);
  return pool.AddChars(&text, 1);
}

// A new list definition's nine levels before any is used.
void PresetLevels(EXPORT_LIST& list, bool bullet) {
  // The levels are left without kLevelValid. That is how AssignListNumbers tells a free slot from
  // a used one, and why WriteNumberingLevel ends early on a preset.
  for (std::uint32_t i = 0; i < kListLevelCount; ++i) {
    EXPORT_LIST_LEVEL& level = list.levels[i];
    InitListLevel(level);
    level.level = i;
    level.size = -1;
    // Each level is indented one step further with a hanging first line: for i = 2 the left indent
    // is 1080 and the first line -360.
    level.left_indent = kPresetIndentStep * static_cast<std::int32_t>(i + 1);
    level.first_line_indent = -kPresetIndentStep;
    if (bullet) {
      level.kind = kListBullet;
      level.number = kDefaultBulletChar;
    } else {
      level.kind = kListDecimal;
      level.number = 1;
      level.suffix_text = kPoolPeriod;
    }
  }
}

// Stores `level` at its slot of `list`; a level below the first makes the
// list multi-level.
void FillSlot(EXPORT_LIST& list, const EXPORT_LIST_LEVEL& level) {
  // The whole preset is replaced, flags included, so the slot becomes valid only if the caller has
  // already set kLevelValid in `level`.
  list.levels[level.level] = level;
  if (level.level > 0) list.flags |= kListMultiLevel;
}

std::u16string_view SuffixName(std::uint8_t c) {
  // Any character other than 0, 1 and the space counts as a tab.
  if (c == 0 || c == 1) return u"nothing";
  if (c == kSuffixSpace) return u"space";
  return u"tab";
}

std::u16string_view OnOff(bool on) { return on ? u"on" : u"off"; }

}  // namespace

void InitListLevel(EXPORT_LIST_LEVEL& level) { level = EXPORT_LIST_LEVEL(); }

// Turns a descriptor into a level, without its texts, indents or running number, which
// AssignListNumbers adds. On false, the level is either untouched or only partly filled, and its
// `level` has not been set from the descriptor.
bool MakeListLevel(EXPORT_LIST_LEVEL& level, const LIST_NUMBER_STATE& state) {
  if (!state.descriptor) return false;
  const Descriptor descriptor(state.descriptor);
  const std::uint16_t kind = descriptor.Kind();
  if (kind < kListBullet) return false;

  InitListLevel(level);
  // Copies just the leading fields that both types share. It has to follow InitListLevel, which
  // would clear them again.
  static_cast<LIST_NUMBER_STATE&>(level) = state;
  const CharFormat format(state.char_format);
  const std::int16_t height = state.char_format ? format.Height() : 0;
  // A negative height is rounded to a tenth: -240 gives 245 / 10 = 24 half-points, and -195 gives
  // 200 / 10 = 20. A zero or positive height, or no character format, gives 24.
  level.size = height < 0 ? (5 - height) / 10 : 24;
  if (state.char_format) {
    level.bold = format.Weight() >= kWeightBold;
    level.italic = format.Italic() != 0;
    level.strike = format.StrikeOut() != 0;
    level.underline = format.Underline();
  }
  level.suffix_char = descriptor.Suffix();
  if (state.style) {
    level.flags |= kLevelFromStyle;
    level.pstyle_number = state.style_number;
  }

  // Kinds beyond the known numberings are kept as lists, but as plain default bullets.
  if (kind > kListLowerRoman) {
    level.kind = kListBullet;
    level.number = kDefaultBulletChar;
  } else if (kind == kListBullet) {
    level.kind = kListBullet;
    const std::uint8_t bullet = descriptor.Bullet();
    // The bullet byte is moved into the symbol range: 0x6E becomes 0xF06E.
    level.number = bullet == 0 ? kDefaultBulletChar : kSymbolBulletBase + bullet;
    const std::int16_t bullet_height = descriptor.BulletHeight();
    // A bullet height of its own overrides the size taken from the character format, with the same
    // rounding but the opposite sign: 240 gives 24.
    if (bullet_height > 0) level.size = (bullet_height + 5) / 10;
  } else {
    level.kind = kind;
    const std::uint16_t flags = descriptor.ListFlags();
    if (flags & kListRestart) level.flags |= kLevelRestarts;
    if (flags & kListWithHigherLevels) level.flags |= kLevelShowsHigher;
  }

  const std::uint16_t depth = descriptor.Level();
  // Depths 0 and 1 both mean level 0, and 9 means level 8. A depth of 10 or more is clamped to
  // level 8 for a bullet, but makes a numbered paragraph count as having no list.
  if (depth > kMaxDescriptorLevel) {
    if (!IsBullet(level)) return false;
    level.level = kListLevelCount - 1;
  } else {
    level.level = depth == 0 ? 0 : depth - 1u;
  }
  return true;
}

std::u16string_view GetNumFmtName(std::uint32_t kind) {
  switch (kind) {
    case kListBullet:
      return u"bullet";
    case kListDecimal:
      return u"decimal";
    case kListLowerLetter:
      return u"lowerLetter";
    case kListUpperLetter:
      return u"upperLetter";
    case kListUpperRoman:
      return u"upperRoman";
    case kListLowerRoman:
      return u"lowerRoman";
    default:
      return u"none";
  }
}

// Both kinds of level compare kind, size, suffix character (with the
// indents when it is a tab), colours and boldness; bullets also their
// bullet character, numbered levels their texts, italic, strike and
// underline.
LIST_LEVEL_KEY LIST_LEVEL_KEY::Of(const EXPORT_LIST_LEVEL& level, std::uint32_t owner) {
  // Fields that do not take part in the comparison stay zero, so that levels differing only in
  // them get equal keys. The number of a numbered level is such a field: paragraphs 1, 2 and 3 of
  // a list must match the same level.
  LIST_LEVEL_KEY key;
  key.owner = owner;
  key.level = level.level;
  key.kind = level.kind;
  key.size = level.size;
  // With any other suffix the indents are ignored, so two levels that differ only there share one
  // definition and the indents of the level stored first are written.
  if (level.suffix_char == kSuffixTab) {
    key.left_indent = level.left_indent;
    key.first_line_indent = level.first_line_indent;
  }
  key.text_colour = level.text_colour;
  key.shading_colour = level.shading_colour;
  // Suffix and format bits are packed side by side: a bold level with a tab suffix gives 0x109,
  // and italic makes it 0x309. The suffix fills the low eight bits, so flags must start at 0x100.
  key.style = level.suffix_char | (level.bold ? 0x100u : 0u);
  if (IsBullet(level)) {
    key.bullet = level.number;
  } else {
    key.prefix_text = level.prefix_text;
    key.suffix_text = level.suffix_text;
    key.style |= (level.italic ? 0x200u : 0u) | (level.strike ? 0x400u : 0u) | ((level.underline & 0x7u) << 12);
  }
  return key;
}

std::size_t LIST_LEVEL_KEY::Hash::operator()(const LIST_LEVEL_KEY& key) const {
  const std::uint32_t fields[] = {key.owner,
                                  key.level,
                                  key.kind,
                                  key.bullet,
                                  static_cast<std::uint32_t>(key.size),
                                  key.prefix_text,
                                  key.suffix_text,
                                  static_cast<std::uint32_t>(key.left_indent),
                                  static_cast<std::uint32_t>(key.first_line_indent),
                                  key.text_colour,
                                  key.shading_colour,
                                  key.style};
  // Every compared field must be folded in here or at least not contradict operator==. The
  // multiplication after each step makes the position of a value count, and the last shift brings
  // high bits down for tables that use the low ones.
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const std::uint32_t field : fields) hash = (hash ^ field) * 0x100000001B3ull;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

bool EXPORT_LIST_LEVEL::Matches(const EXPORT_LIST_LEVEL& other) const {
  // Only `other` is tested for validity; the caller's own level is taken to be valid. Owner is 0
  // on both sides, so a list level and an override can be compared with each other.
  return other.Valid() && LIST_LEVEL_KEY::Of(*this) == LIST_LEVEL_KEY::Of(other);
}

void EXPORT_LIST_LEVEL::InternTexts(CFStringPool& pool, const std::vector<std::u16string>& strings) {
  // Must run while `descriptor` is still set, since AssignListNumbers clears it before the level
  // is stored. Bullets keep both ids at 0.
  if (IsBullet(*this) || !descriptor) return;
  const Descriptor d(descriptor);
  prefix_text = InternText(pool, strings, d.PrefixString(), d.CharBefore());
  suffix_text = InternText(pool, strings, d.SuffixString(), d.CharAfter());
}

std::uint32_t EXPORT_LIST_LEVEL::BuildText(const CFStringPool& pool, std::u16string& text) const {
  if (IsBullet(*this)) {
    text.push_back(static_cast<char16_t>(number));
    return 1;
  }
  const std::u16string_view prefix = PoolText(pool, prefix_text);
  text.append(prefix);
  text.push_back(u'%');
  // The placeholder names the level 1-based: level 2 with prefix "(" and suffix ")" appends "(%3)"
  // and returns 3, the length up to the end of "%3".
  text.push_back(static_cast<char16_t>(u'1' + std::min(level, kListLevelCount - 1)));
  text.append(PoolText(pool, suffix_text));
  return static_cast<std::uint32_t>(prefix.size() + 2);
}

void CFExport::ResetListCounters() {
  simple_counters_ = LIST_COUNTERS();
  higher_counters_ = LIST_COUNTERS();
}

// Works in stages: make the level, count it, detach it from its source records, look for an
// existing list or instance, and make a new list if num_id is still 0. Lists, instances and lookup
// maps belong to Root(), while the counters and the para_ results belong to this object. A style
// skips both searches and so gets a definition of its own.
void CFExport::AssignListNumbers() {
  CFExport& root = Root();
  std::vector<EXPORT_LIST>& lists = root.lists_;
  std::vector<EXPORT_NUM>& nums = root.nums_;
  EXPORT_STYLE* const style = list_state_.style;

  EXPORT_LIST_LEVEL L;
  if (!MakeListLevel(L, list_state_)) {
    // numId 0 stands for no list. The ilvl is 0 here, because MakeListLevel fails before it sets a
    // level.
    para_num_id_ = 0;
    para_ilvl_ = L.level;
    if (style) {
      style->num_id = 0;
      style->ilvl = L.level;
    }
    return;
  }
  const std::uint32_t lvl = L.level;
  const bool bullet = IsBullet(L);
  const bool numbered_paragraph = !style && !bullet;
  // String ids in a descriptor are relative to where it came from: the document's strings for a
  // style, the current text block's for a paragraph.
  L.InternTexts(root.string_pool_, style ? root.document_strings_ : block_.Strings());

  // Paragraphs that show higher levels count apart from those that do not, so the two sorts
  // neither continue each other's numbers nor share a current instance.
  LIST_COUNTERS& C = (L.flags & kLevelShowsHigher) ? higher_counters_ : simple_counters_;
  if (numbered_paragraph) {
    std::uint32_t& counter = C.counters[lvl][L.kind];
    // The descriptor's number is used for the first paragraph of a kind at this level or on a
    // restart; otherwise the count runs on. With a start of 5 the paragraphs get 5, 6, 7.
    L.number = (!(L.flags & kLevelRestarts) && counter != 0) ? counter + 1 : Descriptor(L.descriptor).Number();
    counter = L.number;
    // A paragraph ends the counts below it, so the next deeper paragraph begins again with its
    // descriptor's number.
    for (std::uint32_t deeper = lvl + 1; deeper < kListLevelCount; ++deeper)
      std::fill(std::begin(C.counters[deeper]), std::end(C.counters[deeper]), 0u);
  }

  L.flags |= kLevelValid;
  if (list_state_.para_format) {
    const ParaFormat format(list_state_.para_format);
    L.left_indent = format.LeftIndent();
    L.first_line_indent = format.FirstLineIndent();
  }
  // Everything the level needs of the records is copied now.
  L.para_format = nullptr;
  L.descriptor = nullptr;
  L.char_format = nullptr;
  L.char_format_extension = nullptr;

  // The mark is the list count at the time the latest style list was made. While it still equals
  // the count, no paragraph has added a list since, and the next paragraph starts a new one
  // instead of joining a style's.
  const bool after_styles = lists.size() != root.style_list_mark_;
  std::uint32_t num_id = 0;
  std::uint32_t current = 0;  // the numbered paragraph's current instance

  if (bullet) {
    L.font = root.symbol_font_;
    if (!style && after_styles) {
      // The first bullet list whose level matches; else the first with
      // that level free.
      const auto found = root.bullet_levels_.find(LIST_LEVEL_KEY::Of(L));
      if (found != root.bullet_levels_.end()) {
        // The map gives a 1-based list index, not a numId; bullets use the first instance of their
        // list.
        num_id = lists[CheckedSlot(found->second, lists.size())].first_num_id;
      } else {
        // There is one cursor per level. Filled slots are never emptied, so it only moves forward
        // and lists already passed need no second look.
        std::uint32_t& cursor = root.bullet_free_[lvl];
        while (cursor < root.bullet_lists_.size() &&
               lists[CheckedSlot(root.bullet_lists_[cursor], lists.size())].levels[lvl].Valid())
          ++cursor;
        if (cursor < root.bullet_lists_.size()) {
          const std::uint32_t index = root.bullet_lists_[cursor];
          FillSlot(lists[index - 1], L);
          root.bullet_levels_.emplace(LIST_LEVEL_KEY::Of(L), index);
          num_id = lists[index - 1].first_num_id;
        }
      }
    }
  } else if (!style && after_styles && C.num_ids[lvl] != 0) {
    // The instance that numbered paragraphs at this level currently belong to, possibly set by a
    // shallower paragraph, as the code at the end fills all deeper levels too.
    const std::uint32_t n = C.num_ids[lvl];
    current = n;
    EXPORT_NUM& instance = nums[CheckedSlot(n, nums.size())];
    const std::size_t list_slot = CheckedSlot(instance.list_index, lists.size());
    const std::uint32_t list_index = instance.list_index;
    EXPORT_LIST& D = lists[list_slot];
    // A restart, or a level that was skipped on the way down, leaves num_id at 0 and so leads to a
    // new list definition below.
    if (!(L.flags & kLevelRestarts) && !C.jumped[lvl]) {
      const bool has_override = instance.override_count > 0 && instance.overrides.size() == kListLevelCount &&
                                instance.overrides[lvl].Valid();
      // An override hides the list's own level, so the comparison has to be with whatever the
      // current instance really shows.
      const EXPORT_LIST_LEVEL& compared = has_override ? instance.overrides[lvl] : D.levels[lvl];
      if (!D.levels[lvl].Valid()) {
        // The list has not used this level yet, so it can take the paragraph's format without an
        // override.
        FillSlot(D, L);
        num_id = D.first_num_id;
      } else if (L.Matches(compared)) {
        num_id = n;
      } else if (has_override && L.Matches(D.levels[lvl])) {
        // The paragraph returns to the list's own format. The first instance never receives
        // overrides, so it shows that format.
        num_id = D.first_num_id;
      } else {
        if (compared.kind == L.kind) {
          // An override replaces the level's start value, so it takes over the one it stands in
          // for. If the third paragraph changes format, L.number goes from 3 back to the list's
          // start, say 1. The running count in C was stored earlier and keeps its 3.
          L.number = compared.number;
          // The instance of D whose override at the level matches; else
          // the first with that override free.
          const LIST_LEVEL_KEY key = LIST_LEVEL_KEY::Of(L, list_index);
          const auto found = root.override_levels_.find(key);
          if (found != root.override_levels_.end()) {
            num_id = found->second;
          } else {
            std::uint32_t& cursor = D.free_override[lvl];
            const std::vector<std::uint32_t>& later = D.later_instances;
            while (cursor < later.size()) {
              const EXPORT_NUM& other = nums[CheckedSlot(later[cursor], nums.size())];
              if (other.overrides.size() != kListLevelCount || !other.overrides[lvl].Valid()) break;
              ++cursor;
            }
            if (cursor < later.size()) {
              num_id = later[cursor];
              EXPORT_NUM& other = nums[num_id - 1];
              // The nine slots are made together at the first override; code elsewhere tests for
              // exactly this size before it reads one.
              if (other.overrides.size() != kListLevelCount) other.overrides.assign(kListLevelCount, EXPORT_LIST_LEVEL());
              other.overrides[lvl] = L;
              ++other.override_count;
              root.override_levels_.emplace(key, num_id);
            }
          }
        }
        // Also reached when the kind differs, in which case no existing instance was searched and
        // L keeps its counted number as the start.
        if (num_id == 0) {
          EXPORT_NUM added;
          added.list_index = list_index;
          added.override_count = 1;
          added.overrides.assign(kListLevelCount, EXPORT_LIST_LEVEL());
          added.overrides[lvl] = L;
          // May move the elements of `nums`, so `instance` and `compared` must not be used from
          // here on.
          nums.push_back(std::move(added));
          num_id = static_cast<std::uint32_t>(nums.size());
          lists[list_slot].later_instances.push_back(num_id);
          // emplace leaves an existing entry alone, so a key keeps leading to the first instance
          // that got it.
          root.override_levels_.emplace(LIST_LEVEL_KEY::Of(L, list_index), num_id);
          lists[list_slot].latest_num_id = num_id;
        }
      }
    }
  }

  if (num_id == 0) {
    // A new list definition with its first instance.
    const std::uint32_t previous_list = current ? nums[current - 1].list_index : 0;
    EXPORT_NUM added;
    // The 1-based index of the list pushed further down. Nothing may be added to `lists` in
    // between, or the instance would refer to another definition.
    added.list_index = static_cast<std::uint32_t>(lists.size() + 1);
    nums.push_back(std::move(added));
    num_id = static_cast<std::uint32_t>(nums.size());

    EXPORT_LIST list;
    list.first_num_id = num_id;
    list.latest_num_id = num_id;
    PresetLevels(list, bullet);
    if (bullet) list.flags |= kListBulleted;
    if (L.flags & kLevelShowsHigher) {
      list.flags |= kListTextsBuildOn | kListMultiLevel;
    } else if (lvl > 0) {
      list.flags |= kListMultiLevel;
    }
    // A new list that begins below level 0 inherits the shallower levels of the one it breaks away
    // from, so that its texts can still show them.
    if (numbered_paragraph && previous_list != 0 && lvl > 0) {
      const EXPORT_LIST& from = lists[CheckedSlot(previous_list, lists.size())];
      for (std::uint32_t i = 0; i < lvl; ++i) {
        list.levels[i] = from.levels[i];
        // The inherited levels start at their present count: if level 0 has reached 3, the new
        // list starts it at 3. A count of 0 becomes 1, and the remainder keeps the kind within the
        // counter table.
        list.levels[i].number = std::max<std::uint32_t>(C.counters[i][list.levels[i].kind % kListKindCount], 1);
      }
    }
    if (style) list.flags |= kListForStyle;
    list.levels[lvl] = L;
    lists.push_back(std::move(list));
    const std::uint32_t index = static_cast<std::uint32_t>(lists.size());
    if (bullet) {
      root.bullet_lists_.push_back(index);
      root.bullet_levels_.emplace(LIST_LEVEL_KEY::Of(L), index);
    }
    // Makes the mark equal to the list count again, which stops the next paragraph from searching
    // the existing lists.
    if (style) root.style_list_mark_ = index;
  }

  para_num_id_ = num_id;
  para_ilvl_ = lvl;
  if (numbered_paragraph) {
    // Marks the levels skipped on the way down. After level 0 a paragraph at level 2 sets
    // jumped[1], so a later one at level 1 starts a new list; its own pass through here clears the
    // mark again.
    std::fill(C.jumped + lvl, C.jumped + kListLevelCount, std::uint8_t{0});
    for (std::int64_t between = static_cast<std::int64_t>(C.last_level) + 1; between < lvl; ++between)
      C.jumped[between] = 1;
    C.last_level = static_cast<std::int32_t>(lvl);
    // Deeper levels follow this instance, while shallower ones keep theirs, so that a return to
    // level 0 continues the earlier list.
    std::fill(C.num_ids + lvl, C.num_ids + kListLevelCount, num_id);
  }
  if (style) {
    style->num_id = num_id;
    style->ilvl = lvl;
    // Makes numbered paragraphs that follow start afresh rather than continue a count or an
    // instance from before the style.
    ResetListCounters();
  }
}

void CFExport::BuildLevelTexts(const EXPORT_LIST& list, const CFStringPool& pool, LEVEL_TEXTS& texts,
                               std::uint32_t level_count) {
  texts.text.clear();
  const std::uint32_t count = std::min(level_count, kListLevelCount);
  // The ends are cumulative. Three levels with "." as suffix give "%1.%2.%3." and level ends 3, 6
  // and 9; entries from `count` on keep what an earlier call left there.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t start = texts.text.size();
    const std::uint32_t number = list.levels[i].BuildText(pool, texts.text);
    texts.level_end[i] = static_cast<std::uint32_t>(texts.text.size());
    texts.number_end[i] = (list.flags & kListTextsBuildOn) ? static_cast<std::uint32_t>(start + number) : number;
  }
}

void CFExport::WriteNumbering() {
  if (!package_ || lists_.empty()) return;
  CFDocumentWriter* document = CreatePart(kNumberingPartName, CT_numbering, nullptr);
  if (!document) return;
  CFElementWriter* root = document->CreateRoot(EL_numbering, NS_w);

  LEVEL_TEXTS texts;
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    const EXPORT_LIST& list = lists_[i];
    CFElementWriter* abstract = root->AddChild(EL_abstractNum, NS_w);
    abstract->SetAttr(AT_abstractNumId, kW, DecimalText(static_cast<std::int64_t>(i)));
    const bool multi = (list.flags & kListMultiLevel) != 0;
    abstract->AddChild(EL_multiLevelType, NS_w)->SetAttr(AT_val, kW, multi ? u"multilevel" : u"singleLevel");
    // A list that is not multi-level has used level 0 only, so its other presets are not written.
    const std::uint32_t count = multi ? kListLevelCount : 1;
    BuildLevelTexts(list, string_pool_, texts, count);
    for (std::uint32_t level = 0; level < count; ++level)
      WriteNumberingLevel(abstract, list.levels[level], texts, list);
  }

  // A second loop is needed, because the numbering schema wants all w:abstractNum elements before
  // the first w:num.
  for (std::size_t n = 0; n < nums_.size(); ++n) {
    const EXPORT_NUM& instance = nums_[n];
    const EXPORT_LIST& list = lists_[CheckedSlot(instance.list_index, lists_.size())];
    CFElementWriter* num = root->AddChild(EL_num, NS_w);
    num->SetAttr(AT_numId, kW, DecimalText(static_cast<std::int64_t>(n + 1)));
    // abstractNumId was written 0-based above, whereas list_index is 1-based.
    num->AddChild(EL_abstractNumId, NS_w)->SetAttr(AT_val, kW, DecimalText(instance.list_index - 1));
    if (instance.override_count <= 0 || instance.overrides.size() != kListLevelCount) continue;
    for (std::uint32_t i = 0; i < kListLevelCount; ++i) {
      const EXPORT_LIST_LEVEL& level = instance.overrides[i];
      if (!level.Valid()) continue;
      // Takes the texts below level i from the list and then adds the override's own, so that a
      // text that builds on them stays complete: an override at level 1 with suffix ")" gives
      // "%1.%2)".
      BuildLevelTexts(list, string_pool_, texts, i);
      level.BuildText(string_pool_, texts.text);
      texts.level_end[i] = static_cast<std::uint32_t>(texts.text.size());
      CFElementWriter* override_element = num->AddChild(EL_lvlOverride, NS_w);
      override_element->SetAttr(AT_ilvl, kW, DecimalText(i));
      WriteNumberingLevel(override_element, level, texts, list);
    }
  }
  root->Finish();
}

// Writes one w:lvl, for a definition or inside an override. The children are added in the order
// the schema prescribes, so a new one has to go in at its proper place.
void CFExport::WriteNumberingLevel(CFElementWriter* parent, const EXPORT_LIST_LEVEL& level,
                                   const LEVEL_TEXTS& texts, const EXPORT_LIST& list) {
  const std::uint32_t ilvl = std::min(level.level, kListLevelCount - 1);
  const bool valid = level.Valid();
  const bool bullet_list = (list.flags & kListBulleted) != 0;
  // A preset's suffix_char is 0, which would come out as "nothing"; unused levels are given a tab
  // instead.
  const std::uint8_t suffix = valid ? level.suffix_char : kSuffixTab;

  CFElementWriter* lvl = parent->AddChild(EL_lvl, NS_w);
  lvl->SetAttr(AT_ilvl, kW, DecimalText(ilvl));
  // In a bullet list `number` holds the bullet character, which must not end up as a start value.
  const std::uint32_t start = (!valid || bullet_list || level.number == 0) ? 1 : level.number;
  lvl->AddChild(EL_start, NS_w)->SetAttr(AT_val, kW, DecimalText(start));
  lvl->AddChild(EL_numFmt, NS_w)->SetAttr(AT_val, kW, GetNumFmtName(level.kind));
  // pstyle_number is 1-based, and 0 means that the level was not made for a style.
  if (level.pstyle_number >= 1 && static_cast<std::size_t>(level.pstyle_number) <= styles_.size()) {
    const std::u16string& id = styles_[level.pstyle_number - 1].style_id;
    if (!id.empty()) lvl->AddChild(EL_pStyle, NS_w)->SetAttr(AT_val, kW, id);
  }
  lvl->AddChild(EL_suff, NS_w)->SetAttr(AT_val, kW, SuffixName(suffix));

  if (bullet_list) {
    const char16_t c =
        (level.kind == kListBullet && level.number != 0 && level.number <= 0xFFFF) ? static_cast<char16_t>(level.number)
                                                                                    : kDefaultBulletChar;
    lvl->AddChild(EL_lvlText, NS_w)->SetAttr(AT_val, kW, std::u16string_view(&c, 1));
  } else {
    const std::size_t end = std::min<std::size_t>(texts.level_end[ilvl], texts.text.size());
    std::size_t from = 0;
    // From the example "%1.%2.%3.", level 2 takes all nine characters when the texts build on each
    // other, and otherwise only those from 6 on, "%3.".
    if (!(list.flags & kListTextsBuildOn) && ilvl > 0) from = std::min<std::size_t>(texts.level_end[ilvl - 1], end);
    lvl->AddChild(EL_lvlText, NS_w)->SetAttr(AT_val, kW, std::u16string_view(texts.text).substr(from, end - from));
  }

  const std::int32_t left = level.left_indent;
  const std::int32_t first = level.first_line_indent;
  if (left != 0 || first != 0) {
    CFElementWriter* ppr = lvl->AddChild(EL_pPr, NS_w);
    // The tab stop comes first: w:tabs precedes w:ind in paragraph properties.
    if (first < 0 && left != 0 && suffix == kSuffixTab) {
      // With a hanging indent the tab after the number must stop where the following lines begin:
      // for left 720 and first line -360 the number stands at 360 and the text at 720.
      CFElementWriter* tab = ppr->AddChild(EL_tabs, NS_w)->AddChild(EL_tab, NS_w);
      tab->SetAttr(AT_val, kW, u"num");
      tab->SetAttrInt(AT_pos, kW, left);
    }
    CFElementWriter* ind = ppr->AddChild(EL_ind, NS_w);
    ind->SetAttrInt(AT_left, kW, left);
    if (first < 0) {
      // w:hanging takes the positive distance. Widening before the negation keeps the smallest
      // 32-bit value from overflowing.
      ind->SetAttr(AT_hanging, kW, DecimalText(-static_cast<std::int64_t>(first)));
    } else {
      ind->SetAttrInt(AT_firstLine, kW, first);
    }
  }

  // Unused levels have no number format to describe and end here.
  if (!valid) return;
  CFElementWriter* rpr = lvl->AddChild(EL_rPr, NS_w);
  if (level.font >= 1 && level.font <= fonts_.size()) {
    const std::u16string face = GetCharFormatFontName(fonts_[level.font - 1]);
    CFElementWriter* fonts = rpr->AddChild(EL_rFonts, NS_w);
    fonts->SetAttr(AT_hint, kW, u"default");
    fonts->SetAttr(AT_ascii, kW, face);
    fonts->SetAttr(AT_hAnsi, kW, face);
    fonts->SetAttr(AT_eastAsia, kW, face);
  }
  // Off is written out as well, since a number otherwise picks up the formatting of its paragraph
  // mark.
  rpr->AddChild(EL_b, NS_w)->SetAttr(AT_val, kW, OnOff(level.bold));
  // Italic, strike and underline are left out for bullets in line with LIST_LEVEL_KEY::Of, which
  // does not compare them: paragraphs sharing a bullet level may differ there.
  rpr->AddChild(EL_i, NS_w)->SetAttr(AT_val, kW, OnOff(level.italic && !bullet_list));
  rpr->AddChild(EL_strike, NS_w)->SetAttr(AT_val, kW, OnOff(level.strike && !bullet_list));
  std::u16string colour;
  WriteColorAttribute(level.text_colour, colour, false);
  rpr->AddChild(EL_color, NS_w)->SetAttr(AT_val, kW, colour);
  rpr->AddChild(EL_position, NS_w)->SetAttrInt(AT_val, kW, 0);
  // Rounding can yield 0 for very small heights, -4 for instance; such a level gets no w:sz.
  if (level.size > 0) rpr->AddChild(EL_sz, NS_w)->SetAttrInt(AT_val, kW, level.size);
  std::u16string_view underline = u"none";
  if (!bullet_list && (level.underline & 0x7)) {
    // When several bits are set, words wins over double, and whatever else remains within the mask
    // becomes single.
    underline = (level.underline & kUnderlineWords)    ? u"words"
                : (level.underline & kUnderlineDouble) ? u"double"
                                                       : u"single";
  }
  rpr->AddChild(EL_u, NS_w)->SetAttr(AT_val, kW, underline);
  WriteShading(rpr, level.shading_colour);
}
