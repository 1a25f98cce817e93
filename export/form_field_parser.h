// The properties of a host form field (FORMTEXT, FORMCHECKBOX, FORMDROPDOWN)
// read from its mark data: the instruction string, then one property per
// NUL-terminated string, either as a switch ("\default \"abc\"", "checked")
// or in the markup's own form ("w:default w:val=\"abc\"").
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/util/form_field_props.h"

// Resets `props` and sets the kind of the field type (FT_FORMTEXT: text
// input with value 0; FT_FORMCHECKBOX: check box; FT_FORMDROPDOWN: drop-down
// list with flag kFormFieldDropDown).
void SetFormFieldKind(FORM_FIELD_PROPS& props, int field_type);

// SetFormFieldKind, then the properties of the UTF-16 mark data in
// [begin, end) (an odd last byte is not read). Unknown keywords and values
// that do not fit a property are skipped; nothing here fails.
void ParseFormFieldProps(FORM_FIELD_PROPS& props, int field_type, const std::uint8_t* begin,
                         const std::uint8_t* end);

// The name of a text-input type (0 "regular" .. 5 "calculated"); empty
// for any other number.
std::u16string_view FormFieldTextTypeName(int type);
