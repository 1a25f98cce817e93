// The styles part: the document defaults and one w:style for every host
// style, each written as its differences from the style it is based on.
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/util/string_helpers.h"
#include "foundation/vocabulary/builtin_styles.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"

namespace {

constexpr char16_t kW[] = u"w";
constexpr std::u16string_view kStylesPartName = u"/word/styles.xml";
constexpr std::u16string_view kNormalName = u"Normal";
constexpr int kNormalBuiltIn = 0;  // the built-in number of "Normal"

// A style named "Normal" takes the first id of "Normal", "Normal1",
// "Normal11", ... that no earlier style has taken (a character style
// starts at "Normal1"). Real documents have one or two of them; a block
// that asks for more than this many "1"s is rejected rather than given ids
// whose total length grows with the square of their number.
constexpr unsigned kMaxNormalSuffix = 64;

// The ids of the styles part: every style gets one of its own, so that no
// style's paragraphs take another's formatting. A style keeps its name (a
// built-in style its built-in id) as its id unless an earlier style holds
// that id; then it takes the first of
// name + "1", name + "2", ... that is free ("Normal" follows the rule
// above). Ids are compared without regard to ASCII case, as readers may
// compare them.
class StyleIds {
 public:
  // Enters `id` when it is free; true when it was.
  bool TryTake(const std::u16string& id) {
    std::u16string key = id;
    MakeLowerAscii(key);
    return taken_.insert(std::move(key)).second;
  }

  std::u16string Take(std::u16string_view name, bool normal, bool character) {
    std::u16string id(name);
    if (normal) {
      unsigned ones = character ? 1 : 0;
      id.append(ones, u'1');
      while (!TryTake(id)) {
        if (++ones > kMaxNormalSuffix) ThrowFilterError(FILTER_INTERNAL);
        id.push_back(u'1');
      }
      return id;
    }
    if (TryTake(id)) return id;
    // The suffix search of each name goes on where it stopped, so that many
    // styles of one name cost linear time.
    std::u16string key(name);
    MakeLowerAscii(key);
    std::uint32_t& suffix = next_suffix_[key];
    for (;;) {
      id.assign(name).append(DecimalText(++suffix).View());
      if (TryTake(id)) return id;
    }
  }

 private:
  std::unordered_set<std::u16string> taken_;
  std::unordered_map<std::u16string, std::uint32_t> next_suffix_;
};

// The 0-based index that a 1-based style number of a record refers to:
// numbers below 1 and above the count mean the first style.
std::size_t StyleIndex(std::int32_t number, std::size_t count) {
  return (number < 1 || static_cast<std::size_t>(number) > count) ? 0 : static_cast<std::size_t>(number - 1);
}

}  // namespace

void CFExport::WriteStyles() {
  if (style_count_ == 0 || styles_.empty()) return;
  CFDocumentWriter* document = CreatePart(kStylesPartName, CT_styles, nullptr);
  if (!document) return;
  CFElementWriter* root = document->CreateRoot(EL_styles, NS_w);
  CFElementWriter* defaults =
      root->AddChild(EL_docDefaults, NS_w)->AddChild(EL_rPrDefault, NS_w)->AddChild(EL_rPr, NS_w);
  defaults->AddChild(EL_rFonts, NS_w)->SetAttr(AT_ascii, kW, u"Arial");
  defaults->AddChild(EL_sz, NS_w)->SetAttrInt(AT_val, kW, 24);
  root->AddChild(EL_latentStyles, NS_w);

  // A style is compared with its own base only: no paragraph style of the
  // text is current while the styles are written.
  para_style_ = nullptr;
  const std::size_t count = styles_.size();
  // Every id is known before any style refers to another (w:basedOn and
  // w:next may name a later style).
  std::vector<std::u16string> names(count);
  StyleIds ids;
  for (std::size_t k = 0; k < count; ++k) {
    EXPORT_STYLE& style = styles_[k];
    names[k] = std::move(style.style_id);
    const bool normal = LookupBuiltInStyle(names[k]) == kNormalBuiltIn;
    // A built-in style is written under its built-in id, by which readers
    // know it again whatever its name ("Heading1" for "Heading 1").
    std::u16string_view id = names[k];
    const HOST_STYLE_RECORD<const std::uint8_t> record = style.record;
    if (!normal && record.BuiltInFlag() != 0 && record.BuiltInNumber() != kNormalBuiltIn) {
      const std::u16string_view built_in = BuiltInStyleId(record.BuiltInNumber());
      if (!built_in.empty()) id = built_in;
    }
    style.style_id = ids.Take(id, normal, record.Kind() == kStyleCharacter);
  }
  for (std::size_t k = 0; k < count; ++k) {
    EXPORT_STYLE& style = styles_[k];
    const HOST_STYLE_RECORD<const std::uint8_t> record = style.record;
    const FONT_ENTRY font = record.Font();
    const HOST_CHAR_FORMAT<const std::uint8_t> char_format = font.Format();
    // The face that the style's w:rFonts names, entered in the font list.
    style.font = AddFont(GetCharFormatFontName(font), char_format.PitchAndFamily(), char_format.CharSet());

    const std::uint16_t kind = record.Kind();
    if (kind != kStyleParagraph && kind != kStyleCharacter) ThrowFilterError(FILTER_INTERNAL);
    const bool paragraph = kind == kStyleParagraph;

    const bool normal = LookupBuiltInStyle(names[k]) == kNormalBuiltIn;

    CFElementWriter* element = root->AddChild(EL_style, NS_w);
    element->SetAttr(AT_type, kW, paragraph ? u"paragraph" : u"character");
    element->SetAttr(AT_styleId, kW, style.style_id);
    if (k == 0) element->SetAttrInt(AT_default, kW, 1);
    // A renamed style keeps its host name ("Normal" for every spelling of it).
    element->AddChild(EL_name, NS_w)->SetAttr(AT_val, kW, normal ? kNormalName : std::u16string_view(names[k]));

    const EXPORT_STYLE* base = nullptr;
    if (!(paragraph && normal)) {
      const std::size_t b = StyleIndex(static_cast<std::int16_t>(record.BasedOn()), count);
      if (b != k && styles_[b].record.Kind() == kind) base = &styles_[b];
    }
    if (base) element->AddChild(EL_basedOn, NS_w)->SetAttr(AT_val, kW, base->style_id);

    if (paragraph) {
      const std::int16_t next = static_cast<std::int16_t>(record.NextStyle());
      const std::size_t n = next == 0 ? k : StyleIndex(next, count);
      element->AddChild(EL_next, NS_w)->SetAttr(AT_val, kW, styles_[n].style_id);
    }
    element->AddChild(EL_qFormat, NS_w);

    if (paragraph) {
      std::memcpy(para_format_.RecordBytes(), style.para_format.RecordBytes(),
                  HOST_PARA_FORMAT<const std::uint8_t>::kSize);
      const HOST_LIST_DESCRIPTOR<const std::uint8_t> descriptor = record.ListDescriptor();
      std::memcpy(para_format_extension_.RecordBytes(), descriptor.RecordBytes(),
                  HOST_LIST_DESCRIPTOR<const std::uint8_t>::kSize);
      if (descriptor.Kind() > kListNone) {
        // Everything the list keeps points into the style table, which
        // lives as long as the export.
        list_state_ = LIST_NUMBER_STATE();
        list_state_.style = &style;
        list_state_.para_format = style.para_format.RecordBytes();
        list_state_.descriptor = descriptor.RecordBytes();
        list_state_.char_format = record.CharFormat().RecordBytes();
        list_state_.char_format_extension = record.CharFormatExtension().RecordBytes();
        list_state_.style_number = static_cast<std::int32_t>(k + 1);
        list_state_.font = style.font;
        list_state_.text_colour = record.TextColour();
        list_state_.shading_colour = record.Background();
        list_state_.position = record.VerticalOffset();
        AssignListNumbers();
        // The list numbering gives its numbers to the style entry; the
        // style's w:numPr carries them.
        para_num_id_ = style.num_id;
        para_ilvl_ = style.ilvl;
      }
      WriteParagraphProperties(element->AddChild(EL_pPr, NS_w), base);
    }
    WriteRunProperties(element->AddChild(EL_rPr, NS_w), font, &style, base);
  }
  root->Finish();
}
