// Form-field properties read from a host field's mark data.
#include "export/form_field_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/vocabulary/field_keywords.h"
#include "platform/unicode.h"

namespace {

// The mark data of an instruction and property strings, each with its NUL,
// then one more NUL.
std::vector<std::uint8_t> MarkData(const std::vector<std::u16string>& strings) {
  std::vector<std::uint8_t> bytes;
  // Writes the low byte first, so 'F' becomes 46 00 whatever the byte order of the machine that
  // runs the test.
  auto put = [&](char16_t c) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  };
  for (const std::u16string& s : strings) {
    for (const char16_t c : s) put(c);
    put(0);
  }
  // After the NUL of the last string this one reads as an empty string, which ends the list.
  put(0);
  return bytes;
}

FORM_FIELD_PROPS Parse(int type, const std::vector<std::u16string>& properties) {
  // The instruction stands first and is not a property; the properties are read from the second
  // string on.
  std::vector<std::u16string> strings{u"FIELD"};
  strings.insert(strings.end(), properties.begin(), properties.end());
  const std::vector<std::uint8_t> data = MarkData(strings);
  FORM_FIELD_PROPS props;
  // A value from an earlier use of the record. If the parser did not reset the record first, this
  // name would show in the results.
  props.name = u"left over";
  ParseFormFieldProps(props, type, data.data(), data.data() + data.size());
  return props;
}

TEST(FormFieldParser, KindsAfterTheReset) {
  const FORM_FIELD_PROPS text = Parse(FT_FORMTEXT, {});
  EXPECT_EQ(text.kind, kFormFieldTextInput);
  EXPECT_EQ(text.value, 0);
  EXPECT_EQ(text.name, u"") << "the record is reset";
  // A check box without properties holds the "no value" mark, while a text input starts at 0. The
  // reset flags are the same for both; a drop-down list adds its own flag to them.
  const FORM_FIELD_PROPS box = Parse(FT_FORMCHECKBOX, {});
  EXPECT_EQ(box.kind, kFormFieldCheckBox);
  EXPECT_EQ(box.value, kFormFieldNoValue);
  EXPECT_EQ(box.flags, kFormFieldEnabled | kFormFieldAutoCheckBoxSize);
  const FORM_FIELD_PROPS list = Parse(FT_FORMDROPDOWN, {});
  EXPECT_EQ(list.kind, kFormFieldDropDownList);
  EXPECT_EQ(list.flags, kFormFieldEnabled | kFormFieldAutoCheckBoxSize | kFormFieldDropDown);
}

TEST(FormFieldParser, ValuesByKeywordAndType) {
  // The expected numbers stand in the order value, default, maximum length, check box size, text
  // input type; the flags come last.
  struct Case {
    int type;
    std::u16string property;
    int value, default_value, max_length, size, text_type;
    std::uint32_t flags;
  };
  // The flags after a reset, before any property. Rows that expect kReset alone therefore show
  // that the property changed no flag.
  constexpr std::uint32_t kReset = kFormFieldEnabled | kFormFieldAutoCheckBoxSize;
  // The value 25 is the "no value" mark. A property counts only for its own field type: "maxLength
  // 5" does nothing to a check box. An unreadable or out-of-range number keeps the reset value
  // ("result x", "default 30"), but a maximum length too large for an int stops at 2147483647. An
  // explicit size clears the automatic size flag.
  const Case cases[] = {
      {FT_FORMCHECKBOX, u"checked", 1, 0, 0, 0, 0, kReset},
      {FT_FORMCHECKBOX, u"\\checked off", 0, 0, 0, 0, 0, kReset},
      {FT_FORMCHECKBOX, u"checked maybe", 25, 0, 0, 0, 0, kReset},
      {FT_FORMTEXT, u"checked", 0, 0, 0, 0, 0, kReset},
      {FT_FORMCHECKBOX, u"w:default w:val=\"true\"", 25, 1, 0, 0, 0, kReset},
      {FT_FORMCHECKBOX, u"  default", 25, 1, 0, 0, 0, kReset},
      {FT_FORMDROPDOWN, u"default 3", 25, 3, 0, 0, 0, kReset | kFormFieldDropDown},
      {FT_FORMDROPDOWN, u"default 30", 25, 0, 0, 0, 0, kReset | kFormFieldDropDown},
      {FT_FORMDROPDOWN, u"default -3", 25, 0, 0, 0, 0, kReset | kFormFieldDropDown},
      {FT_FORMDROPDOWN, u"result +2", 2, 0, 0, 0, 0, kReset | kFormFieldDropDown},
      {FT_FORMDROPDOWN, u"result 99", 25, 0, 0, 0, 0, kReset | kFormFieldDropDown},
      {FT_FORMDROPDOWN, u"result x", 25, 0, 0, 0, 0, kReset | kFormFieldDropDown},
      {FT_FORMTEXT, u"maxLength 99999999999", 0, 0, 2147483647, 0, 0, kReset},
      {FT_FORMCHECKBOX, u"maxLength 5", 25, 0, 0, 0, 0, kReset},
      {FT_FORMCHECKBOX, u"size 20", 25, 0, 0, 20, 0, kFormFieldEnabled},
      {FT_FORMCHECKBOX, u"sizeAuto false", 25, 0, 0, 0, 0, kFormFieldEnabled},
      {FT_FORMTEXT, u"sizeAuto false", 0, 0, 0, 0, 0, kReset},
      {FT_FORMTEXT, u"type currentTime", 0, 0, 0, 0, 4, kReset},
      {FT_FORMTEXT, u"W:type w:val=\"calculated\"", 0, 0, 0, 0, 5, kReset},
      {FT_FORMTEXT, u"type Date", 0, 0, 0, 0, 0, kReset},
      {FT_FORMTEXT, u"enabled 0", 0, 0, 0, 0, 0, kFormFieldAutoCheckBoxSize},
      {FT_FORMTEXT, u"calcOnExit", 0, 0, 0, 0, 0, kReset | kFormFieldCalculateOnExit},
      {FT_FORMTEXT, u"calcOnExit autotext", 0, 0, 0, 0, 0, kReset},
      {FT_FORMTEXT, u"Enabled 0", 0, 0, 0, 0, 0, kReset},  // keywords are case-sensitive
      {FT_FORMTEXT, u"helpText \"Say it\"", 0, 0, 0, 0, 0, kReset | kFormFieldHelpTextLiteral},
      {FT_FORMTEXT, u"w:statusText w:type=\"autotext\" w:val=\"Entry\"", 0, 0, 0, 0, 0, kReset},
      {FT_FORMTEXT, u"w:statusText w:type=\"text\" w:val=\"Entry\"", 0, 0, 0, 0, 0,
       kReset | kFormFieldStatusTextLiteral},
  };
  for (const Case& c : cases) {
    // Each property is parsed alone into a fresh record, so no row depends on the one before it.
    const FORM_FIELD_PROPS p = Parse(c.type, {c.property});
    const std::string name = platform::ToUtf8(c.property);
    EXPECT_EQ(p.value, c.value) << name;
    EXPECT_EQ(p.default_value, c.default_value) << name;
    EXPECT_EQ(p.max_length, c.max_length) << name;
    EXPECT_EQ(p.check_box_size, c.size) << name;
    EXPECT_EQ(p.text_input_type, c.text_type) << name;
    EXPECT_EQ(p.flags, c.flags) << name;
  }
}

TEST(FormFieldParser, StringsAndEntries) {
  // The properties mix the plain form, where the value is the next word, with the w:val form,
  // where it stands between delimiters. The unknown keyword in the middle is skipped, and the
  // properties after it are still read.
  const FORM_FIELD_PROPS p = Parse(FT_FORMDROPDOWN, {
                                                        u"\\name Choice extra",
                                                        u"w:listEntry w:val=\"a &quot;b&quot; &amp&#65;\"",
                                                        u"w:listEntry w:val=|x'y|",
                                                        u"w:listEntry w:val='no'",
                                                        u"\\unknown 5",
                                                        u"entryMacro \"Go",
                                                        u"w:exitMacro w:val=\"Out\"",
                                                        u"format F",
                                                    });
  // A plain value ends at the blank, so "extra" is not part of the name.
  EXPECT_EQ(p.name, u"Choice");
  // Three list entries are given but two are kept: the value between bars is taken, the one
  // between single quotes is not.
  ASSERT_EQ(p.entries.size(), 2u);
  // "&amp" has no ";" before the next "&", so it stays as text, while "&#65;" becomes "A".
  EXPECT_EQ(p.entries[0], u"a \"b\" &ampA") << "an unknown reference keeps its \"&\"";
  EXPECT_EQ(p.entries[1], u"x'y");
  // The quote that opens this value is never closed; the value then runs to the end of its string.
  EXPECT_EQ(p.entry_macro, u"Go");
  EXPECT_EQ(p.exit_macro, u"Out");
  EXPECT_EQ(p.format, u"F");
}

TEST(FormFieldParser, TheListEndsAtAnEmptyStringOrAPropertyWithoutKeyword) {
  // The empty string ends the list, so the format after it is not read.
  EXPECT_EQ(Parse(FT_FORMTEXT, {u"name a", u"", u"format f"}).format, u"");
  // A backslash with no keyword behind it ends the list too, unlike an unknown keyword, which is
  // passed over. What was read before it is kept.
  const FORM_FIELD_PROPS stopped = Parse(FT_FORMTEXT, {u"name a", u"\\ 5", u"format f"});
  EXPECT_EQ(stopped.name, u"a");
  EXPECT_EQ(stopped.format, u"");
  // No NUL at all, and data cut in the middle of a character.
  const std::vector<std::uint8_t> odd{'F', 0, 'I', 0, 0};
  FORM_FIELD_PROPS props;
  ParseFormFieldProps(props, FT_FORMTEXT, odd.data(), odd.data() + odd.size());
  EXPECT_EQ(props.kind, kFormFieldTextInput);
  // An empty range is allowed: the reset and the kind do not need any data.
  ParseFormFieldProps(props, FT_FORMTEXT, nullptr, nullptr);
  EXPECT_EQ(props.kind, kFormFieldTextInput);
}

TEST(FormFieldParser, ManyReferencesStayLinear) {
  // A value of many "&" and one ";" at its end.
  std::u16string value(200000, u'&');
  value += u"amp;";
  const FORM_FIELD_PROPS p = Parse(FT_FORMTEXT, {u"w:name w:val=\"" + value + u"\""});
  EXPECT_EQ(p.name.size(), 200000u);
  std::u16string numbers;
  for (int i = 0; i < 50000; ++i) numbers += u"&#1";
  numbers += u";";
  // The input has 50000 groups of three characters and a ";", 150001 in all. The final "&#1;"
  // turns four characters into one, which leaves 149998.
  EXPECT_EQ(Parse(FT_FORMTEXT, {u"w:name w:val=\"" + numbers + u"\""}).name.size(), 3 * 50000u - 2)
      << "the last \"&#1;\" is one character";
}

}  // namespace
