// FORM_FIELD_PROPS: the properties of a legacy form field (w:ffData), which
// the export fills from a host field and the import from the markup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Flag bits.
inline constexpr std::uint32_t kFormFieldEnabled = 0x1;
inline constexpr std::uint32_t kFormFieldCalculateOnExit = 0x2;
inline constexpr std::uint32_t kFormFieldDropDown = 0x4;
inline constexpr std::uint32_t kFormFieldHelpTextLiteral = 0x8;
inline constexpr std::uint32_t kFormFieldStatusTextLiteral = 0x10;
inline constexpr std::uint32_t kFormFieldAutoCheckBoxSize = 0x20;

// Kinds.
inline constexpr int kFormFieldReset = -1;
inline constexpr int kFormFieldTextInput = 0;
inline constexpr int kFormFieldCheckBox = 1;
inline constexpr int kFormFieldDropDownList = 2;

// Value after a reset: not set.
inline constexpr int kFormFieldNoValue = 25;

// A new record is in its reset state (the defaults below); destruction
// releases the strings.
struct FORM_FIELD_PROPS {
  std::u16string name;
  std::u16string default_text;
  std::u16string format;
  std::u16string help_text;
  std::u16string status_text;
  std::u16string entry_macro;
  std::u16string exit_macro;
  int kind = kFormFieldReset;
  int value = kFormFieldNoValue;  // the check box's state or the drop-down's result
  std::uint32_t flags = kFormFieldEnabled | kFormFieldAutoCheckBoxSize;
  int text_input_type = 0;  // 0 regular text .. 5 calculated
  int max_length = 0;
  int check_box_size = 0;
  int default_value = 0;  // the check box's default state, or the drop-down's default entry
  std::vector<std::u16string> entries;  // the drop-down entries
};

// Back to the reset state: kind -1, value 25, flags 0x21, the four numbers
// 0, the seven strings and the entries emptied.
void ResetFormFieldProps(FORM_FIELD_PROPS& props);
