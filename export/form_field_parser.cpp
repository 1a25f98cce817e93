// Form-field properties from a host field's mark data.
#include "export/form_field_parser.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "foundation/util/le_bytes.h"
#include "foundation/util/number_parsers.h"
#include "foundation/util/string_helpers.h"
#include "foundation/vocabulary/field_keywords.h"

namespace {

// Each value is also the index of its keyword in kPropertyNames, and FindProperty returns that
// index directly. A new property needs an entry at the same place in both lists, and that place is
// fixed by the sort order of the keywords.
enum Property {
  kCalcOnExit,
  kChecked,
  kDefault,
  kEnabled,
  kEntryMacro,
  kExitMacro,
  kFormat,
  kHelpText,
  kListEntry,
  kMaxLength,
  kName,
  kResult,
  kSize,
  kSizeAuto,
  kStatusText,
  kType,
  kPropertyCount
};

// In the order of Property, which is code-unit order.
constexpr std::u16string_view kPropertyNames[kPropertyCount] = {
    u"calcOnExit", u"checked", u"default", u"enabled",  u"entryMacro", u"exitMacro",
    u"format",     u"helpText", u"listEntry", u"maxLength", u"name",       u"result",
    u"size",       u"sizeAuto", u"statusText", u"type"};

// The position of a name is the number stored in text_input_type, for example 2 for "date", so the
// order must not change.
constexpr std::u16string_view kTextTypeNames[] = {u"regular",     u"number",      u"date",
                                                  u"currentDate", u"currentTime", u"calculated"};

constexpr bool IsBlank(char16_t c) { return c <= 32; }
constexpr bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Binary search, which depends on the sorted order of kPropertyNames. Case counts: "Checked" sorts
// before "calcOnExit", the search stops at index 0, the names differ and the result is -1.
int FindProperty(std::u16string_view keyword) {
  const auto* end = std::end(kPropertyNames);
  const auto* at = std::lower_bound(std::begin(kPropertyNames), end, keyword);
  return at != end && *at == keyword ? static_cast<int>(at - std::begin(kPropertyNames)) : -1;
}

// A property's value as its string gives it.
struct PropertyValue {
  // Tells a property without a value from one with an empty value: "checked" alone leaves this
  // false, while a default of "" sets it with empty text.
  bool present = false;
  std::u16string text;
  bool autotext = false;  // the "type" attribute was "autotext"
};

// The characters of an attribute value with its character references
// decoded; a reference that is not known keeps its "&".
void DecodeAttributeValue(std::u16string_view value, std::u16string& out) {
  out.clear();
  std::size_t semicolon = 0;  // the next ";" at or after the current "&"
  bool searched = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (c != u'&') {
      out.push_back(c);
      continue;
    }
    // The search moves forward only, so that a value of many "&" stays linear.
    if (!searched || (semicolon != std::u16string_view::npos && semicolon < i)) {
      // A position found earlier is kept while it lies ahead of the current "&". In "&a&lt;" the
      // ";" at 5 serves the "&" at 0 and again the one at 2.
      semicolon = value.find(u';', i + 1);
      searched = true;
    }
    if (semicolon != std::u16string_view::npos) {
      const char16_t decoded = DecodeCharRef(value.substr(i + 1, semicolon - i - 1));
      if (decoded != 0) {
        out.push_back(decoded);
        // The loop's own increment then steps past the ";".
        i = semicolon;
        continue;
      }
    }
    out.push_back(u'&');
  }
}

// Attribute assignments w:NAME=qVALUEq from `at`; "val" gives the value and
// "type" tells whether it is "autotext". Stops at the first text that is no
// assignment.
void ReadAttributes(std::u16string_view s, std::size_t at, PropertyValue& value) {
  // One buffer serves the whole loop, so the value is copied out of it for "val".
  std::u16string decoded;
  for (;;) {
    while (at < s.size() && IsBlank(s[at])) ++at;
    // The lower-case "w:" is required here, although ParseProperty also takes "W:" before the
    // keyword.
    if (at + 2 > s.size() || s[at] != u'w' || s[at + 1] != u':') return;
    at += 2;
    const std::size_t name_start = at;
    while (at < s.size() && IsLetter(s[at])) ++at;
    const std::u16string_view name = s.substr(name_start, at - name_start);
    // Both "=" and the unit after it must exist before they are read. That unit becomes the
    // closing delimiter too, whatever it is, except that an apostrophe ends the reading.
    if (at + 1 >= s.size() || s[at] != u'=' || s[at + 1] == u'\'') return;
    const char16_t quote = s[at + 1];
    at += 2;
    // Without a closing quote the value runs to the end of the string, and the next pass then
    // returns.
    const std::size_t close = std::min(s.find(quote, at), s.size());
    DecodeAttributeValue(s.substr(at, close - at), decoded);
    at = close < s.size() ? close + 1 : close;
    if (name == u"val") {
      value.present = true;
      value.text = decoded;
    } else if (name == u"type") {
      // Kept apart from the text, so "type" may stand before or after "val"; of repeated
      // attributes the last one counts.
      value.autotext = decoded == u"autotext";
    }
  }
}

// 1 true, 0 false, -1 neither.
int ReadBoolean(const PropertyValue& value) {
  // A bare keyword switches its property on. A value that is present but empty matches no word
  // below and gives -1.
  if (!value.present) return 1;
  const std::u16string_view t = value.text;
  if (t == u"0" || t == u"false" || t == u"off") return 0;
  if (t == u"1" || t == u"on" || t == u"true") return 1;
  return -1;
}

// A number that is not negative, or -1.
int ReadNumber(const PropertyValue& value) {
  if (!value.present || value.text.empty()) return -1;
  const char16_t c = value.text[0];
  // Text that starts with a blank or a letter is refused before ParseInt sees it.
  if (c != u'-' && c != u'+' && !(c >= u'0' && c <= u'9')) return -1;
  const std::int32_t n = ParseInt(value.text, true);
  return n < 0 ? -1 : n;
}

void SetFlag(FORM_FIELD_PROPS& props, std::uint32_t flag, bool on) {
  if (on) {
    props.flags |= flag;
  } else {
    props.flags &= ~flag;
  }
}

// Stores one value if it suits the field type. Where a property belongs to another type, or its
// value cannot be read, `props` keeps what it had; repeated properties overwrite, except list
// entries, which add up.
void ApplyProperty(FORM_FIELD_PROPS& props, int field_type, int property, const PropertyValue& value) {
  const bool text = field_type == FT_FORMTEXT;
  const bool check_box = field_type == FT_FORMCHECKBOX;
  const bool drop_down = field_type == FT_FORMDROPDOWN;
  switch (property) {
    case kEnabled:
    case kCalcOnExit:
    case kSizeAuto: {
      if (property == kSizeAuto && !check_box) return;
      const int b = ReadBoolean(value);
      if (b < 0) return;
      const std::uint32_t flag = property == kEnabled      ? kFormFieldEnabled
                                 : property == kCalcOnExit ? kFormFieldCalculateOnExit
                                                           : kFormFieldAutoCheckBoxSize;
      SetFlag(props, flag, b == 1);
      return;
    }
    case kChecked: {
      // -1 stands for the wrong field type as well as for an unreadable value, so one test rejects
      // both.
      const int b = check_box ? ReadBoolean(value) : -1;
      if (b >= 0) props.value = b;
      return;
    }
    case kDefault:
      if (text) {
        if (value.present) props.default_text = value.text;
      } else if (check_box) {
        const int b = ReadBoolean(value);
        if (b >= 0) props.default_value = b;
      } else if (drop_down) {
        const int n = ReadNumber(value);
        // 24 is the highest number kept: 24 stays 24 and 25 becomes 0, whereas kResult turns 25
        // into kFormFieldNoValue.
        if (n >= 0) props.default_value = n > 24 ? 0 : n;
      }
      return;
    case kResult: {
      const int n = drop_down ? ReadNumber(value) : -1;
      if (n >= 0) props.value = n > 24 ? kFormFieldNoValue : n;
      return;
    }
    case kMaxLength: {
      const int n = text ? ReadNumber(value) : -1;
      if (n >= 0) props.max_length = n;
      return;
    }
    case kSize: {
      const int n = ReadNumber(value);
      if (n < 0) return;
      props.check_box_size = n;
      // An explicit size ends automatic sizing. A later "sizeAuto" sets the flag again but leaves
      // check_box_size as it is, so the order of the two strings matters.
      props.flags &= ~kFormFieldAutoCheckBoxSize;
      return;
    }
    case kType: {
      if (!text || !value.present) return;
      const auto* at = std::find(std::begin(kTextTypeNames), std::end(kTextTypeNames), value.text);
      // An unknown name selects 0, "regular", and does not keep the earlier type.
      props.text_input_type = at == std::end(kTextTypeNames) ? 0 : static_cast<int>(at - std::begin(kTextTypeNames));
      return;
    }
    case kListEntry:
      if (drop_down && value.present) props.entries.push_back(value.text);
      return;
    case kHelpText:
    case kStatusText: {
      if (!value.present) return;
      (property == kHelpText ? props.help_text : props.status_text) = value.text;
      // The flag is rewritten together with the text, so a repeated property cannot leave a stale
      // flag. Only the attribute form can set `autotext`; text given as a switch is literal unless
      // empty.
      SetFlag(props, property == kHelpText ? kFormFieldHelpTextLiteral : kFormFieldStatusTextLiteral,
              !value.text.empty() && !value.autotext);
      return;
    }
    // Four string properties remain here, and the last branch takes whatever is not named. A new
    // Property without its own case would overwrite exit_macro.
    default: {
      if (!value.present) return;
      std::u16string* target = property == kName         ? &props.name
                               : property == kFormat     ? &props.format
                               : property == kEntryMacro ? &props.entry_macro
                                                         : &props.exit_macro;
      *target = value.text;
      return;
    }
  }
}

// One property string; false when it has no keyword, which ends the list.
bool ParseProperty(FORM_FIELD_PROPS& props, int field_type, std::u16string_view s) {
  std::size_t at = 0;
  while (at < s.size() && IsBlank(s[at])) ++at;
  bool attribute_form = false;
  // Tested before the backslash form, since "w" is itself a letter and would otherwise be read as
  // the keyword.
  if (at + 1 < s.size() && (s[at] == u'w' || s[at] == u'W') && s[at + 1] == u':') {
    attribute_form = true;
    at += 2;
  } else if (at < s.size() && s[at] == u'\\') {
    ++at;
  }
  const std::size_t keyword_start = at;
  while (at < s.size() && IsLetter(s[at])) ++at;
  if (at == keyword_start) return false;
  const int property = FindProperty(s.substr(keyword_start, at - keyword_start));
  // An unknown keyword skips this string alone; the caller goes on with the next one.
  if (property < 0) return true;

  while (at < s.size() && IsBlank(s[at])) ++at;
  PropertyValue value;
  if (attribute_form) {
    ReadAttributes(s, at, value);
  } else if (at < s.size()) {
    value.present = true;
    if (s[at] == u'"') {
      ++at;
      // A quoted switch value ends at the next quote, with no escapes and no decoding of character
      // references: \default "abc" gives abc. Text after the quote is ignored.
      value.text = s.substr(at, std::min(s.find(u'"', at), s.size()) - at);
    } else {
      // An unquoted value ends at a space only, so a tab stays part of it.
      std::size_t end = at;
      while (end < s.size() && s[end] != u' ') ++end;
      value.text = s.substr(at, end - at);
    }
  }
  ApplyProperty(props, field_type, property, value);
  return true;
}

}  // namespace

// The inverse of the lookup made for kType; the view refers to static text and stays valid.
std::u16string_view FormFieldTextTypeName(int type) {
  return type >= 0 && type < static_cast<int>(std::size(kTextTypeNames)) ? kTextTypeNames[type] : std::u16string_view();
}

// The reset comes first because the kind, value and flag set below would be lost after it. Other
// field types keep the reset state.
void SetFormFieldKind(FORM_FIELD_PROPS& props, int field_type) {
  ResetFormFieldProps(props);
  switch (field_type) {
    case FT_FORMTEXT:
      props.kind = kFormFieldTextInput;
      props.value = 0;
      break;
    case FT_FORMCHECKBOX:
      props.kind = kFormFieldCheckBox;
      break;
    case FT_FORMDROPDOWN:
      props.kind = kFormFieldDropDownList;
      props.flags |= kFormFieldDropDown;
      break;
    default:
      break;
  }
}

void ParseFormFieldProps(FORM_FIELD_PROPS& props, int field_type, const std::uint8_t* begin,
                         const std::uint8_t* end) {
  SetFormFieldKind(props, field_type);
  // With no data the properties stay as SetFormFieldKind left them.
  if (!begin || end <= begin) return;
  const std::size_t count = static_cast<std::size_t>(end - begin) / 2;
  std::u16string chars(count, u'\0');
  for (std::size_t i = 0; i < count; ++i) chars[i] = le::U16(begin, i * 2);
  const std::u16string_view all = chars;

  // The instruction comes first.
  std::size_t at = all.find(u'\0');
  // Without a NUL there is just the instruction and no property follows.
  if (at == std::u16string_view::npos) return;
  ++at;
  while (at < all.size()) {
    // The last string may lack its NUL: it then ends with the data, and `at` moves one past the
    // size, which ends the loop.
    const std::size_t nul = std::min(all.find(u'\0', at), all.size());
    if (nul == at) return;  // an empty string ends the list
    if (!ParseProperty(props, field_type, all.substr(at, nul - at))) return;
    at = nul + 1;
  }
}
