// The styles part: the document defaults, every w:style with its recorded
// property lists and table-style conditions, the inheritance through
// w:basedOn, and the host style records that paragraphs and character runs
// refer to by their host style numbers.
//
// Styles are kept in document order (1-based indexes everywhere). The
// inheritance copies each base's paragraph and run lists in front of the
// style's own, so that replaying a style's lists gives its whole chain; the
// table model reads the table, row and cell lists and the conditions later.
#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

#include "foundation/entry/error.h"
#include "foundation/util/byte_array.h"
#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/builtin_styles.h"
#include "foundation/vocabulary/value_tables.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_props.h"
#include "platform/codepage.h"

namespace {

// Host style numbers are 16-bit and the synthetic default paragraph style
// may be added after the styles read: a w:style beyond this many is skipped.
constexpr std::size_t kMaxStyles = 0xFFFF - 1;

// The most entries the inheritance may copy into inherited lists, over all
// styles together. Each style holds its chain's lists, reduced to what they
// set; a chain that clears ever more tab stop positions still grows with
// the square of its length: a document that would need more than this
// fails as out of memory instead of taking it.
constexpr std::uint64_t kMaxInheritedEntries = std::uint64_t{1} << 24;

constexpr int kNormalBuiltin = 0;
constexpr int kDefaultParagraphFontBuiltin = 65;

// STYLE_RECORD::type by w:type, in name order.
const char16_t* const kStyleTypeNames[] = {u"character", u"numbering", u"paragraph", u"table"};

// What a character style may state, by its present bits.
constexpr std::uint32_t kAllStated = 0x1FF;

// An on/off attribute; a value that is no on/off word counts as on.
bool OnOffValue(std::u16string_view value) {
  bool on = true;
  ParseOnOff(value, &on);
  return on;
}

// Whether a style of type `type` may be based on one of type `base`:
// character, paragraph and table styles only on their own kind, numbering
// styles never.
bool BaseTypeFits(int type, int base) {
  switch (type) {
    case STYLE_TYPE_CHARACTER:
    case STYLE_TYPE_PARAGRAPH:
    case STYLE_TYPE_TABLE:
      return base == type;
    default:
      return false;
  }
}

void DropBase(STYLE_RECORD& style) {
  style.based_on_index = 0;
  style.based_on.clear();
}

// The list of a recorded element in `condition` (null: the style's own).
PROPERTY_LIST* StyleListOf(STYLE_RECORD& style, TABLE_STYLE_CONDITION* condition, ELEMENT_ID element) {
  switch (element) {
    case EL_pPr:
      return condition ? &condition->paragraph_list : &style.paragraph_list;
    case EL_rPr:
      return condition ? &condition->run_list : &style.run_list;
    case EL_tblPr:
      return condition ? &condition->table_list : &style.table_list;
    case EL_trPr:
      return condition ? &condition->row_list : &style.row_list;
    case EL_tcPr:
      return condition ? &condition->cell_list : &style.cell_list;
    default:
      return nullptr;
  }
}

// The kind of the list that a recorded element gives.
PropertyListKind ListKindOf(ELEMENT_ID element) {
  switch (element) {
    case EL_pPr:
      return PropertyListKind::kParagraph;
    case EL_rPr:
      return PropertyListKind::kRun;
    case EL_tblPr:
      return PropertyListKind::kTable;
    case EL_trPr:
      return PropertyListKind::kRow;
    default:
      return PropertyListKind::kCell;
  }
}

// A character style that states some but not all of its properties keeps
// only those it states; the others are zero in its host record.
void ClearUnstated(std::uint32_t present, FONT_ENTRY& font, RUN_FORMAT& run) {
  HOST_CHAR_FORMAT<std::uint8_t> format = font.Format();
  if ((present & kStatesFonts) == 0) {
    format.SetCharSet(0);
    format.SetPitchAndFamily(0);
    format.SetFace("");
    font.Extension().SetWideFace({});
  }
  if ((present & kStatesSize) == 0) format.SetHeight(0);
  if ((present & kStatesBold) == 0) format.SetWeight(0);
  if ((present & kStatesItalic) == 0) format.SetItalic(0);
  if ((present & kStatesUnderline) == 0) format.SetUnderline(0);
  if ((present & kStatesStrike) == 0) format.SetStrikeOut(0);
  if ((present & kStatesVerticalPosition) == 0) run.baseline = 0;
  if ((present & kStatesColour) == 0) run.text_colour = 0;
  if ((present & kStatesBackground) == 0) run.background = 0;
}

// The ANSI face of a font entry from its wide face, in `code_page`.
void RegenerateAnsiFace(FONT_ENTRY& font, unsigned code_page) {
  const std::u16string wide = font.Extension().WideFace();
  char ansi[2 * kFaceCapacity] = {};
  int bytes = 0;
  if (!wide.empty()) {
    bytes = platform::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), ansi,
                                          static_cast<int>(sizeof ansi), nullptr, nullptr);
  }
  font.Format().SetFace(std::string_view(ansi, static_cast<std::size_t>(std::max(bytes, 0))));
}

}  // namespace

// ---- The part --------------------------------------------------------------------

void CFImport::ReadStyles() {
  RequireIdlePartState();
  const std::u16string& name = StandardPart(STANDARD_STYLES).name;
  Part part;
  ByteArray bytes;
  // A styles part whose bytes cannot be taken is skipped like a missing one.
  const bool taken = !name.empty() && Package().GetPart(name, &part) && part.GetData(&bytes) == PART_OK;
  ReadStylesFrom(taken ? std::optional(bytes.Bytes()) : std::nullopt);
}

void CFImport::ReadStylesFrom(std::optional<std::span<const std::uint8_t>> bytes) {
  if (bytes) {
    SetPartState(PART_STYLES);
    SetStateFlags(kStateStylesRead | kStateRecordingStyle);
    InstallRootHandler(&CFImport::HandleStylesRoot);
    RunSaxReader(*bytes);
    ClearStateFlags(kStateRecordingStyle);
    current_style_ = 0;
    if (!styles_.empty()) BuildHostStyles();
  }
  CopyParaProps(&para_, para_defaults_);
  CopyRunProps(&run_, run_defaults_);
  ClearStateFlags(kStateStylesRead | kStateRecordingStyle);
  // Without styles the text blocks carry no style numbers.
  if (styles_.empty()) block_flags_ &= static_cast<std::uint16_t>(~(0x8 | 0x10));
}

void CFImport::HandleStylesRoot() {
  if (CurrentKey() != WordKey(EL_styles) || (ParseFlags() & kParseRootSeen) != 0) return;
  SetParseFlags(kParseRootSeen);
  PushHandlers(&CFImport::HandleStylesChild, &CFImport::EndStyles);
}

void CFImport::HandleStylesChild() {
  switch (CurrentKey()) {
    case WordKey(EL_docDefaults):
      PushChildHandler(&CFImport::HandleDocDefaultsChild);
      return;
    case WordKey(EL_style): {
      if (styles_.size() >= kMaxStyles) return;
      // The style's properties start from the document defaults when every
      // style has been read (w:docDefaults may come after the styles).
      STYLE_RECORD& style = styles_.emplace_back();
      CFAttributeIterator& attributes = Attributes();
      while (NextAttribute()) {
        const std::u16string_view value = attributes.value();
        switch (attributes.id()) {
          case AT_customStyle:
            SetOrClearFlag(&style.flags, kStyleCustom, OnOffValue(value));
            break;
          case AT_default:
            SetOrClearFlag(&style.flags, kStyleDefault, OnOffValue(value));
            break;
          case AT_styleId:
            style.style_id.assign(value);
            break;
          case AT_type:
            style.type = FindValueName(value, kStyleTypeNames);
            break;
          default:
            break;
        }
      }
      current_style_ = static_cast<int>(styles_.size());
      style_ids_.emplace(style.style_id, current_style_);
      PushHandlers(&CFImport::HandleStyleChild, &CFImport::EndStyle);
      return;
    }
    default:
      return;  // w:latentStyles and anything else: skipped
  }
}

// ---- Document defaults -------------------------------------------------------------

// Children of w:docDefaults, of w:pPrDefault and of w:rPrDefault: each
// default element starts from the defaults read so far, and its w:pPr or
// w:rPr is read directly into the current properties.
void CFImport::HandleDocDefaultsChild() {
  switch (CurrentKey()) {
    case WordKey(EL_pPrDefault):
      if (GetParentElementId() != EL_docDefaults) return;
      ResetParaProps(&para_);
      CopyRunProps(&run_, run_defaults_);
      PushHandlers(&CFImport::HandleDocDefaultsChild, &CFImport::EndParagraphDefaults);
      return;
    case WordKey(EL_rPrDefault):
      if (GetParentElementId() != EL_docDefaults) return;
      ResetRunProps(&run_);
      CopyParaProps(&para_, para_defaults_);
      PushHandlers(&CFImport::HandleDocDefaultsChild, &CFImport::EndRunDefaults);
      return;
    case WordKey(EL_pPr):
      if (GetParentElementId() == EL_pPrDefault) PushChildHandler(&CFImport::HandleDefaultParagraphPropertiesChild);
      return;
    case WordKey(EL_rPr):
      if (GetParentElementId() != EL_rPrDefault) return;
      run_stated_ = RUN_PROPS_STATED{};
      PushChildHandler(&CFImport::HandleRunPropertiesChild);
      return;
    default:
      return;
  }
}

void CFImport::HandleDefaultParagraphPropertiesChild() {
  switch (CurrentKey()) {
    case WordKey(EL_pStyle):
    case WordKey(EL_rPr):
    case WordKey(EL_sectPr):
      return;
    default:
      HandleParagraphPropertiesChild();
      return;
  }
}

void CFImport::EndParagraphDefaults() { CopyParaProps(&para_defaults_, para_); }

void CFImport::EndRunDefaults() {
  // Theme fonts of the defaults become the theme's own fonts.
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    const int theme = run_.theme_fonts[slot];
    if (theme < 0 || theme >= kThemeFontCount) continue;
    run_.fonts[slot] = theme_fonts_[theme];
    run_.theme_fonts[slot] = THEME_FONT_NONE;
  }
  CopyRunProps(&run_defaults_, run_);
}

// ---- w:style ------------------------------------------------------------------------

void CFImport::HandleStyleChild() {
  STYLE_RECORD& style = styles_[static_cast<std::size_t>(current_style_) - 1];
  switch (CurrentKey()) {
    case WordKey(EL_name):
      if (FindAttribute(AT_val)) style.name.assign(Attributes().value());
      return;
    case WordKey(EL_next):
      if (FindAttribute(AT_val)) style.next.assign(Attributes().value());
      return;
    case WordKey(EL_link):
      if (FindAttribute(AT_val)) style.link.assign(Attributes().value());
      return;
    case WordKey(EL_basedOn): {
      if (!FindAttribute(AT_val)) return;
      style.based_on.assign(Attributes().value());
      style.based_on_index = 0;
      style.flags &= ~kStyleBaseResolved;
      if (style.based_on.empty()) {
        style.flags |= kStyleBaseResolved;
        return;
      }
      const int base = FindStyleById(style.based_on);
      if (base == 0 || base == current_style_) return;  // resolved when every style is read
      const STYLE_RECORD& found = styles_[static_cast<std::size_t>(base) - 1];
      if (!BaseTypeFits(style.type, found.type)) {
        DropBase(style);
        return;
      }
      style.based_on_index = base;
      if ((found.flags & kStyleBaseResolved) != 0) style.flags |= kStyleBaseResolved;
      return;
    }
    case WordKey(EL_pPr):
      BeginPropertyList(&CFImport::RecordParagraphProperty, &CFImport::EndStylePropertyList);
      return;
    case WordKey(EL_rPr):
      BeginPropertyList(&CFImport::RecordRunProperty, &CFImport::EndStylePropertyList);
      return;
    case WordKey(EL_tblPr):
      BeginPropertyList(&CFImport::RecordTableProperty, &CFImport::EndStylePropertyList);
      return;
    case WordKey(EL_trPr):
      BeginPropertyList(&CFImport::RecordRowProperty, &CFImport::EndStylePropertyList);
      return;
    case WordKey(EL_tcPr):
      BeginPropertyList(&CFImport::RecordCellProperty, &CFImport::EndStylePropertyList);
      return;
    case WordKey(EL_tblStylePr): {
      const int kind = FindAttribute(AT_type) ? TableStyleKindOf(Attributes().value()) : -1;
      if (kind < 0) return;  // an unrecognised kind is skipped with its content
      style.condition_being_read = kind;
      PushHandlers(&CFImport::HandleTableStyleConditionChild, &CFImport::EndTableStyleCondition);
      return;
    }
    default:
      return;
  }
}

void CFImport::HandleTableStyleConditionChild() {
  switch (CurrentKey()) {
    case WordKey(EL_pPr):
    case WordKey(EL_rPr):
    case WordKey(EL_tblPr):
    case WordKey(EL_trPr):
    case WordKey(EL_tcPr):
      HandleStyleChild();  // recorded as the style's own, into the condition's lists
      return;
    default:
      return;
  }
}

void CFImport::EndStylePropertyList() {
  STYLE_RECORD& style = styles_[static_cast<std::size_t>(current_style_) - 1];
  const int kind = style.condition_being_read;
  TABLE_STYLE_CONDITION* condition = kind >= 0 && kind < kTableStyleKindCount ? &style.conditions[kind] : nullptr;
  const ELEMENT_ID element = CurrentRecord().element_id;
  if (PROPERTY_LIST* list = StyleListOf(style, condition, element)) TakePropertyList(list, ListKindOf(element));
}

void CFImport::EndTableStyleCondition() {
  STYLE_RECORD& style = styles_[static_cast<std::size_t>(current_style_) - 1];
  const int kind = style.condition_being_read;
  style.condition_being_read = -1;
  if (kind < 0 || kind >= kTableStyleKindCount) return;
  const TABLE_STYLE_CONDITION& condition = style.conditions[kind];
  const std::uint32_t bit = kTableKindMasks[kind];
  SetOrClearFlag(&style.table_mask, bit, !condition.table_list.empty());
  SetOrClearFlag(&style.row_mask, bit, !condition.row_list.empty());
  SetOrClearFlag(&style.cell_mask, bit, !condition.cell_list.empty());
  SetOrClearFlag(&style.condition_mask, bit, ((style.table_mask | style.row_mask | style.cell_mask) & bit) != 0);
  SetOrClearFlag(&style.paragraph_mask, bit, !condition.paragraph_list.empty());
  SetOrClearFlag(&style.run_mask, bit, !condition.run_list.empty());
}

void CFImport::EndStyle() {
  const int n = current_style_;
  STYLE_RECORD& style = styles_[static_cast<std::size_t>(n) - 1];
  if (style.based_on_index == 0 && style.based_on.empty()) style.flags |= kStyleBaseResolved;
  const bool paragraph = style.type == STYLE_TYPE_PARAGRAPH;
  const bool character = style.type == STYLE_TYPE_CHARACTER;
  if (paragraph || character) style.flags |= kStyleHostStyle;
  if ((style.flags & kStyleDefault) != 0 && (paragraph || character)) {
    // A later default takes the place of an earlier one.
    int& slot = paragraph ? default_paragraph_style_ : default_character_style_;
    if (slot != 0 && slot != n) styles_[static_cast<std::size_t>(slot) - 1].flags &= ~kStyleDefault;
    slot = n;
  }
  if ((style.flags & kStyleCustom) == 0) {
    style.builtin = LookupBuiltInStyle(style.style_id);
    if (character && style.builtin == kDefaultParagraphFontBuiltin) {
      default_paragraph_font_style_ = n;
      style.flags &= ~kStyleHostStyle;
    } else if (paragraph && style.builtin == kNormalBuiltin) {
      normal_style_ = n;
    }
  }
  current_style_ = 0;
  ++styles_read_;
}

// ---- Inheritance --------------------------------------------------------------------

void CFImport::InheritFromBase(STYLE_RECORD& style, const STYLE_RECORD& base) {
  const std::uint64_t added = base.paragraph_list.size() + base.run_list.size();
  if (added > kMaxInheritedEntries - inherited_entries_) throw std::bad_alloc();
  inherited_entries_ += added;
  // The base's lists come first, so that the style's own override them;
  // reduced again, a chain's lists stay as long as the properties they set.
  const auto inherit = [](PropertyListKind kind, const PROPERTY_LIST& from_base, PROPERTY_LIST* own) {
    PROPERTY_LIST chain = from_base;
    chain.insert(chain.end(), own->begin(), own->end());
    *own = ReducedPropertyList(kind, chain);
  };
  inherit(PropertyListKind::kParagraph, base.paragraph_list, &style.paragraph_list);
  inherit(PropertyListKind::kRun, base.run_list, &style.run_list);
  style.run_present |= base.run_present;
  style.complex_present |= base.complex_present;
  style.flags |= kStyleInherited;
}

void CFImport::EndStyles() {
  const std::size_t count = styles_.size();
  // 1. Bases named before they were read.
  for (STYLE_RECORD& style : styles_) {
    if ((style.flags & kStyleBaseResolved) != 0 || style.based_on.empty() || style.based_on_index != 0) continue;
    const int base = FindStyleById(style.based_on);
    if (base != 0 && BaseTypeFits(style.type, styles_[static_cast<std::size_t>(base) - 1].type)) {
      style.based_on_index = base;
    } else {
      DropBase(style);
    }
    if (style.type == STYLE_TYPE_CHARACTER || style.type == STYLE_TYPE_PARAGRAPH) style.flags |= kStyleBaseResolved;
  }

  // 2. Every style gets its chain's lists and its properties from them. The
  // chain of a style is walked up to a resolved style, a style without base
  // or a style already on the walk (a cycle: the base of the style that
  // leads back is dropped), then resolved from its top down. The walk is a
  // loop over an explicit list, so a long chain needs no deep recursion.
  for (STYLE_RECORD& style : styles_) {
    CopyParaProps(&style.para, para_defaults_);
    CopyRunProps(&style.run, run_defaults_);
  }
  std::vector<std::uint8_t> resolved(count, 0);
  std::vector<std::size_t> chain;
  for (std::size_t i = 0; i < count; ++i) {
    if (resolved[i] != 0) continue;
    chain.clear();
    std::size_t at = i;
    for (;;) {
      chain.push_back(at);
      styles_[at].flags |= kStyleInheriting;
      const int base = styles_[at].based_on_index;
      if (base <= 0 || static_cast<std::size_t>(base) > count) {
        if (base != 0) DropBase(styles_[at]);
        break;
      }
      const std::size_t b = static_cast<std::size_t>(base) - 1;
      if (resolved[b] != 0) break;
      if ((styles_[b].flags & kStyleInheriting) != 0) {
        DropBase(styles_[at]);
        break;
      }
      at = b;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      STYLE_RECORD& style = styles_[*it];
      if (style.based_on_index != 0) InheritFromBase(style, styles_[static_cast<std::size_t>(style.based_on_index) - 1]);
      if (style.type != STYLE_TYPE_CHARACTER) ApplyParagraphPropertyList(style.para, style.paragraph_list);
      if ((style.run_present & kStatesBackground) == 0) style.run.shading = style.para.shading;
      ApplyRunPropertyList(style.run, style.run_list, true);
      style.flags &= ~kStyleInheriting;
      resolved[*it] = 1;
    }
  }
}

// ---- Lookups --------------------------------------------------------------------------

int CFImport::FindStyleById(std::u16string_view id) const {
  if (style_ids_.empty()) return 0;
  const auto found = style_ids_.find(id);
  return found == style_ids_.end() ? 0 : found->second;
}

int CFImport::FindStyleByName(std::u16string_view name) const {
  for (std::size_t i = 0; i < styles_.size(); ++i) {
    if (styles_[i].name == name) return static_cast<int>(i) + 1;
  }
  return 0;
}

// ---- Host style records ----------------------------------------------------------------

void CFImport::AddSyntheticNormalStyle() {
  std::u16string name = u"Normal";
  if (FindStyleByName(name) != 0) {
    std::unordered_set<std::u16string_view> names;
    names.reserve(styles_.size());
    for (const STYLE_RECORD& style : styles_) names.insert(style.name);
    // Of n styles at most n names are taken, so one of the first n + 1
    // numbers is free.
    for (std::size_t k = 1; k <= styles_.size() + 1; ++k) {
      std::u16string candidate = u"Normal";
      for (const char c : std::to_string(k)) candidate.push_back(static_cast<char16_t>(c));
      if (names.count(candidate) == 0) {
        name = std::move(candidate);
        break;
      }
    }
  }
  // It stands for the document's defaults, as a default paragraph style of
  // the document would.
  STYLE_RECORD& style = styles_.emplace_back();
  CopyParaProps(&style.para, para_defaults_);
  CopyRunProps(&style.run, run_defaults_);
  style.flags = kStyleHostStyle | kStyleBaseResolved;
  style.style_id = u"Normal";
  style.name = std::move(name);
  default_paragraph_style_ = static_cast<int>(styles_.size());
  style_ids_.emplace(style.style_id, default_paragraph_style_);
}

void CFImport::BuildHostStyles() {
  // 1. The default paragraph style.
  if (default_paragraph_style_ == 0) default_paragraph_style_ = normal_style_;
  if (default_paragraph_style_ == 0) AddSyntheticNormalStyle();

  // 2. Host numbers in document order; the others take the default's.
  std::uint32_t host_count = 0;
  for (STYLE_RECORD& style : styles_) {
    if ((style.flags & kStyleHostStyle) != 0) style.host_number = static_cast<std::uint16_t>(++host_count);
  }
  const std::uint16_t m = styles_[static_cast<std::size_t>(default_paragraph_style_) - 1].host_number;
  for (STYLE_RECORD& style : styles_) {
    if ((style.flags & kStyleHostStyle) == 0) style.host_number = m;
  }

  // 3. The records.
  CFByteBuffer records;
  CFStringPool strings;
  ResetParagraphExtension();
  for (const STYLE_RECORD& style : styles_) {
    if ((style.flags & kStyleHostStyle) != 0) AppendHostStyle(style, m, records, strings);
  }

  // 4. Into the document information.
  SetDocInfoStyles(doc_info_, host_count, records);
  if (strings.Count() != 0) SetDocInfoStrings(doc_info_, strings.Strings());
  selection_ = CHARACTER_SELECTION{};
  selection_.charset = 255;
  block_flags_ &= static_cast<std::uint16_t>(~0x4);
}

void CFImport::AppendHostStyle(const STYLE_RECORD& style, std::uint16_t default_number, CFByteBuffer& records,
                               CFStringPool& strings) {
  const bool character = style.type == STYLE_TYPE_CHARACTER;
  if (character) SetStateFlags(kStateBuildingStyle);

  CopyParaProps(&para_, style.para);
  CopyRunProps(&run_, style.run);
  if (para_.numbering_id != 0) {
    ApplyParagraphNumbering();
    if ((feature_mask_ & kFeatureListStrings) != 0) {
      // The descriptor's strings go to the style block's own string list.
      HOST_LIST_DESCRIPTOR<std::uint8_t> list = para_format_.List();
      const auto reintern = [&](std::uint16_t id) -> std::uint32_t {
        return id != 0 && id <= object_names_.Count() ? strings.Add(object_names_.String(id)) : 0;
      };
      list.SetPrefixStringId(reintern(list.PrefixString()));
      list.SetSuffixStringId(reintern(list.SuffixString()));
    }
  }
  ConvertParagraphFormat();
  SelectFontForChar(1);
  FlushCharacterFormat(true);
  ResetStoryFormatState();

  FONT_ENTRY font = style_font_;
  RUN_FORMAT run = style_run_format_;
  RegenerateAnsiFace(font, ansi_code_page_);
  const std::uint32_t present = style.run_present;
  const bool partial = character && present != 0 && present != kAllStated;
  if (partial) ClearUnstated(present, font, run);

  // The records grow by doubling: one style after another, in linear time.
  records.SetGrowStep(std::max<std::uint32_t>(records.Size(), 4096));
  HOST_STYLE_RECORD<std::uint8_t> record = AppendStyleRecord(records, style.name);
  record.SetKind(character ? kStyleCharacter : kStyleParagraph);
  if ((style.flags & kStyleCustom) == 0 && style.builtin >= 0) {
    record.SetBuiltInFlag(1);
    record.SetBuiltInNumber(static_cast<std::uint16_t>(style.builtin));
  }
  const auto host_number_of = [&](int n) -> std::uint16_t {
    const std::uint16_t number = styles_[static_cast<std::size_t>(n) - 1].host_number;
    return number != 0 ? number : default_number;
  };
  if (style.based_on_index != 0) record.SetBasedOn(host_number_of(style.based_on_index));
  if (!character && !style.next.empty()) {
    const int next = FindStyleById(style.next);
    if (next != 0 && &styles_[static_cast<std::size_t>(next) - 1] != &style) record.SetNextStyle(host_number_of(next));
  }
  std::copy_n(font.RecordBytes(), FONT_ENTRY::kSize, record.RecordBytes() + record.kCharFormatOffset);
  record.SetVerticalOffset(run.baseline);
  record.SetTextColour(run.text_colour);
  record.SetBackground(run.background);
  std::copy_n(para_format_.RecordBytes(), PARAGRAPH_FORMAT::kSize, record.RecordBytes() + record.kParaFormatOffset);
  if (partial) record.SetStatedProperties(present);

  ResetParagraphExtension();
  if (character) ClearStateFlags(kStateBuildingStyle);
}
