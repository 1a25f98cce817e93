// Fields, hyperlinks and bookmarks: the field stack, the analysis of an
// instruction, the host's kept field types, the field marks written for host
// fields, and the hyperlink, page-number and bookmark marks.
#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/entry/error.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/number_parsers.h"
#include "foundation/util/string_helpers.h"
#include "foundation/vocabulary/field_keywords.h"
#include "import/reader/import_filter.h"

namespace {

// w:fldCharType, in code-unit order.
enum FieldCharType : int { FLDCHAR_BEGIN = 0, FLDCHAR_END = 1, FLDCHAR_SEPARATE = 2 };
// The index of each name equals its FieldCharType value, since HandleFieldChar switches on the
// index FindValueName returns: u"separate" at index 2 gives FLDCHAR_SEPARATE. The table and the
// enum must change together.
constexpr const char16_t* kFieldCharTypes[] = {u"begin", u"end", u"separate"};

// Host option that the reading of the keyword list clears.
constexpr std::uint32_t kOptionClearedByKeywords = 0x100000;

// Number format codes of a section's page-number format.
constexpr int kNumberDecimal = 0;
constexpr int kNumberUpperRoman = 1;
constexpr int kNumberLowerRoman = 2;
constexpr int kNumberUpperLetter = 3;
constexpr int kNumberLowerLetter = 4;
constexpr int kNumberBullet = 23;
// The in-dash and none codes have no case of their own in HostPageNumberFormat, so a page number
// in either of them ends as the host's decimal.
constexpr int kNumberInDash = 57;
constexpr int kNumberNone = 255;
// The host's decimal page-number format.
constexpr int kHostDecimal = 3;

// The longest field keyword; a longer word is not looked up.
constexpr std::size_t kMaxKeywordLength = 16;

// Rows of kGeneralSwitchKeywords that the normalisation treats specially.
constexpr int kSwitchALPHABETIC = 1;
// Both constants are row indices, so a change to the order of kGeneralSwitchKeywords has to be
// followed here, or NormalizeGeneralSwitch would put the lower-case spelling on the wrong format.
constexpr int kSwitchRoman = 42;

// Counts space and every code unit below it, so tabs, line ends and NUL separate words too. A
// no-break space (U+00A0) is not a blank here.
bool IsBlank(char16_t c) { return c <= 32; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsFormType(int type) { return type == FT_FORMTEXT || type == FT_FORMCHECKBOX || type == FT_FORMDROPDOWN; }

// The result is a view into the caller's text and lives only as long as that text. For text made
// of blanks alone, `first` reaches the end and `last` stops there, which gives an empty view.
std::u16string_view TrimBlanks(std::u16string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Returns text.size() when nothing but blanks is left, so a caller has to compare the result with
// the size before it indexes the text.
std::size_t SkipBlanks(std::u16string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// Adds a mark entry whose data is `text` and its NUL.
void AddTextMark(CFTextStore& store, std::uint32_t id, std::uint8_t kind, std::u16string_view text) {
  // The length is worked out in 64 bits so that the test against the 32-bit field of the mark sees
  // the true value. For "abc" it is 8 bytes: three code units and the NUL.
  const std::uint64_t bytes = 2 * std::uint64_t{text.size()} + 2;
  if (bytes > std::numeric_limits<std::uint32_t>::max()) ThrowFilterError(FILTER_INTERNAL);
  MARK_DESCRIPTOR mark;
  mark.id = id;
  mark.kind = kind;
  mark.data_length = static_cast<std::uint32_t>(bytes);
  // The NUL is counted in data_length but not here, because a string view need not be followed by
  // one. "abc" gives a data_length of 8 and a copy_bytes of 6.
  mark.copy_bytes = static_cast<std::uint32_t>(bytes - 2);
  mark.data = text.data();
  store.AddMark(mark);
}

// A hyperlink instruction's target or location at `*at`: quoted (double or
// single) up to its closing quote, or unquoted up to the next blank; a
// doubled backslash counts as one.
std::u16string TakeLinkArgument(std::u16string_view text, std::size_t* at) {
  std::u16string value;
  std::size_t i = *at;
  char16_t quote = 0;
  // The quote character is remembered so that only the same one closes the argument: an apostrophe
  // inside double quotes stays part of the value. A quote that is never closed takes all the
  // remaining text.
  if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) quote = text[i++];
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (quote != 0 ? c == quote : IsBlank(c)) break;
    // Steps over the first of two backslashes, so the second is the one stored. A single backslash
    // is kept as it stands, and so is the character after it.
    if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\') ++i;
    value.push_back(c);
  }
  if (quote != 0 && i < text.size()) ++i;  // the closing quote
  *at = i;
  return value;
}

// Appends `value` with every backslash doubled, in double quotes.
void AppendQuotedDoubled(std::u16string& out, std::u16string_view value) {
  out.push_back(u'"');
  for (const char16_t c : value) {
    if (c == u'\\') out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(u'"');
}

}  // namespace

// ---- The host's kept field types ---------------------------------------------------

void CFImport::ReadHostFieldKeywords() {
  // Fills kept_fields_, the table IsFieldTypeKept looks into. Without the keyword option the table
  // is left alone, and IsFieldTypeKept then answers false for every type.
  if (params_ == nullptr || (host_options_ & FilterParams::kOptionFieldKeywords) == 0) return;
  host_options_ &= ~kOptionClearedByKeywords;
  const char16_t* list = FilterParams(params_).FieldKeywords();
  if (list == nullptr) {
    // With the option set but no list given, each type from 1 up is kept, apart from the five that
    // the next loop takes out again.
    for (int type = 1; type < kKeptFieldTableSize; ++type) kept_fields_[type] = 1;
    for (const int type : {FT_PAGE, FT_SYMBOL, FT_EMBED, FT_INCLUDEPICTURE, FT_HYPERLINK}) kept_fields_[type] = 0;
    return;
  }
  try {
    // The host's strings are read through the bounded reader, and the list
    // as a whole no further than one host string may reach.
    std::u16string entry;
    std::size_t read = 0;
    // The list is a row of NUL-terminated strings closed by an empty one. An entry that is empty
    // only after trimming is skipped and does not end the list.
    while (ReadHostWideString(list, &entry) && !entry.empty()) {
      read += entry.size() + 1;
      if (read > static_cast<std::size_t>(kMaxHostStringLength)) break;
      // The step uses the entry's length as it was read, plus its NUL, so it has to come before
      // TrimSpaces shortens the entry. Otherwise the next read would begin inside the current
      // string.
      list += entry.size() + 1;
      TrimSpaces(entry);
      if (entry.empty()) continue;
      MakeUpperAscii(entry);
      const int type = GetFieldType(entry);
      // Words that are not field keywords are passed over. FT_EMBED cannot be switched on by the
      // list.
      if (type != FT_NONE && type != FT_EMBED) kept_fields_[type] = 1;
    }
  } catch (...) {
    // The table keeps what was marked.
  }
}

bool CFImport::IsFieldTypeKept(int type) const {
  // The range test comes before the table is indexed, so a type outside the table simply counts as
  // not kept.
  return (host_options_ & FilterParams::kOptionFieldKeywords) != 0 && type >= 0 && type < kKeptFieldTableSize &&
         kept_fields_[type] != 0;
}

// ---- The field stack -----------------------------------------------------------------

FIELD_RECORD* CFImport::InnermostField() {
  // The count doubles as the index of the innermost record, as slot 0 is unused. The pointer goes
  // stale when PushFieldRecord enlarges the vector, so callers fetch it again after a push.
  return field_count_ > 0 ? &fields_[static_cast<std::size_t>(field_count_)] : nullptr;
}

// Opens a record and decides from the enclosing one what may become of it. False means that the
// field is neither analysed nor imported, but the record is on the stack all the same, so each
// push still needs its EndField.
bool CFImport::PushFieldRecord(int state) {
  ++field_count_;
  const auto count = static_cast<std::size_t>(field_count_);
  if (fields_.size() < count + 2) fields_.resize(count + 2);
  FIELD_RECORD& record = fields_[count];
  // The string is moved out before the record is reset and moved back afterwards, so a reused slot
  // can keep the buffer it already has.
  std::u16string instruction = std::move(record.instruction);
  instruction.clear();
  record = FIELD_RECORD{};
  record.instruction = std::move(instruction);
  record.state = state;
  record.text_position = static_cast<int>(store_->TextLength());
  if (count > 1) {
    const FIELD_RECORD& outer = fields_[count - 1];
    // A field inside another field's instruction, or inside a dropped result, is dropped as a
    // whole. The flag passes on to deeper fields through this same test.
    if ((outer.flags & kFieldResultDropped) != 0 || outer.state == FIELD_INSTRUCTION) {
      record.flags |= kFieldResultDropped;  // neither analysed nor imported
      return false;
    }
    // Inside a possible host field the record does not become a candidate itself, because the
    // outer field's mark is to cover the whole result.
    if ((outer.flags & (kFieldHostField | kFieldCandidate | kFieldInHostField)) != 0) {
      record.flags |= kFieldInHostField;
      return true;
    }
  }
  // Only one mark can be current at a time, so a field that starts while one is open, such as one
  // within a marked hyperlink, is no candidate.
  if ((host_options_ & FilterParams::kOptionFieldKeywords) != 0 && current_mark_ == 0) record.flags |= kFieldCandidate;
  return true;
}

// Pops the innermost record and, if the field opened a mark, closes that mark first. It is called
// at a w:fldChar end and as the end handler of simple fields and hyperlinks. With no open field it
// does nothing.
void CFImport::EndField() {
  FIELD_RECORD* field = InnermostField();
  if (field == nullptr) return;
  if ((field->flags & kFieldMarked) != 0) {
    const bool host_form = IsFormType(field->type) && (field->flags & kFieldHostField) != 0 &&
                           current_mark_kind_ == kMarkHostField;
    if (field->type == FT_HYPERLINK || host_form) {
      // The mark gets at least one character: an empty result hands it to
      // the last run when that is empty and free, or else to a blank.
      FlushCharacterFormat(false);
      // text_position was set at the separator, or at the push for simple fields and hyperlinks,
      // so equal lengths mean that the result added no text.
      if (store_->TextLength() == static_cast<std::uint32_t>(field->text_position) &&
          !store_->MarkLastEmptyRun(current_mark_, static_cast<std::uint8_t>(current_mark_kind_))) {
        store_->AppendChar(u' ');
      }
      FlushCharacterFormat(true);
    } else if (!IsFormType(field->type) && (field->flags & kFieldHostField) != 0) {
      FlushCharacterFormat(true);  // the mark ends with the result
    }
    // Frees the single current mark. While it is set, later fields, page numbers and bookmarks get
    // no mark of their own.
    ClearCurrentMark();
  }
  field->instruction.clear();
  // Only the count goes down. The record stays in the vector and the next push at this depth
  // resets it.
  --field_count_;
}

// ---- Field characters, instructions and simple fields ------------------------------

void CFImport::HandleFieldChar() {
  // Stays -1 when the attribute is absent, so the switch below falls to its default and the
  // element changes nothing.
  int type = -1;
  bool dirty = false;
  bool locked = false;
  while (NextAttribute()) {
    const std::u16string_view value = Attributes().value();
    switch (Attributes().id()) {
      case AT_fldCharType:
        type = FindValueName(value, kFieldCharTypes);
        break;
      case AT_dirty:
        dirty = true;
        ParseOnOff(value, &dirty);
        break;
      case AT_fldLock:
        locked = true;
        ParseOnOff(value, &locked);
        break;
      default:
        break;
    }
  }
  FIELD_RECORD* field = InnermostField();
  switch (type) {
    case FLDCHAR_BEGIN:
      // `field` was fetched before the push, which may have moved the records, so it is read
      // again. The analyse flag is set only for a field that is not dropped, and both later cases
      // test it before they analyse.
      if (PushFieldRecord(FIELD_INSTRUCTION)) {
        field = InnermostField();
        field->flags |= kFieldToAnalyse;
        if (dirty) field->flags |= kFieldDirty;
        if (locked) field->flags |= kFieldLocked;
      }
      PushChildHandler(&CFImport::HandleFieldCharChild);
      return;
    case FLDCHAR_SEPARATE:
      // A separator counts only while the instruction is being read, so a second one in the same
      // field neither moves text_position nor starts another analysis.
      if (field != nullptr && field->state == FIELD_INSTRUCTION) {
        field->state = FIELD_RESULT;
        field->text_position = static_cast<int>(store_->TextLength());
        if ((field->flags & kFieldToAnalyse) != 0) AnalyseFieldInstruction();
      }
      return;
    case FLDCHAR_END:
      if (field == nullptr) return;
      field->state = FIELD_ENDED;
      if ((field->flags & kFieldSimple) != 0) return;  // ends with its element
      // Reached with the flag still set when the field had no separator. The instruction is then
      // analysed here with the state at FIELD_ENDED, for which ParseHyperlinkInstruction makes no
      // link.
      if ((field->flags & kFieldToAnalyse) != 0) AnalyseFieldInstruction();
      EndField();
      return;
    default:
      return;
  }
}

CharactersHandler CFImport::InstructionTextHandler() {
  // Chooses by the state of the innermost field: instruction text is collected while the
  // instruction is open, thrown away in a dropped result (null handler), and otherwise read as
  // ordinary run text, which includes text outside any field.
  const FIELD_RECORD* field = InnermostField();
  if (field != nullptr && field->state == FIELD_INSTRUCTION) return &CFImport::AppendFieldInstruction;
  if (field != nullptr && (field->flags & kFieldResultDropped) != 0) return nullptr;
  return &CFImport::AppendRunText;
}

void CFImport::AppendFieldInstruction(std::u16string_view text) {
  if (FIELD_RECORD* field = InnermostField()) field->instruction.append(text);
}

void CFImport::HandleSimpleField() {
  // A simple field carries its instruction in an attribute and has no separator, so it starts in
  // the result state. The analysis waits until all attributes are read, as AT_instr may come
  // before or after the others.
  if (PushFieldRecord(FIELD_RESULT)) {
    FIELD_RECORD* field = InnermostField();
    field->flags |= kFieldSimple | kFieldToAnalyse;
    while (NextAttribute()) {
      const std::u16string_view value = Attributes().value();
      bool on = true;
      switch (Attributes().id()) {
        case AT_dirty:
          ParseOnOff(value, &on);
          if (on) field->flags |= kFieldDirty;
          break;
        case AT_fldLock:
          ParseOnOff(value, &on);
          if (on) field->flags |= kFieldLocked;
          break;
        case AT_instr:
          field->instruction.assign(value);
          break;
        default:
          break;
      }
    }
    AnalyseFieldInstruction();
  }
  // Tested after the analysis, which may itself drop the result, as it does for SET, ASK, SYMBOL
  // and PAGE. Both branches install EndField, because the record was pushed in either case.
  if ((InnermostField()->flags & kFieldResultDropped) == 0) {
    PushHandlers(&CFImport::HandleSimpleFieldChild, &CFImport::EndField);
  } else {
    SetEndHandler(&CFImport::EndField);
  }
}

void CFImport::HandleSimpleFieldChild() {
  if (CurrentKey() != WordKey(EL_fldData)) HandleParagraphContent();
}

// ---- The analysis of an instruction -----------------------------------------------------

void CFImport::AnalyseFieldInstruction() {
  // Splits the instruction into keyword and arguments, then either opens a host field mark or
  // treats the field by its type. It runs once for a field, as the analyse flag is cleared at its
  // end.
  FIELD_RECORD* field = InnermostField();
  if (field == nullptr) return;
  std::memset(scratch_mark_.RecordBytes(), 0, scratch_mark_.kSize);
  const std::u16string_view instruction = TrimBlanks(field->instruction);
  std::u16string_view rest = instruction;
  bool keyword = false;
  // One leading backslash is ignored, so "\PAGE" is read like "PAGE".
  if (!rest.empty() && rest.front() == u'\\') rest.remove_prefix(1);
  int type = FT_NONE;
  std::u16string_view arguments;
  // A formula needs no blank after its sign: "=1+2" gives FT_FORMULA with the arguments "1+2".
  if (!rest.empty() && rest.front() == u'=') {
    keyword = true;
    type = FT_FORMULA;
    arguments = TrimBlanks(rest.substr(1));
  } else {
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != u'\\' && rest[end] != u'"') ++end;
    // The keyword ends at a blank, a backslash or a double quote, so HYPERLINK"a.htm" still splits
    // after HYPERLINK. Text that begins with a quote gives end 0 and thus has no keyword.
    if (end > 0) {
      keyword = true;
      char16_t upper[kMaxKeywordLength];
      // The bound protects the fixed buffer `upper`. A longer word leaves the type at FT_NONE and
      // is handled like any other unknown word.
      if (end <= kMaxKeywordLength) {
        for (std::size_t i = 0; i < end; ++i) {
          const char16_t c = rest[i];
          upper[i] = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
        }
        type = GetFieldType(std::u16string_view(upper, end));
      }
      arguments = TrimBlanks(rest.substr(end));
      if (type == FT_NONE && (host_options_ & FilterParams::kOptionFieldKeywords) != 0) {
        // A bare bookmark name is a reference to it: the name stays the
        // reference's first argument.
        type = FT_REF;
        arguments = TrimBlanks(rest);
      }
    }
  }

  if (keyword) {
    field->type = type;
    if (current_mark_ == 0) le::PutU32(scratch_mark_.RecordBytes(), 6, static_cast<std::uint32_t>(type));
    // A kept type takes the current mark, and the mark's data is built straight away. The mark
    // stays open over the result until EndField.
    if ((field->flags & (kFieldHostField | kFieldCandidate)) != 0 && current_mark_ == 0 && IsFieldTypeKept(type)) {
      current_mark_ = ++mark_counter_;
      current_mark_kind_ = kMarkHostField;
      field->flags |= kFieldHostField | kFieldMarked;
      BuildFieldMarkData(type, arguments);
    } else {
      // The field is now plain, so with these flags gone a field inside its result can become a
      // candidate in its own right.
      field->flags &= ~(kFieldHostField | kFieldCandidate);
      switch (type) {
        case FT_SET:
        case FT_ASK:
          field->flags |= kFieldResultDropped;
          break;
        case FT_PAGE: {
          const int section_format =
              sections_.empty() ? kNumberDecimal : SectionPageFormatToCode(CurrentSection().page_number_format);
          // AddPageNumberMark may return without adding a mark, for instance outside headers and
          // footers. A changed counter is the sign that it did add one; otherwise the result has
          // to be imported as text or the number would be lost.
          const std::uint32_t before = mark_counter_;
          AddPageNumberMark(HostPageNumberFormat(NumberFormatFromSwitch(arguments, section_format)), true);
          // The mark stands for the number: the result is not imported.
          field = InnermostField();
          if (mark_counter_ != before) field->flags |= kFieldResultDropped | kFieldPageNumberPending;
          break;
        }
        case FT_SYMBOL:
          InsertSymbolField(arguments);
          break;
        case FT_HYPERLINK:
          if (ParseHyperlinkInstruction(arguments)) field->flags |= kFieldMarked;
          break;
        default:
          break;  // the result is imported as text
      }
    }
  }

  // The pointer is fetched again after the calls above. The instruction may be cleared only now,
  // because `arguments` is a view into it.
  field = InnermostField();
  field->instruction.clear();
  field->flags &= ~kFieldToAnalyse;
  if (!keyword) {
    if ((field->flags & kFieldHostField) != 0 && current_mark_ != 0) {
      FlushCharacterFormat(true);
      ClearCurrentMark();
    }
    field->flags &= ~(kFieldHostField | kFieldMarked | kFieldCandidate);
  }
}

// ---- Field marks ------------------------------------------------------------------------

void CFImport::BuildFieldMarkData(int type, std::u16string_view arguments) {
  // The mark data is a list of NUL-terminated strings: the keyword, then one string for each
  // argument or switch, then an empty string. The arguments "a.htm" \h, with the quotes kept, give
  // the keyword, "a.htm", \h and the closing NUL. The caller must have set current_mark_ before.
  field_data_.clear();
  field_data_.append(kFieldKeywords[type]);
  field_data_.push_back(0);
  if (type == FT_SET || type == FT_ASK) InnermostField()->flags |= kFieldResultDropped;

  if (IsFormType(type)) {
    WriteFormFieldAttributes(type);
  } else {
    // The arguments one string each; a switch and its argument share one.
    std::u16string token;
    std::u16string pending_switch;  // a switch still waiting for its argument
    auto emit = [&](std::u16string_view text) {
      field_data_.append(text);
      field_data_.push_back(0);
    };
    // Writes out a switch that turned out to have no argument, such as \h before another switch or
    // at the end of the text.
    auto close_switch = [&] {
      if (pending_switch.empty()) return;
      const char16_t letter = pending_switch[1];
      // A format switch without its argument says nothing.
      if (letter != u'#' && letter != u'*' && letter != u'@') emit(pending_switch);
      pending_switch.clear();
    };
    const std::size_t n = arguments.size();
    std::size_t i = 0;
    while (true) {
      i = SkipBlanks(arguments, i);
      if (i >= n) break;
      const char16_t c = arguments[i];
      if (c == u'\\' && i + 1 < n) {
        const char16_t next = arguments[i + 1];
        // The switches \! \# \* and \@ are complete after one character, while a letter switch may
        // have a second letter. The character after \* therefore belongs to its argument.
        const bool single = next == u'!' || next == u'#' || next == u'*' || next == u'@';
        if (single || IsAsciiLetter(next)) {
          close_switch();
          // At least two characters are there by the test above, which is why pending_switch[1]
          // can be read wherever the string is not empty.
          pending_switch.assign(arguments.substr(i, 2));
          i += 2;
          if (!single && i < n && IsAsciiLetter(arguments[i])) pending_switch.push_back(arguments[i++]);
          continue;
        }
      }
      token.clear();
      if (c == u'"') {
        token.push_back(u'"');
        // Copies up to the next double quote and leaves out control characters other than the tab,
        // so no NUL can get into the data and split a string. Backslashes are copied unchanged.
        for (++i; i < n && arguments[i] != u'"'; ++i) {
          if (arguments[i] >= 32 || arguments[i] == u'\t') token.push_back(arguments[i]);
        }
        if (i < n) ++i;  // the closing quote
        token.push_back(u'"');
      } else {
        while (i < n && !IsBlank(arguments[i])) {
          // An escaped backslash or quote is copied with its escape, both characters at once, so
          // the second one is not taken for the start of something else.
          if (arguments[i] == u'\\' && i + 1 < n && (arguments[i + 1] == u'\\' || arguments[i + 1] == u'"')) {
            token.push_back(arguments[i++]);
          }
          token.push_back(arguments[i++]);
        }
      }
      if (pending_switch.empty()) {
        emit(token);
        continue;
      }
      // Only the argument of \* names a general format, so only that one is brought to its
      // standard spelling before it is joined to its switch by one blank.
      if (pending_switch[1] == u'*') NormalizeGeneralSwitch(token);
      pending_switch.push_back(u' ');
      pending_switch.append(token);
      emit(pending_switch);
      pending_switch.clear();
    }
    close_switch();
  }
  field_data_.push_back(0);

  const std::uint64_t bytes = 2 * std::uint64_t{field_data_.size()};
  if (bytes > std::numeric_limits<std::uint32_t>::max()) ThrowFilterError(FILTER_INTERNAL);
  MARK_DESCRIPTOR mark;
  mark.id = current_mark_;
  mark.kind = kMarkHostField;
  mark.data_length = static_cast<std::uint32_t>(bytes);
  mark.data = field_data_.data();
  store_->AddMark(mark);
}

void CFImport::NormalizeGeneralSwitch(std::u16string& text) {
  // Empty text and text that already matches a keyword exactly stay as they are. The steps after
  // this deal with a different letter case and with the names in the second table.
  if (text.empty() || FindGeneralSwitchKeyword(text) >= 0) return;
  std::u16string upper(text);
  for (char16_t& c : upper) c = CharToUpper(c);
  // The case of the first letter carries meaning for the letter and Roman formats, where it
  // selects small or capital numbering, so it is noted before the upper-case copy is used for the
  // lookup.
  const bool lower_start = text[0] >= u'a' && text[0] <= u'z';
  int row = FindGeneralSwitchKeyword(upper);
  if (row >= 0) {
    text = row == kSwitchALPHABETIC && text[0] == u'a' ? u"alphabetic" : kGeneralSwitchKeywords[row];
    return;
  }
  const int local = FindNamedValueRow(upper, kGeneralFormatSwitches);
  // A name in neither table is left as the document wrote it.
  if (local < 0) return;
  row = static_cast<int>(kGeneralFormatSwitches[local].value);
  // The table's value is used as an index into kGeneralSwitchKeywords, so it is checked against
  // that table first.
  if (row < 0 || row >= kGeneralSwitchKeywordCount) return;
  if (lower_start && row == kSwitchALPHABETIC) {
    text = u"alphabetic";
  } else if (lower_start && row == kSwitchRoman) {
    text = u"roman";
  } else {
    text = kGeneralSwitchKeywords[row];
  }
}

// ---- Hyperlinks ---------------------------------------------------------------------------

bool CFImport::ParseHyperlinkInstruction(std::u16string_view arguments) {
  // Reads the target and the \l location of a HYPERLINK instruction and opens a link mark. A true
  // result obliges the caller to set kFieldMarked, without which EndField would not close the
  // mark.
  const FIELD_RECORD* field = InnermostField();
  if (current_mark_ != 0 || (host_options_ & FilterParams::kOptionField) == 0 || field == nullptr ||
      field->state != FIELD_RESULT)
    return false;
  std::size_t at = SkipBlanks(arguments, 0);
  std::u16string target;
  bool has_target = false;
  // One backslash starts a switch, while two start a target such as a network path. So \l "x" has
  // no target, but \\server\share does.
  if (at < arguments.size() && !(arguments[at] == u'\\' && (at + 1 >= arguments.size() || arguments[at + 1] != u'\\'))) {
    target = TakeLinkArgument(arguments, &at);
    has_target = true;
  }
  std::u16string location;
  for (at = SkipBlanks(arguments, at); at < arguments.size(); at = SkipBlanks(arguments, at)) {
    if (arguments[at] == u'\\' && at + 1 < arguments.size() && arguments[at + 1] != u'\\') {
      const char16_t letter = arguments[at + 1];
      at = SkipBlanks(arguments, at + 2);
      if (letter == u'l' || letter == u'L') {
        location = TakeLinkArgument(arguments, &at);
        break;
      }
      continue;  // another switch
    }
    // Consumes at least one character, since `at` is on a non-blank one, and so the loop moves on.
    // The value is thrown away.
    TakeLinkArgument(arguments, &at);  // an argument of another switch
  }

  std::uint8_t kind = kMarkLocalLink;
  const std::u16string* data = &location;
  if (has_target) {
    // Target and location are joined before they are resolved: "a.htm" \l "x" becomes a.htm#x.
    // With a location alone, the link stays a local one to that name.
    if (!location.empty()) {
      target.push_back(u'#');
      target.append(location);
    }
    if (target.empty() || link_bases_.ResolveTarget(target, kUriUnescape) == 0) return false;
    kind = kMarkHyperlink;
    data = &target;
  } else if (location.empty()) {
    return false;
  }
  current_mark_ = ++mark_counter_;
  current_mark_kind_ = kind;
  AddTextMark(*store_, current_mark_, kind, *data);
  return true;
}

void CFImport::HandleHyperlink() {
  const bool analysed = PushFieldRecord(FIELD_RESULT);
  FIELD_RECORD* field = InnermostField();
  if (analysed && current_mark_ == 0 && (field->flags & kFieldInHostField) == 0) {
    // The type is set by hand, as no instruction is analysed here. EndField relies on it to give a
    // link with an empty result at least one character.
    field->type = FT_HYPERLINK;
    // The values are copied: the attribute reader reuses its buffer.
    std::u16string anchor, location, frame, tooltip, id;
    bool history = false;
    bool has_id = false;
    while (NextAttribute()) {
      const std::u16string_view value = Attributes().value();
      if (Attributes().Key() == ElementKey(NS_r, AT_id)) {
        id.assign(value);
        has_id = true;
        continue;
      }
      switch (Attributes().id()) {
        case AT_anchor:
          anchor.assign(value);
          break;
        case AT_docLocation:
          location.assign(value);
          break;
        case AT_history:
          history = true;
          ParseOnOff(value, &history);
          break;
        case AT_tgtFrame:
          frame.assign(value);
          break;
        case AT_tooltip:
          tooltip.assign(value);
          break;
        default:
          break;
      }
    }
    std::u16string target;
    bool linked = true;
    if (has_id) {
      const RELATIONSHIP_RECORD* relationship = FindRelationshipById(id);
      // With an r:id, the link stands or falls with its relationship, which must be an external
      // hyperlink with a target. If it is not, the anchor is not used in its place.
      linked = relationship != nullptr && relationship->type == RT_hyperlink &&
               relationship->target_mode == TARGET_MODE_EXTERNAL && !relationship->target.empty();
      if (linked) target = relationship->target;
    }
    if (!linked) {
      // The values read are given up: no link.
    } else if ((field->flags & (kFieldHostField | kFieldCandidate)) != 0 && IsFieldTypeKept(FT_HYPERLINK)) {
      std::u16string instruction;
      // Rebuilds an instruction from the attributes so that BuildFieldMarkData can serve both
      // forms of a link. The target a.htm with anchor x and tooltip Tip, without history, gives
      // "a.htm" \l "x" \o "Tip" \h. An empty target is still written, as a pair of quotes.
      AppendQuotedDoubled(instruction, target);
      const std::pair<char16_t, std::u16string_view> switches[] = {
          {u'l', anchor}, {u'o', tooltip}, {u't', frame}, {u's', location}};
      for (const auto& [letter, value] : switches) {
        if (value.empty()) continue;
        instruction.append(u" \\");
        instruction.push_back(letter);
        instruction.push_back(u' ');
        AppendQuotedDoubled(instruction, value);
      }
      if (!history) instruction.append(u" \\h");
      current_mark_ = ++mark_counter_;
      current_mark_kind_ = kMarkHostField;
      field->flags |= kFieldHostField | kFieldMarked;
      BuildFieldMarkData(FT_HYPERLINK, instruction);
    } else {
      field->flags &= ~(kFieldHostField | kFieldCandidate);
      std::uint8_t kind = 0;
      if (!target.empty()) {
        // The anchor is added only if the target has no fragment yet, so a target a.htm#y with
        // anchor x stays a.htm#y.
        if (!anchor.empty() && target.find(u'#') == std::u16string::npos) {
          target.push_back(u'#');
          target.append(anchor);
        }
        if (link_bases_.ResolveTarget(target, kUriUnescape) != 0) kind = kMarkHyperlink;
      } else if (!anchor.empty() && !IsHiddenBookmarkName(anchor)) {
        target.assign(anchor);
        kind = kMarkLocalLink;
      }
      if (kind != 0) {
        current_mark_ = ++mark_counter_;
        current_mark_kind_ = kind;
        AddTextMark(*store_, current_mark_, kind, target);
        field->flags |= kFieldMarked;
      }
    }
  }
  if ((InnermostField()->flags & kFieldResultDropped) == 0) {
    PushHandlers(&CFImport::HandleParagraphContent, &CFImport::EndField);
  } else {
    SetEndHandler(&CFImport::EndField);
  }
}

// ---- SYMBOL fields -------------------------------------------------------------------------

void CFImport::InsertSymbolField(std::u16string_view arguments) {
  const FIELD_RECORD* field = InnermostField();
  // The symbol replaces the field's result, so it is inserted only if no text has been added since
  // the position stored in the record.
  if (field == nullptr || store_->TextLength() != static_cast<std::uint32_t>(field->text_position)) return;
  const std::size_t n = arguments.size();
  std::size_t i = SkipBlanks(arguments, 0);
  std::uint32_t character = 0;
  // The cap at 0x10FFFF also keeps the next step, a multiplication by at most 16, within 32 bits
  // however many digits follow.
  auto add_digit = [&](std::uint32_t digit, std::uint32_t base) {
    character = std::min<std::uint32_t>(character * base + digit, 0x10FFFF);
  };
  // A decimal code must not start with 0, since 0 is taken only as part of 0x. Thus 183 and 0xB7
  // both give 183, and 0183 gives no character.
  if (i < n && arguments[i] >= u'1' && arguments[i] <= u'9') {
    for (; i < n && arguments[i] >= u'0' && arguments[i] <= u'9'; ++i) add_digit(arguments[i] - u'0', 10);
  } else if (i + 2 < n && arguments[i] == u'0' && (arguments[i + 1] == u'x' || arguments[i + 1] == u'X')) {
    for (i += 2; i < n; ++i) {
      const char16_t c = arguments[i];
      if (c >= u'0' && c <= u'9') {
        add_digit(c - u'0', 16);
      } else if (c >= u'a' && c <= u'f') {
        add_digit(c - u'a' + 10, 16);
      } else if (c >= u'A' && c <= u'F') {
        add_digit(c - u'A' + 10, 16);
      } else {
        break;
      }
    }
  }
  // Without a usable code nothing is inserted and the flag is not set, so the field's own result
  // is imported as text.
  if (character == 0) return;

  int font_index = 0;
  int half_points = 0;
  for (;;) {
    i = SkipBlanks(arguments, i);
    // Ends the loop at the first thing that is not a switch. A switch other than \f and \s is
    // stepped over by its two characters alone.
    if (i + 1 >= n || arguments[i] != u'\\') break;
    const char16_t letter = arguments[i + 1];
    i += 2;
    if (letter == u'f' || letter == u'F') {
      i = SkipBlanks(arguments, i);
      if (i < n && arguments[i] == u'\\') continue;  // the next switch instead of a name
      std::size_t first = i;
      std::size_t end;
      if (i < n && (arguments[i] == u'"' || arguments[i] == u'\'')) {
        const char16_t quote = arguments[i];
        first = i + 1;
        end = first;
        while (end < n && arguments[end] != quote) ++end;
        i = end < n ? end + 1 : end;
      } else {
        end = first;
        while (end < n && !IsBlank(arguments[end])) ++end;
        i = end;
      }
      // An empty name leaves the font index as it was.
      if (end > first) font_index = FindFontForFace(arguments.data() + first, end - first);
    } else if (letter == u's' || letter == u'S') {
      i = SkipBlanks(arguments, i);
      std::int64_t digits = 0;
      std::int64_t scale = 1;
      bool fraction = false;
      for (; i < n; ++i) {
        const char16_t c = arguments[i];
        if (c >= u'0' && c <= u'9') {
          if (digits < 100000000) {
            digits = digits * 10 + (c - u'0');
            if (fraction) scale *= 10;
          }
        } else if ((c == u'.' || c == u',') && !fraction) {
          fraction = true;
        } else {
          break;
        }
      }
      // The size is held as digits over a power of ten. 10.5 is 105 over 10, and (210 + 5) / 10
      // gives 21 half-points; 10.25 is 1025 over 100, and (2050 + 50) / 100 gives 21 as well.
      half_points = static_cast<int>((digits * 2 + scale / 2) / scale);  // rounded, as MulDiv does
    }
  }
  InsertSymbol(static_cast<char16_t>(character), font_index, half_points);
  // The result shows the same symbol again: it is not imported.
  InnermostField()->flags |= kFieldResultDropped;
}

// ---- Page numbers ------------------------------------------------------------------------------

int CFImport::SectionPageFormatToCode(int format) {
  switch (format) {
    case PAGE_NUMBER_BULLET:
      return kNumberBullet;
    case PAGE_NUMBER_LOWER_LETTER:
      return kNumberLowerLetter;
    case PAGE_NUMBER_LOWER_ROMAN:
      return kNumberLowerRoman;
    case PAGE_NUMBER_IN_DASH:
      return kNumberInDash;
    case PAGE_NUMBER_UPPER_LETTER:
      return kNumberUpperLetter;
    case PAGE_NUMBER_UPPER_ROMAN:
      return kNumberUpperRoman;
    case PAGE_NUMBER_NONE:
      return kNumberNone;
    default:
      return kNumberDecimal;
  }
}

int CFImport::NumberFormatFromSwitch(std::u16string_view instruction, int default_format) {
  // Looks for the first \* followed by a blank and takes the word after it: in "\* roman \h" the
  // name is "roman". Without such a switch, or with a name that is not in the table, the caller's
  // default holds, which is the section's own format.
  const std::size_t at = instruction.find(u"\\* ");
  if (at == std::u16string_view::npos) return default_format;
  std::u16string_view name = instruction.substr(at + 3);
  name = name.substr(0, name.find(u' '));
  const int row = FindNamedValueRow(name, kNumberFormatSwitches);
  return row < 0 ? default_format : static_cast<int>(kNumberFormatSwitches[row].value);
}

int CFImport::HostPageNumberFormat(int format) {
  switch (format) {
    case kNumberDecimal:
      return kHostDecimal;
    case kNumberUpperRoman:
      return 6;
    case kNumberLowerRoman:
      return 7;
    case kNumberUpperLetter:
      return 5;
    case kNumberLowerLetter:
      return 4;
    case kNumberBullet:
      return 2;
    // Codes without a host counterpart are shown as decimal.
    default:
      return kHostDecimal;
  }
}

void CFImport::AddPageNumberMark(int format, bool align) {
  // Every early return comes before mark_counter_ is raised, and AnalyseFieldInstruction depends
  // on that to see that no mark was added.
  if (story_kind_ != STORY_HEADER_FOOTER || current_mark_ != 0) return;
  FlushCharacterFormat(false);
  const std::vector<CHARACTER_RUN>& runs = store_->CharacterRuns();
  if (!runs.empty() && runs.back().length == 0) return;
  if (align && (para_.flags & kParaHasFrame) != 0 && !HasTextSinceParagraphEnd()) {
    std::uint16_t alignment = 0;
    bool aligned = true;
    switch (para_.frame_alignment) {
      case FRAME_ALIGN_CENTER:
        alignment = kParaAlignCentre;
        break;
      case FRAME_ALIGN_INSIDE:
        alignment = kParaAlignLeft;
        break;
      case FRAME_ALIGN_OUTSIDE:
      case FRAME_ALIGN_RIGHT:
        alignment = kParaAlignRight;
        break;
      default:
        // Other alignments leave both the state flag and the converted format alone.
        aligned = false;
        break;
    }
    if (aligned) {
      // The format converted so far takes the frame's alignment at once.
      SetStateFlags(kStateFrameAligned);
      HOST_PARA_FORMAT<std::uint8_t> converted = para_format_.Format();
      converted.SetFlags(static_cast<std::uint16_t>((converted.Flags() & ~kParaAlignMask) | alignment));
    }
  }
  current_mark_ = ++mark_counter_;
  current_mark_kind_ = kMarkPageNumber;
  FlushCharacterFormat(true);
  // The start of the section whose header or footer this is. The host
  // reads 1 as pages numbered on from the section before, and 0, in formats
  // other than decimal, as a restart at 1 (in decimal, at 0).
  int start = 1;
  if (!sections_.empty() && (CurrentSection().flags & kSectionPageNumberStart) != 0) {
    // The start shares the mark's value with the format and has 16 bits there, hence the upper
    // limit. The lower limit is 0 for decimal and 1 for the other formats.
    start = std::clamp(CurrentSection().page_number_start, format == kHostDecimal ? 0 : 1, 0xFFFF);
    if (start == 1 && format != kHostDecimal) start = 0;
  }
  page_number_marked_ = true;
  MARK_DESCRIPTOR mark;
  mark.id = current_mark_;
  mark.kind = kMarkPageNumber;
  // The format goes in the upper half and the start in the lower. Host format 6 with a start of 5
  // gives 0x00060005.
  mark.value = static_cast<std::int32_t>((static_cast<std::uint32_t>(format) << 16) | static_cast<std::uint32_t>(start));
  store_->AddMark(mark);
  // The mark is closed at once and not left to EndField, which is why the PAGE case does not set
  // kFieldMarked.
  ClearCurrentMark();
}

// ---- Bookmarks -------------------------------------------------------------------------------------

bool CFImport::IsHiddenBookmarkName(std::u16string_view name) {
  // The prefix needs at least one more character: "_Toc1" is hidden, "_Toc" alone is not. The
  // comparison depends on letter case.
  if (name.size() < 5) return false;
  const std::u16string_view prefix = name.substr(0, 4);
  return prefix == u"_Hlk" || prefix == u"_Hlt" || prefix == u"_Ref" || prefix == u"_Toc";
}

void CFImport::HandleBookmarkStart() {
  bool has_id = false;
  int id = 0;
  std::u16string owned;  // copied: the attribute reader reuses its buffer
  while (NextAttribute()) {
    if (Attributes().id() == AT_id) {
      has_id = true;
      id = ParseInt(Attributes().value(), true);
    } else if (Attributes().id() == AT_name) {
      owned.assign(Attributes().value());
    }
  }
  // A start without an id or a name, or with an id already in use, is ignored. The id is tested
  // before the name is entered, so a rejected start does not use up its name.
  if (!has_id || owned.empty() || bookmark_ids_.contains(id)) return;
  // A repeated name is ignored as well, and its id is not registered, so HandleBookmarkEnd finds
  // nothing for its end.
  if (!bookmark_names_.insert(owned).second) return;
  // The size before the append is the index of the new record, so this line has to stay ahead of
  // emplace_back. Indices remain valid when the vector grows.
  bookmark_ids_.emplace(id, bookmarks_.size());
  BOOKMARK_RECORD& record = bookmarks_.emplace_back();
  record.name = std::move(owned);
  record.id = id;
  record.text_position = static_cast<int>(store_->TextLength());
  // The record is kept in any case. Only the mark is left out, for a hidden name or while another
  // mark is open, as inside a marked hyperlink.
  if (current_mark_ != 0 || IsHiddenBookmarkName(record.name)) return;

  FlushCharacterFormat(false);
  const std::uint32_t mark = ++mark_counter_;
  // If the last run cannot take the mark, the mark is made current for one flush. It is cleared
  // below in both cases, so a bookmark's mark does not stay open until its end.
  if (!store_->MarkLastEmptyRun(mark, kMarkBookmark)) {
    current_mark_ = mark;
    current_mark_kind_ = kMarkBookmark;
    FlushCharacterFormat(true);
  }
  AddTextMark(*store_, mark, kMarkBookmark, record.name);
  ClearCurrentMark();
  std::u16string folded = record.name;
  MakeLowerAscii(folded);
  // Counts marked bookmarks by name without regard to ASCII case: Intro and INTRO are separate
  // records but share the count under "intro".
  ++marked_bookmark_names_[std::move(folded)];
}

void CFImport::HandleBookmarkEnd() {
  if (!FindAttribute(AT_id)) return;
  const auto found = bookmark_ids_.find(ParseInt(Attributes().value(), true));
  // An end whose start was ignored, or not read yet, has no entry and is passed over.
  if (found != bookmark_ids_.end()) bookmarks_[found->second].closed = true;
}

void CFImport::CloseAllBookmarks() {
  for (BOOKMARK_RECORD& record : bookmarks_) {
    // Bookmarks already closed by their own end element are left untouched.
    if (record.closed) continue;
    record.closed = true;
    if (record.pending_mark != 0) {
      if (static_cast<std::uint32_t>(record.pending_mark) == current_mark_) {
        FlushCharacterFormat(true);
        ClearCurrentMark();
      }
      record.pending_mark = 0;
    }
  }
}
