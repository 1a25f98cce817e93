// A thin slice of the field import: fields, simple fields and hyperlinks
// keep their record on the field stack, their instructions are dropped and
// their results are read as text, as for every field that the host does not
// keep. The analysis of instructions, host fields, hyperlink and
// page-number marks and the special field types replace the slices below
// when the field import lands; the field stack itself is complete.
#include "foundation/entry/host_params.h"
#include "foundation/util/number_parsers.h"
#include "import/reader/import_filter.h"

namespace {

// w:fldCharType, in code-unit order.
enum FieldCharType : int { FLDCHAR_BEGIN = 0, FLDCHAR_END = 1, FLDCHAR_SEPARATE = 2 };
constexpr const char16_t* kFieldCharTypes[] = {u"begin", u"end", u"separate"};

}  // namespace

FIELD_RECORD* CFImport::InnermostField() {
  return field_count_ > 0 ? &fields_[static_cast<std::size_t>(field_count_)] : nullptr;
}

bool CFImport::PushFieldRecord(int state) {
  ++field_count_;
  const auto count = static_cast<std::size_t>(field_count_);
  if (fields_.size() < count + 2) fields_.resize(count + 2);
  FIELD_RECORD& record = fields_[count];
  std::u16string instruction = std::move(record.instruction);
  instruction.clear();
  record = FIELD_RECORD{};
  record.instruction = std::move(instruction);
  record.state = state;
  record.text_position = static_cast<int>(store_->TextLength());
  if (count > 1) {
    const FIELD_RECORD& outer = fields_[count - 1];
    if ((outer.flags & kFieldResultDropped) != 0 || outer.state == FIELD_INSTRUCTION) {
      record.flags |= kFieldResultDropped;  // neither analysed nor imported
      return false;
    }
    if ((outer.flags & (kFieldHostField | kFieldCandidate | kFieldInHostField)) != 0) {
      record.flags |= kFieldInHostField;
      return true;
    }
  }
  if ((host_options_ & FilterParams::kOptionFieldKeywords) != 0 && current_mark_ == 0) record.flags |= kFieldCandidate;
  return true;
}

// Slice: the record is popped.
void CFImport::EndField() {
  FIELD_RECORD* field = InnermostField();
  if (field == nullptr) return;
  field->instruction.clear();
  --field_count_;
}

// Slice: begin, separate and end move the field through its states; the
// instruction is not analysed.
void CFImport::HandleFieldChar() {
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
      if (PushFieldRecord(FIELD_INSTRUCTION)) {
        field = InnermostField();
        field->flags |= kFieldToAnalyse;
        if (dirty) field->flags |= kFieldDirty;
        if (locked) field->flags |= kFieldLocked;
      }
      PushChildHandler(&CFImport::HandleFieldCharChild);
      return;
    case FLDCHAR_SEPARATE:
      if (field != nullptr && field->state == FIELD_INSTRUCTION) {
        field->state = FIELD_RESULT;
        field->text_position = static_cast<int>(store_->TextLength());
        field->instruction.clear();
        field->flags &= ~kFieldToAnalyse;
      }
      return;
    case FLDCHAR_END:
      if (field == nullptr) return;
      field->state = FIELD_ENDED;
      if ((field->flags & kFieldSimple) == 0) EndField();
      return;
    default:
      return;
  }
}

CharactersHandler CFImport::InstructionTextHandler() {
  const FIELD_RECORD* field = InnermostField();
  if (field != nullptr && field->state == FIELD_INSTRUCTION) return &CFImport::AppendFieldInstruction;
  if (field != nullptr && (field->flags & kFieldResultDropped) != 0) return nullptr;
  return &CFImport::AppendRunText;
}

void CFImport::AppendFieldInstruction(std::u16string_view text) {
  if (FIELD_RECORD* field = InnermostField()) field->instruction.append(text);
}

// Slice: the result of a simple field is read as paragraph content.
void CFImport::HandleSimpleField() {
  if (PushFieldRecord(FIELD_RESULT)) InnermostField()->flags |= kFieldSimple | kFieldToAnalyse;
  if ((InnermostField()->flags & kFieldResultDropped) == 0) {
    PushHandlers(&CFImport::HandleSimpleFieldChild, &CFImport::EndField);
  } else {
    SetEndHandler(&CFImport::EndField);
  }
}

void CFImport::HandleSimpleFieldChild() {
  if (CurrentKey() != WordKey(EL_fldData)) HandleParagraphContent();
}

// Slice: the text of a hyperlink is read as paragraph content, without a
// link mark.
void CFImport::HandleHyperlink() {
  PushFieldRecord(FIELD_RESULT);
  if ((InnermostField()->flags & kFieldResultDropped) == 0) {
    PushHandlers(&CFImport::HandleParagraphContent, &CFImport::EndField);
  } else {
    SetEndHandler(&CFImport::EndField);
  }
}
