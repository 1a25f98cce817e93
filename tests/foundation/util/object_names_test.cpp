// Object-name prefixes and the form-field record.
#include "foundation/util/object_names.h"

#include <gtest/gtest.h>

#include "foundation/hostblock/string_pool.h"
#include "foundation/util/form_field_props.h"
#include "platform/unicode.h"

namespace {

TEST(ObjectNames, PrefixesAreRecognisedExactly) {
  EXPECT_TRUE(IsIgnoredObjectName(u"_qm_ignore"));
  EXPECT_TRUE(IsIgnoredObjectName(u"_qm_ignoreShape"));
  EXPECT_FALSE(IsIgnoredObjectName(u"_qm_ignor"));
  EXPECT_FALSE(IsIgnoredObjectName(u"_QM_ignore"));
  EXPECT_TRUE(IsIdObjectName(u"_qm_id_"));
  EXPECT_FALSE(IsIdObjectName(u"_qm_id"));
  EXPECT_FALSE(IsIdObjectName(u"_qm_idX"));

  std::u16string shape = u"Frame";
  MakeIgnoredObjectName(shape);
  EXPECT_EQ(shape, u"_qm_ignoreFrame");
  std::u16string oval = u"Oval 3";
  MakeIdObjectName(oval, 5);
  EXPECT_EQ(oval, u"_qm_id_5_Oval 3");
  std::u16string largest = u"";
  MakeIdObjectName(largest, 4294967295u);
  EXPECT_EQ(largest, u"_qm_id_4294967295_");
}

TEST(ObjectNames, StripRemovesPrefixNumberAndUnderscore) {
  struct StripCase {
    const char16_t* name;
    const char16_t* stripped;
    bool removed;
  };
  const StripCase cases[] = {
      {u"_qm_id_12_Picture 1", u"Picture 1", true},
      {u"_qm_id_12", u"12", true},
      {u"_qm_id_", u"", true},
      {u"_qm_id__x_y", u"x_y", true},
      {u"_qm_idX", u"_qm_idX", false},
      {u"Picture 1", u"Picture 1", false},
      {u"", u"", false},
  };
  for (const StripCase& c : cases) {
    std::u16string name = c.name;
    EXPECT_EQ(StripIdObjectName(name), c.removed) << platform::ToUtf8(c.name);
    EXPECT_EQ(name, c.stripped) << platform::ToUtf8(c.name);
  }
  // What the export makes, the import takes apart again.
  std::u16string round = u"Text Box 2";
  MakeIdObjectName(round, 41);
  EXPECT_TRUE(StripIdObjectName(round));
  EXPECT_EQ(round, u"Text Box 2");
}

TEST(ObjectNames, NormalizeIdStripsThroughThePool) {
  CFStringPool names;
  const std::uint32_t plain = names.Add(u"Oval");
  const std::uint32_t made = names.Add(u"_qm_id_3_Oval");
  const std::uint32_t bare = names.Add(u"_qm_id_");
  const std::uint32_t other = names.Add(u"_qm_id_4_Star");

  struct NormalizeCase {
    std::uint32_t id;
    std::uint32_t features;
    std::uint32_t result;
  };
  const NormalizeCase cases[] = {
      {0, 0xFFFF, 0},        {plain, 0xFF, 0},    {made, 0xFF, 0},     {plain, 0x7FF, plain},
      {made, 0x7FF, plain},  {bare, 0x100, 0},    {99, 0xFFFF, 0},
  };
  for (const NormalizeCase& c : cases) {
    std::uint32_t id = c.id;
    NormalizeObjectNameId(id, names, c.features);
    EXPECT_EQ(id, c.result) << c.id << " " << c.features;
  }
  std::uint32_t id = other;
  NormalizeObjectNameId(id, names, 0x100);
  EXPECT_EQ(names.String(id), u"Star");
  EXPECT_EQ(names.Count(), 5u);
}

TEST(FormFieldProps, ResetRestoresTheInitialState) {
  FORM_FIELD_PROPS props;
  EXPECT_EQ(props.kind, -1);
  EXPECT_EQ(props.value, 25);
  EXPECT_EQ(props.flags, 0x21u);
  props.name = u"Text1";
  props.exit_macro = u"Macro";
  props.kind = kFormFieldDropDownList;
  props.value = 2;
  props.flags = 0x7;
  props.text_input_type = 5;
  props.max_length = 10;
  props.check_box_size = 20;
  props.default_value = 1;
  props.entries = {u"a", u"b"};
  ResetFormFieldProps(props);
  const FORM_FIELD_PROPS fresh;
  EXPECT_EQ(props.name, fresh.name);
  EXPECT_TRUE(props.exit_macro.empty());
  EXPECT_EQ(props.kind, fresh.kind);
  EXPECT_EQ(props.value, fresh.value);
  EXPECT_EQ(props.flags, fresh.flags);
  EXPECT_EQ(props.text_input_type, 0);
  EXPECT_EQ(props.max_length, 0);
  EXPECT_EQ(props.check_box_size, 0);
  EXPECT_EQ(props.default_value, 0);
  EXPECT_TRUE(props.entries.empty());
}

}  // namespace
