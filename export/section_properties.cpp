// w:sectPr: the page size and orientation, margins, page borders,
// page-number restart, columns, title page and header and footer
// references of one section.
#include <algorithm>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"

namespace {

constexpr char16_t kW[] = u"w";
constexpr char16_t kR[] = u"r";
// The most columns that are written. With 50 columns w:num becomes 45, and when the widths are
// unequal the 45th w:col is as wide as columns 45 to 50 together.
constexpr std::uint32_t kMostColumns = 45;

void SetUnsigned(CFElementWriter* element, ATTRIBUTE_ID attribute, std::uint32_t value) {
  element->SetAttr(attribute, kW, DecimalText(value));
}

// The page-border sides in the order of w:pgBorders, with their index in
// the page-border block (left, top, right, bottom).
struct BorderSide {
  ELEMENT_ID element;
  unsigned index;
};
// The index differs from the element's place because the block starts at left while the schema of
// w:pgBorders wants top first.
constexpr BorderSide kBorderSides[] = {{EL_top, 1}, {EL_left, 0}, {EL_bottom, 3}, {EL_right, 2}};

// Reads little-endian 32-bit entry `index`, counted from 0. The offset is 64-bit so that a large
// index cannot wrap round to a valid one. An array that is too short gives 0: index 3 needs 16
// bytes.
std::int32_t ColumnValue(std::span<const std::uint8_t> values, std::uint32_t index) {
  const std::uint64_t at = 4ull * index;
  return at + 4 <= values.size() ? le::I32(values.data(), static_cast<std::size_t>(at)) : 0;
}

}  // namespace

// `margins` comes back as left, top, right, bottom. A margin of 0 is a value of the format's own
// and is kept; only a negative one falls back.
void CFExport::PageGeometry(const PAGE_FORMAT& format, std::uint32_t* width, std::uint32_t* height,
                            std::int32_t margins[4]) const {
  // A page format that leaves a value unset (a size of 0, a negative
  // margin) takes the document's.
  const PAGE_FORMAT_HEADER<const std::uint8_t> h = format.Header();
  *width = h.PageWidth() != 0 ? h.PageWidth() : page_width_;
  *height = h.PageHeight() != 0 ? h.PageHeight() : page_height_;
  const std::int16_t own[4] = {h.LeftMargin(), h.TopMargin(), h.RightMargin(), h.BottomMargin()};
  const std::int16_t document[4] = {left_margin_, top_margin_, right_margin_, bottom_margin_};
  for (unsigned i = 0; i < 4; ++i) margins[i] = own[i] >= 0 ? own[i] : document[i];
}

bool CFExport::WriteSectPr(CFElementWriter* parent, std::uint32_t section_number) {
  if (!parent || section_number == 0 || section_number > sections_.size()) return false;
  const EXPORT_SECTION& section = sections_[section_number - 1];
  const PAGE_FORMAT empty_format;
  const PAGE_FORMAT& format = page_formats_.empty() ? empty_format : PageFormatAt(section.page_format);
  const PAGE_FORMAT_HEADER<const std::uint8_t> header = format.Header();
  const std::uint32_t section_flags = header.SectionFlags();

  CFElementWriter* sect = parent->AddChild(EL_sectPr, NS_w);

  static constexpr const char16_t* kReferenceTypes[kSectionStoryCount] = {u"default", u"default", u"first",
                                                                          u"first"};
  for (unsigned kind = 0; kind < kSectionStoryCount; ++kind) {
    if (section.relationships[kind] == 0) continue;
    const bool is_header = kind == kSectionDefaultHeader || kind == kSectionFirstHeader;
    CFElementWriter* reference = sect->AddChild(is_header ? EL_headerReference : EL_footerReference, NS_w);
    reference->SetAttr(AT_type, kW, kReferenceTypes[kind]);
    reference->SetAttr(AT_id, kR, FormatRelationshipId(section.relationships[kind]));
  }

  if (section_flags & kPageContinuous) sect->AddChild(EL_type, NS_w)->SetAttr(AT_val, kW, u"continuous");

  std::uint32_t width = 0, height = 0;
  std::int32_t margins[4] = {};
  PageGeometry(format, &width, &height, margins);
  CFElementWriter* size = sect->AddChild(EL_pgSz, NS_w);
  SetUnsigned(size, AT_w, width);
  SetUnsigned(size, AT_h, height);
  if (section_flags & kPageLandscape) size->SetAttr(AT_orient, kW, u"landscape");

  CFElementWriter* margin = sect->AddChild(EL_pgMar, NS_w);
  margin->SetAttrInt(AT_top, kW, margins[1]);
  margin->SetAttrInt(AT_right, kW, margins[2]);
  margin->SetAttrInt(AT_bottom, kW, margins[3]);
  margin->SetAttrInt(AT_left, kW, margins[0]);
  margin->SetAttrInt(AT_header, kW, header.Distance(kDefaultHeader));
  margin->SetAttrInt(AT_footer, kW, header.Distance(kDefaultFooter));
  margin->SetAttrInt(AT_gutter, kW, 0);  // required; the host has no gutter

  if (const PAGE_BORDER_BLOCK<const std::uint8_t> borders = format.Borders()) {
    const std::uint32_t border_flags = borders.Flags();
    const bool from_text = (border_flags & kPageBorderFromText) != 0;
    if (from_text) {
      if (!(flags_ & kBordersFromText)) {
        flags_ |= kBordersFromText;
        flags_ = (border_flags & kPageBorderAroundHeader) ? flags_ & ~kBordersNotHeader : flags_ | kBordersNotHeader;
        flags_ = (border_flags & kPageBorderAroundFooter) ? flags_ & ~kBordersNotFooter : flags_ | kBordersNotFooter;
      }
    } else if (!(flags_ & (kBordersFromText | kBordersFromPage))) {
      flags_ |= kBordersFromPage;
      if (!(border_flags & kPageBorderAroundHeader)) flags_ |= kBordersNotHeader;
      if (!(border_flags & kPageBorderAroundFooter)) flags_ |= kBordersNotFooter;
    }
    bool any_width = false;
    for (unsigned side = 0; side < 4; ++side) any_width = any_width || borders.Width(side) > 0;
    if (any_width || !from_text || (border_flags & (kPageBorderFirstPage | kPageBorderNotFirstPage))) {
      CFElementWriter* box = sect->AddChild(EL_pgBorders, NS_w);
      box->SetAttr(AT_display, kW,
                   (border_flags & kPageBorderFirstPage)      ? u"firstPage"
                   : (border_flags & kPageBorderNotFirstPage) ? u"notFirstPage"
                                                              : u"allPages");
      box->SetAttr(AT_offsetFrom, kW, from_text ? u"text" : u"page");
      std::u16string colour;
      for (const BorderSide& side : kBorderSides) {
        const std::uint16_t w = borders.Width(side.index);
        if (w == 0) continue;
        CFElementWriter* line = box->AddChild(side.element, NS_w);
        line->SetAttr(AT_val, kW, u"single");
        line->SetAttrInt(AT_sz, kW, BorderWidthToEighths(w));
        line->SetAttrInt(AT_space, kW, std::min((borders.Spacing(side.index) + 10) / 20, 31));
        WriteColorAttribute(borders.Colour(side.index), colour, false);
        line->SetAttr(AT_color, kW, colour);
      }
    }
  }

  if (section.start_page != -1) sect->AddChild(EL_pgNumType, NS_w)->SetAttrInt(AT_start, kW, section.start_page);

  const PAGE_COLUMN_BLOCK<const std::uint8_t> columns = format.Columns();
  const std::uint32_t count = columns.Count();
  if (count > 1) {
    const std::uint32_t written = std::min(count, kMostColumns);
    CFElementWriter* cols = sect->AddChild(EL_cols, NS_w);
    if (section_flags & kPageEqualColumns) {
      cols->SetAttrInt(AT_space, kW, columns.Spacing());
      SetUnsigned(cols, AT_num, written);
      if (columns.Separator() != 0) cols->SetAttr(AT_sep, kW, u"1");
    } else {
      cols->SetAttr(AT_equalWidth, kW, u"0");
      SetUnsigned(cols, AT_num, written);
      if (columns.Separator() != 0) cols->SetAttr(AT_sep, kW, u"1");
      for (std::uint32_t k = 0; k < written; ++k) {
        CFElementWriter* col = cols->AddChild(EL_col, NS_w);
        if (k + 1 < written) {
          col->SetAttrInt(AT_w, kW, ColumnValue(format.column_widths, k));
          col->SetAttrInt(AT_space, kW, ColumnValue(format.column_spacings, k));
          continue;
        }
        // The last column written takes the widths of all that are left.
        std::int64_t last = 0;
        for (std::uint32_t rest = k; rest < count; ++rest) last += ColumnValue(format.column_widths, rest);
        col->SetAttrInt(AT_w, kW, static_cast<std::int32_t>(std::clamp<std::int64_t>(last, INT32_MIN, INT32_MAX)));
        col->SetAttrInt(AT_space, kW, 0);
      }
    }
  }

  if (section.title_page) sect->AddChild(EL_titlePg, NS_w);
  return true;
}
