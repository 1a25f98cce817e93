// The reader of w:sectPr in the structure pass of the main document: every
// w:sectPr adds a section record, its children set the record's page size,
// margins, columns, page borders, page numbering, title page, break type
// and header and footer references, and its end normalises the record and
// fills its host section data.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "foundation/entry/error.h"
#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/value_tables.h"
#include "import/reader/import_filter.h"

namespace {

// Value names of the section properties, sorted; the row of each name is its
// value in the section record.
const char16_t* const kSectionTypeNames[] = {u"continuous", u"evenPage", u"nextColumn", u"nextPage", u"oddPage"};
const char16_t* const kOrientationNames[] = {u"landscape", u"portrait"};
const char16_t* const kPageNumberFormatNames[] = {u"bullet",       u"decimal",     u"lowerLetter",
                                                  u"lowerRoman",   u"none",        u"numberInDash",
                                                  u"upperLetter",  u"upperRoman"};
const char16_t* const kBorderDisplayNames[] = {u"allPages", u"firstPage", u"notFirstPage"};
const char16_t* const kBorderOffsetNames[] = {u"page", u"text"};
const char16_t* const kBorderZOrderNames[] = {u"back", u"front"};

// `*target` takes the row of `name` in `table`; a name not in it leaves
// `*target` as it is.
template <int N>
void SetFromName(std::u16string_view name, const char16_t* const (&table)[N], int* target) {
  const int row = FindValueName(name, table);
  if (row >= 0) *target = row;
}

// The page-number formats the host numbers pages in; any other is decimal.
int KeptPageNumberFormat(int format) {
  switch (format) {
    case PAGE_NUMBER_LOWER_LETTER:
    case PAGE_NUMBER_LOWER_ROMAN:
    case PAGE_NUMBER_UPPER_LETTER:
    case PAGE_NUMBER_UPPER_ROMAN:
      return format;
    default:
      return PAGE_NUMBER_DECIMAL;
  }
}

// The slot of a header or footer reference by its w:type, -1 for a type
// that is not read (or none).
int ReferenceSlot(std::u16string_view type, bool header) {
  if (type == u"default") return header ? SLOT_DEFAULT_HEADER : SLOT_DEFAULT_FOOTER;
  if (type == u"even") return header ? SLOT_EVEN_HEADER : SLOT_EVEN_FOOTER;
  if (type == u"first") return header ? SLOT_FIRST_HEADER : SLOT_FIRST_FOOTER;
  return -1;
}

}  // namespace

void CFImport::BeginSectionProperties() {
  AddSectionRecord();
  PushHandlers(&CFImport::HandleSectionProperty, &CFImport::EndSectionProperties);
}

void CFImport::EndSectionProperties() { NormalizeSection(CurrentSection()); }

void CFImport::HandleSectionProperty() {
  SECTION_RECORD& section = CurrentSection();
  CFAttributeIterator& attributes = Attributes();
  const ELEMENT_KEY key = CurrentKey();
  switch (key) {
    case WordKey(EL_pgSz):
      while (NextAttribute()) {
        const std::u16string_view value = attributes.value();
        switch (attributes.id()) {
          // A page side of 0 or less is unusable: the default stays.
          case AT_w:
            if (const int width = ParseInt(value, true); width > 0) section.page_width = width;
            break;
          case AT_h:
            if (const int height = ParseInt(value, true); height > 0) section.page_height = height;
            break;
          case AT_orient:
            SetFromName(value, kOrientationNames, &section.orientation);
            break;
          default:
            break;
        }
      }
      return;
    case WordKey(EL_pgMar):
      while (NextAttribute()) {
        const std::u16string_view value = attributes.value();
        switch (attributes.id()) {
          case AT_left:
            section.margin_left = ParseInt(value, true);
            break;
          case AT_top:
            section.margin_top = ParseInt(value, true);
            break;
          case AT_right:
            section.margin_right = ParseInt(value, true);
            break;
          case AT_bottom:
            section.margin_bottom = ParseInt(value, true);
            break;
          // A header or footer sits no closer than the page edge.
          case AT_header:
            section.header_distance = std::max(ParseInt(value, true), 0);
            break;
          case AT_footer:
            section.footer_distance = std::max(ParseInt(value, true), 0);
            break;
          default:
            break;
        }
      }
      return;
    case WordKey(EL_cols): {
      bool equal = true;
      while (NextAttribute()) {
        const std::u16string_view value = attributes.value();
        switch (attributes.id()) {
          case AT_num: {
            const int count = ParseInt(value, true);
            section.column_count = count <= 0 ? 1 : count > kMaxColumns ? kMaxColumns : count;
            break;
          }
          case AT_space:
            section.column_spacings[0] = ParseInt(value, false);
            break;
          case AT_equalWidth:
            ParseOnOff(value, &equal);
            break;
          case AT_sep: {
            bool separator = (section.flags & kSectionSeparator) != 0;
            ParseOnOff(value, &separator);
            SetOrClearFlag(&section.flags, kSectionSeparator, separator);
            break;
          }
          default:
            break;
        }
      }
      SetOrClearFlag(&section.flags, kSectionEqualColumns, equal);
      if (!equal) {
        // The columns are those of the w:col children.
        section.column_count = 0;
        PushChildHandler(&CFImport::HandleColumn);
      }
      return;
    }
    case WordKey(EL_headerReference):
    case WordKey(EL_footerReference): {
      const bool header = key == WordKey(EL_headerReference);
      std::u16string_view id;
      int slot = -1;
      while (NextAttribute()) {
        if (attributes.Key() == ElementKey(NS_r, AT_id)) {
          id = attributes.value();
        } else if (attributes.id() == AT_type) {
          slot = ReferenceSlot(attributes.value(), header);
        }
      }
      if (slot < 0) return;
      const RELATIONSHIP_RECORD* relationship = FindRelationshipById(id);
      if (relationship == nullptr || relationship->type != (header ? RT_header : RT_footer) ||
          relationship->target_mode != TARGET_MODE_INTERNAL || relationship->target.empty())
        return;
      std::u16string part = relationship->target;
      ResolvePartTarget(&part);
      section.story_parts[slot] = std::move(part);
      return;
    }
    case WordKey(EL_pgNumType):
      while (NextAttribute()) {
        if (attributes.id() == AT_fmt) {
          int format = PAGE_NUMBER_DECIMAL;
          SetFromName(attributes.value(), kPageNumberFormatNames, &format);
          section.page_number_format = KeptPageNumberFormat(format);
        } else if (attributes.id() == AT_start) {
          section.page_number_start = ParseInt(attributes.value(), true);
          section.flags |= kSectionPageNumberStart;
        }
      }
      return;
    case WordKey(EL_pgBorders):
      ReadPageBorders();
      return;
    case WordKey(EL_titlePg):
      SetOrClearFlag(&section.flags, kSectionTitlePage, ReadValOnOff());
      return;
    case WordKey(EL_type):
      if (FindAttribute(AT_val)) SetFromName(attributes.value(), kSectionTypeNames, &section.type);
      return;
    default:
      return;
  }
}

// A w:col of columns that are not of equal width: a column with a width is
// added while the section has room for it.
void CFImport::HandleColumn() {
  if (CurrentKey() != WordKey(EL_col)) return;
  SECTION_RECORD& section = CurrentSection();
  if (section.column_count >= kMaxColumns) return;
  int width = 0;
  int spacing = 0;
  CFAttributeIterator& attributes = Attributes();
  while (NextAttribute()) {
    if (attributes.id() == AT_w) width = ParseInt(attributes.value(), false);
    if (attributes.id() == AT_space) spacing = ParseInt(attributes.value(), false);
  }
  if (width == 0) return;
  const auto column = static_cast<std::size_t>(section.column_count);
  section.column_widths[column] = width;
  section.column_spacings[column] = spacing;
  ++section.column_count;
}

void CFImport::ReadPageBorders() {
  SECTION_RECORD& section = CurrentSection();
  InitBorderSet(&section.page_borders, BORDER_NONE);
  section.border_display = BORDER_DISPLAY_ALL_PAGES;
  section.border_offset_from = BORDER_OFFSET_TEXT;
  section.border_z_order = BORDER_Z_FRONT;
  CFAttributeIterator& attributes = Attributes();
  while (NextAttribute()) {
    switch (attributes.id()) {
      case AT_display:
        SetFromName(attributes.value(), kBorderDisplayNames, &section.border_display);
        break;
      case AT_offsetFrom:
        SetFromName(attributes.value(), kBorderOffsetNames, &section.border_offset_from);
        break;
      case AT_zOrder:
        SetFromName(attributes.value(), kBorderZOrderNames, &section.border_z_order);
        break;
      default:
        break;
    }
  }
  InitBorderSet(&working_borders_, BORDER_NOT_GIVEN);
  PushHandlers(&CFImport::HandleBorderChild, &CFImport::EndPageBorders);
}

// The sides given take their theme colours, then replace the page's sides.
void CFImport::EndPageBorders() {
  for (const int side : {BORDER_SIDE_TOP, BORDER_SIDE_LEFT, BORDER_SIDE_BOTTOM, BORDER_SIDE_RIGHT}) {
    BORDER_LINE& line = working_borders_.sides[side];
    const COLORREF color = ResolveThemeColor(line.theme);
    if (color != kAutoColor) line.color = color;
  }
  MergeBorderSet(&CurrentSection().page_borders, working_borders_);
}
