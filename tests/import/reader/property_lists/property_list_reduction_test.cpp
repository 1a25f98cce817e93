// Reduced property lists: a reduced list replays to the same records as the
// list it comes from, for every kind of list, on any record, in both run
// modes and followed by further entries (as a style's own lists follow its
// base's); and it states each property once, however often the list does.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vocabulary/markup_names.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"
#include "platform/unicode.h"
#include "support/docx_packages.h"

// The recorders and the paragraph and run replays of the reader.
class CFImportTestAccess {
 public:
  CFImportTestAccess() : import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.ReadFontTable();
  }

  // The list that a properties element of `kind` records of `children`
  // (the elements one after the other, each read as the recorder reads a
  // child of its properties element).
  PROPERTY_LIST Record(PropertyListKind kind, std::string_view children) {
    PROPERTY_LIST list;
    for (const std::string_view element : TopLevelElements(children)) {
      import_.recording_.clear();
      import_.InstallRootHandler(Recorder(kind));
      import_.RunSaxReader(platform::ToUtf16(docxfx::WithWordNamespace(element)));
      list.insert(list.end(), import_.recording_.begin(), import_.recording_.end());
    }
    return list;
  }

  void ApplyParagraph(PARA_PROPS& props, const PROPERTY_LIST& list) { import_.ApplyParagraphPropertyList(props, list); }
  void ApplyRun(RUN_PROPS& props, const PROPERTY_LIST& list, bool set_mode) {
    import_.ApplyRunPropertyList(props, list, set_mode);
  }

 private:
  // The elements of `markup`, which holds plain elements one after the other.
  static std::vector<std::string_view> TopLevelElements(std::string_view markup) {
    std::vector<std::string_view> elements;
    std::size_t start = 0;
    int depth = 0;
    for (std::size_t at = markup.find('<'); at != std::string_view::npos; at = markup.find('<', at + 1)) {
      const std::size_t close = markup.find('>', at);
      if (markup[at + 1] == '/') {
        --depth;
      } else if (markup[close - 1] != '/') {
        ++depth;
      }
      if (depth == 0) {
        elements.push_back(markup.substr(start, close + 1 - start));
        start = close + 1;
      }
    }
    return elements;
  }

  static ElementHandler Recorder(PropertyListKind kind) {
    switch (kind) {
      case PropertyListKind::kParagraph:
        return &CFImport::RecordParagraphProperty;
      case PropertyListKind::kRun:
        return &CFImport::RecordRunProperty;
      case PropertyListKind::kTable:
        return &CFImport::RecordTableProperty;
      case PropertyListKind::kRow:
        return &CFImport::RecordRowProperty;
      case PropertyListKind::kCell:
        return &CFImport::RecordCellProperty;
    }
    return nullptr;
  }

  CFImport import_;
};

namespace {

using Kind = PropertyListKind;
constexpr std::int32_t kEnd = kPropertyListEnd;
constexpr Kind kKinds[] = {Kind::kParagraph, Kind::kRun, Kind::kTable, Kind::kRow, Kind::kCell};

PROPERTY_LIST Joined(const PROPERTY_LIST& first, const PROPERTY_LIST& second) {
  PROPERTY_LIST joined = first;
  joined.insert(joined.end(), second.begin(), second.end());
  return joined;
}

// Replays lists of one kind, each on a fresh record that a `start` list has
// prepared, and compares what they leave.
class Replays {
 public:
  explicit Replays(Kind kind) : kind_(kind) {}

  // EXPECTs that `a` and `b` leave the same records after `start`.
  void ExpectSame(const PROPERTY_LIST& start, const PROPERTY_LIST& a, const PROPERTY_LIST& b, const std::string& what) {
    switch (kind_) {
      case Kind::kParagraph: {
        PARA_PROPS x;
        PARA_PROPS y;
        for (PARA_PROPS* props : {&x, &y}) access_.ApplyParagraph(*props, start);
        access_.ApplyParagraph(x, a);
        access_.ApplyParagraph(y, b);
        EXPECT_TRUE(x == y) << what;
        return;
      }
      case Kind::kRun:
        for (const bool set_mode : {true, false}) {
          RUN_PROPS x;
          RUN_PROPS y;
          for (RUN_PROPS* props : {&x, &y}) access_.ApplyRun(*props, start, set_mode);
          access_.ApplyRun(x, a, set_mode);
          access_.ApplyRun(y, b, set_mode);
          EXPECT_TRUE(x == y) << what << (set_mode ? " (set mode)" : " (toggle mode)");
        }
        return;
      default: {
        Table x;
        Table y;
        x.Replay(kind_, start);
        y.Replay(kind_, start);
        EXPECT_EQ(x.Replay(kind_, a), y.Replay(kind_, b)) << what;
        EXPECT_TRUE(x.model.table_props == y.model.table_props) << what;
        EXPECT_TRUE(x.model.row_props == y.model.row_props) << what;
        EXPECT_TRUE(x.model.cell_props == y.model.cell_props) << what;
        EXPECT_TRUE(x.borders == y.borders) << what;
        return;
      }
    }
  }

  // EXPECTs that `list` reduced replays as `list` does, alone and followed
  // by `more`, and that a reduced list reduced again with `more` does too.
  void ExpectReducedReplaysAsFull(const PROPERTY_LIST& start, const PROPERTY_LIST& list, const PROPERTY_LIST& more,
                                  const std::string& what) {
    const PROPERTY_LIST reduced = ReducedPropertyList(kind_, list);
    ExpectSame(start, list, reduced, what);
    ExpectSame(start, Joined(list, more), Joined(reduced, more), what + " followed by more");
    ExpectSame(start, Joined(list, more), ReducedPropertyList(kind_, Joined(reduced, more)),
               what + " reduced again with more");
  }

 private:
  // A table model without reader or store, and the border set that table
  // and cell lists fill.
  struct Table {
    CTbl model{nullptr, nullptr, nullptr, 0, 0};
    BORDER_SET borders;
    Table() {
      model.available_width = 9000;
      InitBorderSet(&borders, BORDER_NOT_GIVEN);
    }
    bool Replay(Kind kind, const PROPERTY_LIST& list) {
      if (kind == Kind::kTable) return model.ReplayTableProps(list, &borders);
      if (kind == Kind::kCell) return model.ReplayCellProps(list, &borders);
      model.ReplayRowProps(list);
      return false;
    }
  };

  Kind kind_;
  CFImportTestAccess access_;
};

// ---- Lists recorded from real-looking markup --------------------------------------

struct RecordedCase {
  const char* what;
  Kind kind;
  std::string children;
};

// Properties as styles state them: a base style's and a derived style's
// lists one after the other (as the inheritance joins them), and properties
// stated over and over.
std::vector<RecordedCase> RecordedCases() {
  const std::string heading_base =
      "<w:keepNext/><w:keepLines/><w:spacing w:before=\"240\" w:after=\"60\"/><w:outlineLvl w:val=\"0\"/>"
      "<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs>";
  const std::string heading =
      "<w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"3\"/></w:numPr><w:spacing w:before=\"120\"/>"
      "<w:ind w:left=\"576\" w:hanging=\"576\"/><w:jc w:val=\"center\"/>"
      "<w:tabs><w:tab w:val=\"clear\" w:pos=\"720\"/><w:tab w:val=\"decimal\" w:pos=\"4320\"/></w:tabs>";
  std::string repeated_paragraph;
  std::string repeated_run;
  std::string repeated_cell;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    repeated_paragraph += "<w:jc w:val=\"" + std::string(i % 2 ? "right" : "both") + "\"/><w:ind w:firstLine=\"" + n +
                          "\"/><w:ind w:hanging=\"" + n + "0\" w:right=\"" + n + "\"/><w:widowControl w:val=\"" +
                          std::to_string(i % 2) + "\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"" +
                          std::to_string(100 * (i % 7 + 1)) + "\"/><w:tab w:val=\"clear\" w:pos=\"" +
                          std::to_string(100 * (i % 5 + 1)) + "\"/></w:tabs>";
    repeated_run += "<w:b/><w:i w:val=\"" + std::to_string(i % 3 == 0 ? 0 : 1) + "\"/><w:caps/><w:sz w:val=\"" +
                    std::to_string(20 + i % 4) + "\"/><w:color w:val=\"" + (i % 2 ? "FF0000" : "auto") +
                    "\" w:themeColor=\"accent1\"/><w:rFonts w:ascii=\"Arial\"/><w:rFonts w:hAnsi=\"Cambria\"/>";
    repeated_cell += "<w:shd w:val=\"clear\" w:fill=\"" + std::string(i % 2 ? "D9D9D9" : "F2F2F2") +
                     "\"/><w:vMerge w:val=\"" + (i % 2 ? "restart" : "continue") +
                     "\"/><w:tcBorders><w:top w:val=\"single\" w:sz=\"" + std::to_string(4 + i % 3) +
                     "\"/><w:tl2br w:val=\"single\"/><w:bottom w:val=\"nil\"/></w:tcBorders>";
  }
  return {
      {"a heading on its base", Kind::kParagraph, heading_base + heading},
      {"paragraph properties stated over and over", Kind::kParagraph, repeated_paragraph},
      {"paragraph borders, the last side of each kind standing",
       Kind::kParagraph,
       "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"double\"/><w:top w:val=\"thick\"/></w:pBdr>"
       "<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/><w:pBdr><w:between w:val=\"single\" w:color=\"FF0000\"/></w:pBdr>"
       "<w:shd w:val=\"pct10\" w:color=\"auto\"/>"},
      {"a paragraph border with an inside side, which ends the replay",
       Kind::kParagraph,
       "<w:jc w:val=\"center\"/><w:pBdr><w:top w:val=\"single\"/><w:insideH w:val=\"single\"/>"
       "<w:left w:val=\"single\"/></w:pBdr><w:jc w:val=\"right\"/>"},
      {"a strong character style on its base", Kind::kRun,
       "<w:rFonts w:asciiTheme=\"minorHAnsi\" w:hAnsiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/><w:lang w:val=\"en-GB\"/>"
       "<w:b/><w:bCs/><w:color w:val=\"1F3864\" w:themeColor=\"accent1\" w:themeShade=\"80\"/><w:b/>"
       "<w:vertAlign w:val=\"superscript\"/><w:u w:val=\"single\"/><w:highlight w:val=\"yellow\"/>"},
      {"run properties stated over and over", Kind::kRun, repeated_run},
      {"a grid table's properties", Kind::kTable,
       "<w:tblStyleRowBandSize w:val=\"1\"/><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblBorders><w:top w:val=\"single\" "
       "w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders>"
       "<w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar>"
       "<w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders><w:top w:val=\"nil\"/></w:tblBorders>"
       "<w:jc w:val=\"center\"/><w:tblCellMar><w:left w:w=\"115\" w:type=\"dxa\"/></w:tblCellMar>"},
      {"a header row's properties", Kind::kRow,
       "<w:tblHeader/><w:cantSplit/><w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:gridBefore w:val=\"1\"/>"
       "<w:trHeight w:val=\"300\"/><w:wBefore w:w=\"200\" w:type=\"dxa\"/><w:cantSplit w:val=\"0\"/>"},
      {"cell properties stated over and over", Kind::kCell, repeated_cell},
  };
}

TEST(PropertyListReduction, RecordedListsReplayAsInFull) {
  CFImportTestAccess access;
  for (const RecordedCase& c : RecordedCases()) {
    const PROPERTY_LIST list = access.Record(c.kind, c.children);
    ASSERT_FALSE(list.empty()) << c.what;
    Replays replays(c.kind);
    // On a record of defaults, and on one that an earlier list has filled;
    // followed by the list again, as a style of the same properties would.
    replays.ExpectReducedReplaysAsFull({}, list, list, c.what);
    replays.ExpectReducedReplaysAsFull(list, list, list, std::string(c.what) + " over itself");
  }
}

TEST(PropertyListReduction, RepeatedPropertiesAreStatedOnce) {
  CFImportTestAccess access;
  for (const RecordedCase& c : RecordedCases()) {
    const PROPERTY_LIST list = access.Record(c.kind, c.children);
    PROPERTY_LIST many;
    for (int i = 0; i < 200; ++i) many.insert(many.end(), list.begin(), list.end());
    const PROPERTY_LIST once = ReducedPropertyList(c.kind, list);
    // Repeated whole, a list reduces to what it reduces to once, except for
    // the parity of the toggles that it repeats.
    const PROPERTY_LIST reduced = ReducedPropertyList(c.kind, many);
    EXPECT_LE(reduced.size(), once.size() + 16) << c.what;
    EXPECT_LE(once.size(), list.size()) << c.what;
    Replays(c.kind).ExpectSame(list, many, reduced, c.what);
  }
}

// ---- Random lists ---------------------------------------------------------------

// Lists of the entries that each kind's recorder writes, with random values
// (in and out of their tables), attributes in any order and repeated, and
// now and then what no recorder writes: a code or attribute the replay does
// not know, a side of another element, a list cut short.
class ListMaker {
 public:
  explicit ListMaker(std::uint32_t seed) : random_(seed) {}

  PROPERTY_LIST Make(Kind kind, int entries) {
    list_.clear();
    for (int i = 0; i < entries; ++i) {
      if (Chance(3)) {
        list_.push_back(Pick({EL_rStyle, EL_pStyle, 9999, kEnd}));
        continue;
      }
      Entry(kind);
    }
    if (Chance(5) && !list_.empty()) list_.resize(Int(0, static_cast<int>(list_.size()) - 1));
    return list_;
  }

 private:
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }
  std::int32_t Pick(std::initializer_list<std::int32_t> codes) {
    return *(codes.begin() + Int(0, static_cast<int>(codes.size()) - 1));
  }
  std::int32_t AnyValue() { return Chance(10) ? Pick({-1, -2, 0x7FFFFFFF, static_cast<std::int32_t>(0xFF000000u)}) : Int(-2, 40); }

  void Value(std::int32_t code, int low, int high) { list_.insert(list_.end(), {code, Int(low, high)}); }
  // Pairs of some of `attributes`, in any order, closed unless `open`.
  void Pairs(std::initializer_list<std::int32_t> attributes) {
    const int count = Int(0, static_cast<int>(attributes.size()) + 1);
    for (int i = 0; i < count; ++i) {
      const std::int32_t attribute = Chance(3) ? Pick({AT_hint, AT_w, AT_val, 7777}) : *(attributes.begin() + Int(0, static_cast<int>(attributes.size()) - 1));
      list_.insert(list_.end(), {attribute, AnyValue()});
    }
    list_.push_back(kEnd);
  }
  void Group(std::int32_t code, std::initializer_list<std::int32_t> attributes) {
    list_.push_back(code);
    Pairs(attributes);
  }
  void Tab() {
    list_.insert(list_.end(), {EL_tab, AT_pos, 100 * Int(-1, 30), AT_val, Int(-1, kTabKindCount)});
    if (Chance(20)) list_.insert(list_.end(), {AT_pos, 100 * Int(1, 30)});
    list_.push_back(kEnd);
  }
  void Shading(std::int32_t code = EL_shd) {
    Group(code, {AT_val, AT_color, AT_fill, AT_themeColor, AT_themeFill, AT_themeShade, AT_themeTint, AT_themeFillShade,
                 AT_themeFillTint});
  }
  // Side groups of `sides`, each with border or width pairs.
  void Sides(std::int32_t code, std::initializer_list<std::int32_t> sides, bool widths) {
    list_.push_back(code);
    const int count = Int(0, 4);
    for (int i = 0; i < count; ++i) {
      list_.push_back(Chance(4) ? Pick({EL_insideH, EL_between, EL_tl2br, EL_jc})
                                : *(sides.begin() + Int(0, static_cast<int>(sides.size()) - 1)));
      if (widths) {
        Pairs({AT_type, AT_w});
      } else {
        Pairs({AT_val, AT_sz, AT_space, AT_color, AT_themeColor, AT_themeShade, AT_themeTint});
      }
    }
    list_.push_back(kEnd);
  }

  void Entry(Kind kind) {
    switch (kind) {
      case Kind::kParagraph:
        switch (Int(0, 8)) {
          case 0:
            Value(Pick({EL_contextualSpacing, EL_keepLines, EL_keepNext, EL_pageBreakBefore, EL_widowControl}), 0, 1);
            return;
          case 1:
            Value(Pick({EL_jc, EL_ilvl, EL_numId}), -1, 11);
            return;
          case 2:
            Group(EL_ind, {AT_firstLine, AT_hanging, AT_left, AT_right});
            return;
          case 3:
            Group(EL_spacing, {AT_after, AT_afterLines, AT_before, AT_beforeLines, AT_line, AT_lineRule,
                               AT_afterAutospacing, AT_beforeAutospacing});
            return;
          case 4:
            Shading();
            return;
          case 5:
            Sides(EL_pBdr, {EL_top, EL_left, EL_bottom, EL_right, EL_between, EL_bar}, false);
            return;
          default:
            Tab();
            return;
        }
      case Kind::kRun:
        switch (Int(0, 6)) {
          case 0:
          case 1:
            Value(Pick({EL_b, EL_bCs, EL_caps, EL_i, EL_iCs, EL_strike, EL_vanish}), 0, 2);
            return;
          case 2:
            Value(Pick({EL_cs, EL_dstrike, EL_rtl, EL_specVanish}), 0, 1);
            return;
          case 3:
            Value(Pick({EL_sz, EL_szCs, EL_highlight, EL_position, EL_u, EL_vertAlign}), -2, 20);
            return;
          case 4:
            Group(EL_color, {AT_val, AT_themeColor, AT_themeShade, AT_themeTint});
            return;
          case 5:
            Group(EL_rFonts, {AT_ascii, AT_eastAsia, AT_hAnsi, AT_cs, AT_asciiTheme, AT_eastAsiaTheme, AT_hAnsiTheme,
                              AT_cstheme, AT_hint});
            return;
          default:
            Shading();
            return;
        }
      case Kind::kTable:
        switch (Int(0, 4)) {
          case 0:
            Value(Pick({EL_jc, EL_bidiVisual, EL_tblLayout, EL_tblLook, EL_tblStyleColBandSize, EL_tblStyleRowBandSize}),
                  -1, 5);
            return;
          case 1:
            Group(Pick({EL_tblInd, EL_tblW}), {AT_type, AT_w});
            return;
          case 2:
            Shading();
            return;
          case 3:
            Sides(EL_tblBorders, {EL_top, EL_left, EL_bottom, EL_right, EL_insideH, EL_insideV}, false);
            return;
          default:
            Sides(EL_tblCellMar, {EL_top, EL_left, EL_bottom, EL_right}, true);
            return;
        }
      case Kind::kRow:
        switch (Int(0, 2)) {
          case 0:
            Value(Pick({EL_cantSplit, EL_tblHeader, EL_gridBefore, EL_gridAfter, EL_jc, EL_cnfStyle}), -2, 4);
            return;
          case 1:
            Group(EL_trHeight, {AT_val, AT_hRule});
            return;
          default:
            Group(Pick({EL_wBefore, EL_wAfter}), {AT_type, AT_w});
            return;
        }
      case Kind::kCell:
        switch (Int(0, 5)) {
          case 0:
            Value(Pick({EL_gridSpan, EL_vAlign, EL_cnfStyle, EL_hMerge, EL_vMerge}), -1, 4);
            return;
          case 1:
            Group(EL_tcW, {AT_type, AT_w});
            return;
          case 2:
            Shading();
            return;
          case 3:
            Sides(EL_tcBorders, {EL_top, EL_left, EL_bottom, EL_right, EL_insideH, EL_insideV, EL_tl2br, EL_tr2bl},
                  false);
            return;
          default:
            Sides(EL_tcMar, {EL_top, EL_left, EL_bottom, EL_right}, true);
            return;
        }
    }
  }

  std::mt19937 random_;
  PROPERTY_LIST list_;
};

TEST(PropertyListReduction, RandomListsReplayAsInFull) {
  ListMaker maker(20240611);
  for (const Kind kind : kKinds) {
    Replays replays(kind);
    for (int i = 0; i < 1500; ++i) {
      const PROPERTY_LIST start = maker.Make(kind, 6);
      const PROPERTY_LIST list = maker.Make(kind, 12);
      const PROPERTY_LIST more = maker.Make(kind, 4);
      replays.ExpectReducedReplaysAsFull(start, list, more, "list " + std::to_string(i));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// ---- Tab stops ------------------------------------------------------------------

TEST(PropertyListReduction, TabStopsReduceToOneEditPerPosition) {
  // Stops set and cleared over and over at 50 positions, and never-used
  // kinds and positions: one edit per position stands, in position order.
  PROPERTY_LIST list;
  for (int i = 0; i < 5000; ++i) {
    list.insert(list.end(), {EL_tab, AT_pos, 100 * (i * 7 % 50 + 1), AT_val, i % 3 == 0 ? TAB_CLEAR : TAB_LEFT, kEnd});
    if (i % 100 == 0) list.insert(list.end(), {EL_tab, AT_pos, 0, AT_val, TAB_RIGHT, kEnd, EL_tab, AT_val, TAB_BAR,
                                               AT_pos, 5, kEnd});
  }
  const PROPERTY_LIST reduced = ReducedPropertyList(Kind::kParagraph, list);
  ASSERT_GE(reduced.size(), 3u);
  EXPECT_EQ(reduced[0], EL_tabs);
  EXPECT_EQ(reduced.size(), 3u + 50u + static_cast<std::size_t>(reduced[1 + 1 + reduced[1]]));
  Replays(Kind::kParagraph).ExpectSame({EL_tab, AT_pos, 300, AT_val, TAB_RIGHT, kEnd}, list, reduced, "tab stops");

  // More stops than a paragraph keeps, set in any order: the lowest stand,
  // and the reduced list holds no more of them.
  PROPERTY_LIST many;
  for (int i = 0; i < 3000; ++i) many.insert(many.end(), {EL_tab, AT_pos, (i * 1237) % 3000 + 1, AT_val, TAB_LEFT, kEnd});
  const PROPERTY_LIST few = ReducedPropertyList(Kind::kParagraph, many);
  EXPECT_EQ(few.size(), 3u + 2 * kMaxTabStops);
  Replays(Kind::kParagraph).ExpectSame({}, many, few, "more stops than a paragraph keeps");
  CFImportTestAccess access;
  PARA_PROPS props;
  access.ApplyParagraph(props, few);
  ASSERT_EQ(props.tab_stops.size(), kMaxTabStops);
  EXPECT_EQ(props.tab_stops.front().position, 1);
  EXPECT_EQ(props.tab_stops.back().position, static_cast<int>(kMaxTabStops));
}

}  // namespace
