// The export's model of lists: the host keeps no list objects, only a list
// descriptor on every numbered paragraph and paragraph style, from which
// the export rebuilds list definitions (w:abstractNum) and list instances
// (w:num).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/char_format.h"
#include "foundation/hostblock/para_format.h"

struct EXPORT_STYLE;
class CFStringPool;

constexpr unsigned kListLevelCount = 9;
constexpr unsigned kListKindCount = 8;
constexpr std::uint32_t kListColourNotSet = 0xFF000000;

// Flags of a list level.
constexpr std::uint32_t kLevelValid = 0x1;
constexpr std::uint32_t kLevelFromStyle = 0x2;
constexpr std::uint32_t kLevelRestarts = 0x4;
constexpr std::uint32_t kLevelShowsHigher = 0x8;

// Flags of a list definition.
constexpr std::uint32_t kListTextsBuildOn = 0x1;
constexpr std::uint32_t kListMultiLevel = 0x2;
constexpr std::uint32_t kListBulleted = 0x4;
constexpr std::uint32_t kListForStyle = 0x8;

// What a paragraph or a style hands to the list numbering: the leading
// fields of EXPORT_LIST_LEVEL.
struct LIST_NUMBER_STATE {
  EXPORT_STYLE* style = nullptr;  // a style's list; null for a paragraph
  const std::uint8_t* para_format = nullptr;  // HOST_PARA_FORMAT
  const std::uint8_t* descriptor = nullptr;   // HOST_LIST_DESCRIPTOR
  const std::uint8_t* char_format = nullptr;  // HOST_CHAR_FORMAT of the number
  const std::uint8_t* char_format_extension = nullptr;
  std::int32_t style_number = 0;  // 1-based host style number of a style's list
  std::uint32_t font = 0;         // 1-based index into the export font list, 0 none
  std::uint32_t text_colour = kListColourNotSet;
  std::uint32_t shading_colour = kListColourNotSet;
  std::int32_t position = 0;  // the vertical position word
};

struct EXPORT_LIST_LEVEL : LIST_NUMBER_STATE {
  std::uint32_t kind = 0;    // 2 bullet, 3 decimal .. 7 lower-case roman
  std::uint32_t level = 0;   // 0..8
  std::uint32_t number = 0;  // start or current number; the bullet character of a bullet level
  std::int32_t size = 0;     // half-points, -1 not set
  std::uint32_t prefix_text = 0;  // ids in the export's string pool, 0 none
  std::uint32_t suffix_text = 0;
  std::int32_t left_indent = 0;
  std::int32_t first_line_indent = 0;
  std::int32_t pstyle_number = 0;
  std::uint32_t flags = 0;

  // What the level needs of the records it was made from, copied when it
  // is made: the pointers above point into buffers that the export reuses
  // for the next paragraph and into text blocks that it moves past, so a
  // stored level never reads through them (they are null once stored).
  std::uint8_t suffix_char = 0;  // the descriptor's suffix character
  std::uint8_t underline = 0;    // underline bits of the number's format
  bool bold = false;
  bool italic = false;
  bool strike = false;

  bool Valid() const { return (flags & kLevelValid) != 0; }
  bool Matches(const EXPORT_LIST_LEVEL& other) const;
  // The prefix and suffix text ids from the descriptor: the strings it
  // names in `strings` (1-based ids), else its characters before and after.
  void InternTexts(CFStringPool& pool, const std::vector<std::u16string>& strings);
  // Appends the level's text to `text`; returns the length of the appended
  // text up to the end of its number part.
  std::uint32_t BuildText(const CFStringPool& pool, std::u16string& text) const;
};

void InitListLevel(EXPORT_LIST_LEVEL& level);
// The level of a paragraph's or style's list; false when it has none.
bool MakeListLevel(EXPORT_LIST_LEVEL& level, const LIST_NUMBER_STATE& state);
// The w:numFmt value of a numbering kind.
std::u16string_view GetNumFmtName(std::uint32_t kind);

// What EXPORT_LIST_LEVEL::Matches compares, as one value: two valid levels
// match exactly when their keys are equal, so that the list numbering finds
// a matching level by a lookup instead of a walk over every list. `owner`
// tells apart the keys of different lists' overrides (0 for list levels).
struct LIST_LEVEL_KEY {
  std::uint32_t owner = 0;
  std::uint32_t level = 0;
  std::uint32_t kind = 0;
  std::uint32_t bullet = 0;
  std::int32_t size = 0;
  std::uint32_t prefix_text = 0;
  std::uint32_t suffix_text = 0;
  std::int32_t left_indent = 0;  // only with a tab suffix
  std::int32_t first_line_indent = 0;
  std::uint32_t text_colour = 0;
  std::uint32_t shading_colour = 0;
  std::uint32_t style = 0;  // suffix character, underline bits 0x7, bold, italic, strike

  static LIST_LEVEL_KEY Of(const EXPORT_LIST_LEVEL& level, std::uint32_t owner = 0);
  bool operator==(const LIST_LEVEL_KEY&) const = default;
  struct Hash {
    std::size_t operator()(const LIST_LEVEL_KEY& key) const;
  };
};

// One list definition.
struct EXPORT_LIST {
  EXPORT_LIST_LEVEL levels[kListLevelCount];
  std::uint32_t first_num_id = 0;
  std::uint32_t latest_num_id = 0;
  std::uint32_t flags = 0;
  // The numIds of the list's instances after the first, in order, and for
  // each level the position among them of the first that may still have
  // a free override there (overrides are taken in this order, never given
  // back).
  std::vector<std::uint32_t> later_instances;
  std::uint32_t free_override[kListLevelCount] = {};
};

// One list instance; its numId is its 1-based position.
struct EXPORT_NUM {
  std::uint32_t list_index = 0;  // 1-based
  std::int32_t override_count = 0;
  std::vector<EXPORT_LIST_LEVEL> overrides;  // nine, or empty until the first override
};

// One set of list counters.
struct LIST_COUNTERS {
  std::uint32_t counters[kListLevelCount][kListKindCount] = {};
  std::uint32_t num_ids[kListLevelCount] = {};
  std::uint8_t jumped[kListLevelCount] = {};
  std::int32_t last_level = 0;
};

// The level texts of one list (built while numbering.xml is written): the
// texts of the levels one after another, the end of each level's text and
// the end of its number part (within the whole text when the list's texts
// build on each other, else within the level's own text).
struct LEVEL_TEXTS {
  std::u16string text;
  std::uint32_t level_end[kListLevelCount] = {};
  std::uint32_t number_end[kListLevelCount] = {};
};
