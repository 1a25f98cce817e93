// The records of the package layer that the import reads: content-type
// entries, relationships and the slots of the standard parts.
#pragma once

#include <string>

#include "foundation/package/part_uri.h"  // TARGET_MODE
#include "foundation/vocabulary/package_names.h"

// A Default (name = its Extension), an Override (name = its PartName) or a
// standard part (name = its part name).
struct CONTENT_TYPE_ENTRY {
  std::u16string name;
  CONTENT_TYPE type = kNotInTable;
};

struct RELATIONSHIP_RECORD {
  std::u16string id;
  RELATIONSHIP_TYPE type = kNotInTable;
  std::u16string target;  // "NULL" / "null" is stored empty
  int target_mode = TARGET_MODE_INTERNAL;  // TARGET_MODE_NONE for a TargetMode other than the two words
};

// The slots of the standard parts.
enum STANDARD_PART : int {
  STANDARD_MAIN_DOCUMENT = 0,
  STANDARD_STYLES = 1,
  STANDARD_THEME = 2,
  STANDARD_SETTINGS = 3,
  STANDARD_FONT_TABLE = 4,
  STANDARD_CORE_PROPERTIES = 5,
  STANDARD_EXTENDED_PROPERTIES = 6,
  STANDARD_CUSTOM_PROPERTIES = 7,
  STANDARD_NUMBERING = 8,
};
inline constexpr int kStandardPartCount = 9;
