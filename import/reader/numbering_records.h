// The numbering definitions and instances of the numbering part, with the
// running counters of their levels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/reader/property_list.h"

inline constexpr int kListLevelCount = 9;
inline constexpr int kNumberFormatCount = 8;

// LIST_LEVEL::number_format: rows of bullet, decimal, lowerLetter,
// lowerRoman, none, numberInDash, upperLetter, upperRoman.
enum NumberFormat : int {
  NUMFMT_BULLET = 0,
  NUMFMT_DECIMAL = 1,  // the default
  NUMFMT_LOWER_LETTER = 2,
  NUMFMT_LOWER_ROMAN = 3,
  NUMFMT_NONE = 4,
  NUMFMT_NUMBER_IN_DASH = 5,
  NUMFMT_UPPER_LETTER = 6,
  NUMFMT_UPPER_ROMAN = 7,
};

// LIST_LEVEL::flags.
inline constexpr std::uint32_t kLevelTentative = 0x1;
inline constexpr std::uint32_t kLevelLegal = 0x2;
inline constexpr std::uint32_t kLevelLegacy = 0x4;
inline constexpr std::uint32_t kLevelNumbered = 0x8;    // numbered at least once
inline constexpr std::uint32_t kLevelCounterUsed = 0x10;
inline constexpr std::uint32_t kLevelPassedOver = 0x40;
inline constexpr std::uint32_t kLevelNamesHigher = 0x100;  // the text names a higher level before its own
inline constexpr std::uint32_t kLevelMorePlaceholders = 0x200;
inline constexpr std::uint32_t kLevelUndefined = 0x400;

struct LIST_LEVEL {
  int level = 0;
  int restart_level = 0;
  int start = 1;
  int number_format = NUMFMT_DECIMAL;
  int suffix = 9;  // 9 tab, 32 space, 1 nothing
  int legacy_indent = 0;
  int legacy_space = 0;
  std::u16string paragraph_style;
  PROPERTY_LIST paragraph_list;
  PROPERTY_LIST run_list;
  std::uint32_t flags = 0;
  std::u16string text;
  int own_placeholder = 0;  // 1-based index of its own "%", 0 none
  int prefix_string = 0;    // ids in the object-name pool
  int suffix_string = 0;
  int char_before = 0;
  int char_after = 0;
  int counter = 0;
  int restart_marker = 0;
  int override_link = 0;  // 1-based override level that replaces it, 0 none
};

// ABSTRACT_NUM::flags.
inline constexpr std::uint32_t kDefinitionStarted = 0x1;
inline constexpr std::uint32_t kDefinitionNamesHigher = 0x2;
inline constexpr std::uint32_t kDefinitionHasLevels = 0x4;
inline constexpr std::uint32_t kDefinitionProcessed = 0x8;

struct ABSTRACT_NUM {
  int id = 0;
  int multi_level_type = 2;  // hybridMultilevel, multilevel, singleLevel
  std::uint32_t template_id = 0;
  LIST_LEVEL levels[kListLevelCount];
  int current_level = 0;  // level of the previous use + 1, 0 before any use
  int deepest_level = 0;
  std::uint32_t flags = 0;
  const LIST_LEVEL* last_used[kListLevelCount] = {};  // the override level last used at each level, null none
};

// LEVEL_OVERRIDE::flags.
inline constexpr std::uint32_t kOverrideStartGiven = 0x1;
inline constexpr std::uint32_t kOverrideStartApplied = 0x2;

struct LEVEL_OVERRIDE {
  int level = 0;
  int override_level = 0;  // 1-based into the instance's override levels, 0 none
  int start_override = 0;
  std::uint32_t flags = 0;
};

struct NUM_INSTANCE {
  int id = 0;
  int abstract_id = -1;
  int definition = -1;  // index of the resolved ABSTRACT_NUM, -1 none
  std::vector<LIST_LEVEL> override_levels;
  std::vector<LEVEL_OVERRIDE> overrides;  // sorted by level
};

// The numbering of the last paragraph at one level, and of one key (level,
// format) for runs of consecutive numbers.
struct LEVEL_STATE {
  int list_identity = 0;
  const LIST_LEVEL* level = nullptr;
};
struct NUMBER_RUN_STATE {
  int list_identity = 0;
  int first = 0;
  int last = 0;
};
