// An imported style (STYLE_RECORD): its identity, its properties, the
// property lists that its users replay, its table-style conditions and its
// host style number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "import/reader/formatting_records.h"
#include "import/reader/property_list.h"

// STYLE_RECORD::type: rows of character, numbering, paragraph, table.
enum StyleType : int {
  STYLE_TYPE_UNKNOWN = -1,
  STYLE_TYPE_CHARACTER = 0,
  STYLE_TYPE_NUMBERING = 1,
  STYLE_TYPE_PARAGRAPH = 2,  // the default
  STYLE_TYPE_TABLE = 3,
};

// STYLE_RECORD::flags.
inline constexpr std::uint32_t kStyleCustom = 0x1;
inline constexpr std::uint32_t kStyleDefault = 0x2;
inline constexpr std::uint32_t kStyleBaseResolved = 0x4;
inline constexpr std::uint32_t kStyleInheriting = 0x8;
inline constexpr std::uint32_t kStyleHostStyle = 0x10;
inline constexpr std::uint32_t kStyleInherited = 0x20;

// The 13 kinds of w:tblStylePr, in name order.
inline constexpr int kTableStyleKindCount = 13;

// The property lists of one table-style condition.
struct TABLE_STYLE_CONDITION {
  PROPERTY_LIST table_list;
  PROPERTY_LIST row_list;
  PROPERTY_LIST cell_list;
  PROPERTY_LIST paragraph_list;
  PROPERTY_LIST run_list;
};

struct STYLE_RECORD {
  std::u16string style_id;
  int builtin = -1;  // built-in style number, negative when unrecognised
  int type = STYLE_TYPE_PARAGRAPH;
  std::uint32_t flags = 0;
  std::u16string name;
  std::u16string based_on;
  std::u16string next;
  std::u16string link;
  int based_on_index = 0;  // 1-based, 0 none
  PARA_PROPS para;
  RUN_PROPS run;
  PROPERTY_LIST paragraph_list;
  PROPERTY_LIST run_list;
  PROPERTY_LIST table_list;
  PROPERTY_LIST row_list;
  PROPERTY_LIST cell_list;
  std::uint32_t run_present = 0;
  std::uint32_t complex_present = 0;
  std::uint16_t host_number = 0;
  TABLE_STYLE_CONDITION conditions[kTableStyleKindCount];
  // Kinds with entries: table, row or cell lists; table; row; cell;
  // paragraph; run (bits by kind as in the table-style masks).
  std::uint32_t condition_mask = 0;
  std::uint32_t table_mask = 0;
  std::uint32_t row_mask = 0;
  std::uint32_t cell_mask = 0;
  std::uint32_t paragraph_mask = 0;
  std::uint32_t run_mask = 0;
  int condition_being_read = -1;
};

// The first style of each styleId (1-based), found by a view of the id
// without making a string of it.
struct STYLE_ID_HASH {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view id) const noexcept { return std::hash<std::u16string_view>{}(id); }
};
using STYLE_ID_MAP = std::unordered_map<std::u16string, int, STYLE_ID_HASH, std::equal_to<>>;
