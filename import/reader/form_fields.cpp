// Legacy form fields: w:ffData read into the form-field properties, and the
// properties written into a host field's mark data as strings in the form of
// markup elements with a w:val attribute.
#include <charconv>

#include "foundation/util/number_parsers.h"
#include "foundation/util/string_helpers.h"
#include "foundation/vocabulary/field_keywords.h"
#include "import/reader/import_filter.h"

namespace {

// w:textInput w:type, in code-unit order, with the text-input type.
constexpr NAMED_VALUE kTextInputTypes[] = {
    {u"calculated", 5}, {u"currentDate", 3}, {u"currentTime", 4}, {u"date", 2}, {u"number", 1}, {u"regular", 0},
};
// The names by type.
constexpr std::u16string_view kTextInputTypeNames[] = {u"regular",     u"number",      u"date",
                                                       u"currentDate", u"currentTime", u"calculated"};
// The fixed values of WriteFormElementWord.
constexpr std::u16string_view kFormWords[] = {u"false", u"true"};

// Both values are also the rows of kFormWords.
constexpr int kFalse = 0;
constexpr int kTrue = 1;

int Word(bool on) { return on ? kTrue : kFalse; }

// The `w:val` of the current element, empty without one.
std::u16string_view ValueOf(CFAttributeIterator& attributes) {
  // A missing attribute and an empty one give the same result, so callers cannot tell them apart.
  return attributes.FindAttribute(AT_val) ? attributes.value() : std::u16string_view();
}

void SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on) {
  if (on) {
    flags |= bit;
  } else {
    flags &= ~bit;
  }
}

}  // namespace

// ---- Reading w:ffData ------------------------------------------------------------------

void CFImport::HandleFieldCharChild() {
  if (CurrentKey() != WordKey(EL_ffData)) return;
  // WriteFormFieldAttributes later tests this flag to decide whether the properties read here
  // belong to the field. They are reset before any child is read, so nothing is left from an
  // earlier w:ffData.
  if (FIELD_RECORD* field = InnermostField()) field->flags |= kFieldFormData;
  ResetFormFieldProps(form_field_);
  PushChildHandler(&CFImport::HandleFormFieldData);
}

void CFImport::HandleFormFieldData() {
  FORM_FIELD_PROPS& props = form_field_;
  switch (CurrentKey()) {
    case WordKey(EL_name):
      props.name.assign(ValueOf(Attributes()));
      return;
    case WordKey(EL_enabled):
      SetFlag(props.flags, kFormFieldEnabled, ReadValOnOff());
      return;
    case WordKey(EL_calcOnExit):
      SetFlag(props.flags, kFormFieldCalculateOnExit, ReadValOnOff());
      return;
    case WordKey(EL_entryMacro):
      props.entry_macro.assign(ValueOf(Attributes()));
      return;
    case WordKey(EL_exitMacro):
      props.exit_macro.assign(ValueOf(Attributes()));
      return;
    case WordKey(EL_helpText):
    case WordKey(EL_statusText): {
      const bool help = CurrentKey() == WordKey(EL_helpText);
      // Text without a w:type counts as literal. The flag is set only after the loop because
      // w:type and w:val may come in either order.
      bool literal = true;
      std::u16string& text = help ? props.help_text : props.status_text;
      bool given = false;
      while (NextAttribute()) {
        if (Attributes().id() == AT_type) literal = Attributes().value() != u"autoText";
        if (Attributes().id() == AT_val && !Attributes().value().empty()) {
          text.assign(Attributes().value());
          given = true;
        }
      }
      // Without a non-empty w:val both the text and its flag stay as they were, even if a w:type
      // was read.
      if (!given) return;
      SetFlag(props.flags, help ? kFormFieldHelpTextLiteral : kFormFieldStatusTextLiteral, literal);
      return;
    }
    case WordKey(EL_checkBox):
      PushChildHandler(&CFImport::HandleCheckBox);
      return;
    case WordKey(EL_ddList):
      PushChildHandler(&CFImport::HandleDropDownList);
      return;
    case WordKey(EL_textInput):
      PushChildHandler(&CFImport::HandleTextInput);
      return;
    default:
      return;
  }
}

void CFImport::HandleCheckBox() {
  FORM_FIELD_PROPS& props = form_field_;
  switch (CurrentKey()) {
    case WordKey(EL_checked):
      // This field and the default are shared with the drop-down list, where they hold numbers
      // from the document instead of 0 or 1. The field type passed to the writer decides how they
      // are written.
      props.value = ReadValOnOff() ? 1 : 0;
      return;
    case WordKey(EL_default):
      props.default_value = ReadValOnOff() ? 1 : 0;
      return;
    case WordKey(EL_size):
      if (FindAttribute(AT_val)) {
        props.check_box_size = ParseInt(Attributes().value(), true);
        // An explicit size switches automatic sizing off. A w:sizeAuto that follows sets the flag
        // again by its own value, so the later of the two elements decides.
        props.flags &= ~kFormFieldAutoCheckBoxSize;
      }
      return;
    case WordKey(EL_sizeAuto):
      SetFlag(props.flags, kFormFieldAutoCheckBoxSize, ReadValOnOff());
      return;
    default:
      return;
  }
}

void CFImport::HandleDropDownList() {
  FORM_FIELD_PROPS& props = form_field_;
  switch (CurrentKey()) {
    case WordKey(EL_result):
      if (ReadValInt()) props.value = CurrentValue();
      return;
    case WordKey(EL_default):
      if (ReadValInt()) props.default_value = CurrentValue();
      return;
    case WordKey(EL_listEntry):
      // An entry without a w:val is still added as an empty string, so the entries after it keep
      // their positions.
      props.entries.emplace_back(ValueOf(Attributes()));
      return;
    default:
      return;
  }
}

void CFImport::HandleTextInput() {
  FORM_FIELD_PROPS& props = form_field_;
  switch (CurrentKey()) {
    case WordKey(EL_default):
      props.default_text.assign(ValueOf(Attributes()));
      return;
    case WordKey(EL_format):
      props.format.assign(ValueOf(Attributes()));
      return;
    case WordKey(EL_maxLength):
      if (ReadValInt()) props.max_length = CurrentValue();
      return;
    case WordKey(EL_type):
      props.text_input_type = ParseTextInputType(ValueOf(Attributes()));
      return;
    default:
      return;
  }
}

int CFImport::ParseTextInputType(std::u16string_view text) {
  // The row is only a place in the sorted table and the type is the row's value: "currentTime" is
  // row 2 but type 4. An unknown or missing name gives 0, regular.
  const int row = FindNamedValueRow(text, kTextInputTypes);
  return row < 0 ? 0 : static_cast<int>(kTextInputTypes[row].value);
}

// ---- Writing the properties into the field mark's data -------------------------------------

void CFImport::WriteFormAttribute(std::u16string_view name, std::u16string_view value, bool end) {
  // The leading space separates the attribute from the element name or from the attribute before
  // it, so callers add none themselves.
  field_data_.append(u" w:");
  field_data_.append(name);
  field_data_.append(u"=\"");
  for (const char16_t c : value) {
    // Only the quotation mark and the ampersand are replaced, so the value A"B&C becomes
    // A&quot;B&amp;C. Other characters are copied as they are.
    if (c == u'"') {
      field_data_.append(u"&quot;");
    } else if (c == u'&') {
      field_data_.append(u"&amp;");
    } else {
      field_data_.push_back(c);
    }
  }
  field_data_.push_back(u'"');
  // The zero unit closes one string of the mark data. It must follow the last attribute of an
  // element, so `end` is false when another attribute is still to come.
  if (end) field_data_.push_back(0);
}

void CFImport::WriteFormValue(std::u16string_view value) { WriteFormAttribute(u"val", value, true); }

void CFImport::WriteFormElementText(std::u16string_view element, std::u16string_view value) {
  // There are no angle brackets: the element "name" with the value Text1 becomes w:name
  // w:val="Text1" and a zero unit.
  field_data_.append(u"w:");
  field_data_.append(element);
  WriteFormValue(value);
}

void CFImport::WriteFormElementWord(std::u16string_view element, int value) {
  // Any value other than kTrue is written as "false".
  WriteFormElementText(element, kFormWords[value == kTrue ? kTrue : kFalse]);
}

void CFImport::WriteFormElementTypeName(std::u16string_view element, int type) {
  // A type outside the table is written as "regular" instead of being used as an index.
  const bool known = type >= 0 && type < static_cast<int>(std::size(kTextInputTypeNames));
  WriteFormElementText(element, kTextInputTypeNames[known ? type : 0]);
}

void CFImport::WriteFormElementNumber(std::u16string_view element, int value) {
  // The longest int, -2147483648, has 11 characters, so the conversion cannot run out of room and
  // its error code needs no test. The digits are ASCII, so each one widens to a single UTF-16
  // unit.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  char16_t wide[16];
  std::size_t n = 0;
  for (const char* c = digits; c != end; ++c) wide[n++] = static_cast<char16_t>(*c);
  WriteFormElementText(element, std::u16string_view(wide, n));
}

void CFImport::WriteFormFieldAttributes(int type) {
  // A field whose begin carried no w:ffData has no properties of its own:
  // those of an earlier form field are not taken over.
  const FIELD_RECORD* field = InnermostField();
  if (field == nullptr || (field->flags & kFieldFormData) == 0) ResetFormFieldProps(form_field_);
  const FORM_FIELD_PROPS& props = form_field_;
  if (!props.name.empty()) {
    // The field's name replaces a bookmark of the same name in this story.
    std::u16string folded = props.name;
    // The map is keyed by the lower-case name, while the store is asked with the name as the
    // document gives it. The store is asked only if the map has an entry for the name, and is told
    // whether the count for it is exactly 1.
    MakeLowerAscii(folded);
    const auto marked = marked_bookmark_names_.find(folded);
    const std::uint32_t id =
        marked != marked_bookmark_names_.end() ? store_->RemoveBookmarkByName(props.name, marked->second == 1) : 0;
    if (id != 0) {
      // The count falls by one for the removed bookmark. The iterator is not used after the erase.
      if (--marked->second == 0) marked_bookmark_names_.erase(marked);
      if (id == current_mark_) ClearCurrentMark();
      // The counter steps back only if the removed mark was the last one numbered and lies above
      // the floor. With the counter at 7, removing mark 7 makes it 6, but removing mark 5 leaves
      // it at 7 because the later numbers have been given out.
      if (id == mark_counter_ && mark_counter_ > mark_floor_) --mark_counter_;
    }
    WriteFormElementText(u"name", props.name);
  }
  WriteFormElementWord(u"enabled", Word((props.flags & kFormFieldEnabled) != 0));
  WriteFormElementWord(u"calcOnExit", Word((props.flags & kFormFieldCalculateOnExit) != 0));
  if (!props.entry_macro.empty()) WriteFormElementText(u"entryMacro", props.entry_macro);
  if (!props.exit_macro.empty()) WriteFormElementText(u"exitMacro", props.exit_macro);
  const struct {
    std::u16string_view element;
    const std::u16string& text;
    std::uint32_t literal;
  } texts[] = {{u"helpText", props.help_text, kFormFieldHelpTextLiteral},
               {u"statusText", props.status_text, kFormFieldStatusTextLiteral}};
  // The type attribute goes before the value because WriteFormValue closes the string. Literal
  // text gets no type, and empty text gets no element at all.
  for (const auto& text : texts) {
    if (text.text.empty()) continue;
    field_data_.append(u"w:");
    field_data_.append(text.element);
    if ((props.flags & text.literal) == 0) WriteFormAttribute(u"type", u"autotext", false);
    WriteFormValue(text.text);
  }

  // Only the properties of the given type are written, so values read from the children of another
  // kind of field are left out.
  switch (type) {
    case FT_FORMTEXT:
      if (!props.default_text.empty()) WriteFormElementText(u"default", props.default_text);
      if (!props.format.empty()) WriteFormElementText(u"format", props.format);
      if (props.max_length != 0) WriteFormElementNumber(u"maxLength", props.max_length);
      WriteFormElementTypeName(u"type", props.text_input_type);
      break;
    case FT_FORMCHECKBOX:
      if (props.default_value != 0) WriteFormElementWord(u"default", kTrue);
      // An absent value differs from 0 here: 0 writes w:checked as "false", while
      // kFormFieldNoValue writes nothing. A default of 0 is left out.
      if (props.value != kFormFieldNoValue) WriteFormElementWord(u"checked", Word(props.value != 0));
      if (props.check_box_size != 0) WriteFormElementNumber(u"size", props.check_box_size);
      WriteFormElementWord(u"sizeAuto", Word((props.flags & kFormFieldAutoCheckBoxSize) != 0));
      break;
    case FT_FORMDROPDOWN:
      for (const std::u16string& entry : props.entries) WriteFormElementText(u"listEntry", entry);
      if (props.default_value != 0) WriteFormElementNumber(u"default", props.default_value);
      // A result of 0 is written, unlike a default of 0, because absence has its own value.
      if (props.value != kFormFieldNoValue) WriteFormElementNumber(u"result", props.value);
      break;
    default:
      break;
  }
}
