// A thin slice of the paragraph-properties reader: without styles and tables
// every paragraph starts from the document defaults, w:pPr is read only for
// what the body handlers wire up themselves (numbering, borders, the
// paragraph mark's run properties, the section break), and every paragraph
// gets the host format of the default properties. The full reading and
// conversion of paragraph properties replace these functions when it lands.
#include <cstring>
#include <vector>

#include "import/reader/import_filter.h"

namespace {

constexpr std::uint16_t kDefaultLineSpacingPercent = 100;  // w:line 240, rule auto

}  // namespace

// Slice: the document defaults, as for a paragraph without a style outside
// tables.
void CFImport::BeginParagraphFormat() {
  ClearStateFlags(kStateParagraphStarted | kStateStyleApplied);
  CopyParaProps(&para_, para_defaults_);
  CopyRunProps(&run_, run_defaults_);
  CopyRunProps(&run_paragraph_, run_);
  SetStateFlags(kStateStyleApplied);
  SelectFontForChar(kParagraphMarkCode);
}

// Slice: the children of w:pPr that the body handlers wire up.
void CFImport::HandleParagraphPropertiesChild() {
  switch (CurrentKey()) {
    case WordKey(EL_numPr):
      PushChildHandler(&CFImport::HandleNumberingProperties);
      return;
    case WordKey(EL_pBdr):
      InitBorderSet(&working_borders_, BORDER_NONE);
      PushHandlers(&CFImport::HandleBorderChild, &CFImport::EndParagraphBorders);
      return;
    case WordKey(EL_rPr):
      CopyRunProps(&run_paragraph_, run_);
      PushHandlers(&CFImport::HandleRunPropertiesChild, &CFImport::EndParagraphMarkProperties);
      return;
    case WordKey(EL_sectPr):
      // This paragraph ends its section unless the section is the last
      // (the structure pass read the section's values).
      if (story_kind_ == STORY_MAIN && section_index_ + 1 < sections_.size()) SetStateFlags(kStateSectionBreak);
      return;
    default:
      return;
  }
}

// Slice: the properties are applied without numbering.
void CFImport::CommitParagraphProperties() {
  SelectFontForChar(kParagraphMarkCode);
  if (run_.shading.color == kAutoColor && run_.shading.fill == kAutoColor) run_.shading = para_.shading;
  CopyRunProps(&run_paragraph_, run_);
  ConvertParagraphFormat();
}

// Slice: the host format of the default paragraph properties: widow control,
// single line spacing and the default tab stops.
void CFImport::ConvertParagraphFormat() {
  std::memset(para_format_.RecordBytes(), 0, HOST_PARA_FORMAT<std::uint8_t>::kSize);
  HOST_PARA_FORMAT<std::uint8_t> format = para_format_.Format();
  format.SetFlags(kParaWidowControl);
  format.SetLineSpacing(kDefaultLineSpacingPercent);
  std::memcpy(para_format_.RecordBytes() + HOST_PARA_FORMAT<std::uint8_t>::kTabStopsOffset, default_tabs_.RecordBytes(),
              default_tabs_.kSize);
}

// The sides of a border element (w:pBdr, w:tblBorders, w:tcBorders) into
// the working border set.
void CFImport::HandleBorderChild() {
  int side;
  switch (CurrentKey()) {
    case WordKey(EL_top):
      side = BORDER_SIDE_TOP;
      break;
    case WordKey(EL_left):
      side = BORDER_SIDE_LEFT;
      break;
    case WordKey(EL_bottom):
      side = BORDER_SIDE_BOTTOM;
      break;
    case WordKey(EL_right):
      side = BORDER_SIDE_RIGHT;
      break;
    case WordKey(EL_insideH):
    case WordKey(EL_between):
      side = BORDER_SIDE_INSIDE_H;
      break;
    case WordKey(EL_insideV):
    case WordKey(EL_bar):
      side = BORDER_SIDE_INSIDE_V;
      break;
    default:
      return;
  }
  ReadBorder(&working_borders_.sides[side]);
}

// Slice: the tab-stop rule of the paragraph properties reader, which the
// replay of stored paragraph lists needs meanwhile. A stop at a position
// below 1, or of a kind that is no stop (bar, unrecognised), is dropped;
// clear removes the stop at exactly that position; any other stop replaces
// the one at its position or goes in position order.
void AddTabStop(PARA_PROPS* props, TAB_STOP stop) {
  if (stop.position < 1 || stop.kind < TAB_CENTER || stop.kind >= kTabKindCount) return;
  std::vector<TAB_STOP>& stops = props->tab_stops;
  auto at = stops.begin();
  while (at != stops.end() && at->position < stop.position) ++at;
  const bool same = at != stops.end() && at->position == stop.position;
  if (stop.kind == TAB_CLEAR) {
    if (same) stops.erase(at);
  } else if (same) {
    *at = stop;
  } else {
    stops.insert(at, stop);
  }
}
