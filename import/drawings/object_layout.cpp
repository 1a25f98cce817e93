// The layout of anchored shapes: the DOCX positioning model (alignment or
// offset against page, margin, column, character, paragraph or line) turned
// into what the host records hold: x from the left edge of the text column,
// y relative to the anchor paragraph, objects anchored at one character kept
// in their relative arrangement; and the renumbering of the z-order.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/object_records.h"
#include "import/reader/import_filter.h"

namespace {

// Works out where anchored shapes go and how they are numbered in depth. Layout takes one
// paragraph record and, for each pending anchor, finds the paragraph, the indents and the table
// cell, measures the extent, then sets x, y and the position flags in the shape. Objects filed at
// the same character are afterwards shifted against each other. Numbering runs over many records
// at once and only touches wrap types and z_order. Both walk a group's members as the entries that
// follow it in shapes_ at deeper levels. Sums are made in 64 bits and clamped on storing.
int Clamp(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Signed halving, truncated toward zero. Centring takes it too: an object
// wider or taller than its area stands out of it on both sides.
std::int64_t Half(std::int64_t v) { return v / 2; }

// The page geometry the layout uses.
struct PAGE_GEOMETRY {
  std::int64_t width = 0, height = 0;
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  std::int64_t text_width = 0;  // T
  std::int64_t header = 0, footer = 0;  // distances of the header and footer from the page's edges
};

PAGE_GEOMETRY GeometryOf(const SECTION_RECORD& section) {
  PAGE_GEOMETRY g;
  g.width = section.page_width;
  g.height = section.page_height;
  g.left = section.margin_left;
  g.top = section.margin_top;
  g.right = section.margin_right;
  g.bottom = section.margin_bottom;
  g.text_width = std::max<std::int64_t>(0, g.width - g.right - g.left);
  g.header = section.header_distance;
  g.footer = section.footer_distance;
  return g;
}

// Where on the page the first line of a story stands, for the anchors of
// its objects: the top margin for the main text, the header distance for a
// header, and the top of the bottom margin for a footer.
std::int64_t StoryTop(const PAGE_GEOMETRY& page, StoryPlace place) {
  switch (place) {
    case StoryPlace::kHeader:
      return page.header;
    case StoryPlace::kFooter:
      return page.height - page.bottom;
    default:
      return page.top;
  }
}

// The cell an anchor falls in.
struct CELL_AREA {
  // left and right bound the cell's content, inside borders and distances. width is that of the
  // whole cell.
  std::int64_t left = 0;   // Cl
  std::int64_t right = 0;  // Cr
  bool found = false;
  std::int64_t width = 0;  // Cw
  std::int64_t border_left = 0, distance_left = 0, border_right = 0, distance_right = 0, distance_top = 0;
  std::uint32_t start = 0;  // the cell's first text position
};

// The cell that holds `position`, searched through every group of tables
// the block keeps (the record table, the second-level tables and the
// tables that hosts with kept merges or joined rows keep in their own
// section), each in order: a group's search stops at a table that starts
// after the position. The left edges of the cells that hold it, nested
// ones too, add up.
CELL_AREA FindCellArea(const CFHostBlock& block, std::uint32_t position, std::int64_t text_width) {
  CELL_AREA area;
  std::int64_t sum = 0;
  for (const HostRecordList<HOST_TABLE>& tables : {block.Tables(), block.Level2Tables(), block.Level3Tables()}) {
    for (const auto table : tables) {
      const std::uint32_t cells = table.CellCount();
      if (cells == 0) continue;
      if (table.Cell(0).TextStart() > position) break;
      if (table.Cell(cells - 1).TextEnd() < position) continue;
      for (std::uint32_t i = 0; i < cells; ++i) {
        const auto cell = table.Cell(i);
        if (cell.TextEnd() < position) continue;
        sum += cell.LeftEdge();
        std::int64_t bl = 0, dl = 0, br = 0, dr = 0, dt = 0;
        if (cell.CellFormat() != 0 && cell.CellFormat() <= block.Count(kCellFormatTable)) {
          const HOST_CELL_FORMAT format = block.CellFormat(cell.CellFormat() - 1u);
          bl = format.BorderWidth(kSideLeft);
          br = format.BorderWidth(kSideRight);
          dl = format.Distance(kSideLeft);
          dr = format.Distance(kSideRight);
          dt = format.Distance(kSideTop);
        }
        area.left = bl + sum + dl;
        area.right = std::max(area.left, sum + cell.Width() - dr - br);
        area.found = true;
        area.width = cell.Width();
        area.border_left = std::max<std::int64_t>(0, bl);
        area.distance_left = std::max<std::int64_t>(0, dl);
        area.border_right = std::max<std::int64_t>(0, br);
        area.distance_right = std::max<std::int64_t>(0, dr);
        area.distance_top = std::max<std::int64_t>(0, dt);
        area.start = cell.TextStart();
        break;
      }
    }
  }
  if (!area.found) {
    area.left = 0;
    area.right = text_width;
  }
  return area;
}

// The shape of an anchor entry that is still to be laid out; null for an
// entry done before and for one without a shape or with a dropped shape,
// which is marked done.
SHAPE_RECORD* PendingShape(std::vector<SHAPE_RECORD>& shapes, ANCHOR_ENTRY& entry) {
  if (entry.flags & kAnchorDone) return nullptr;
  // Shape numbers start at 1. The range is tested first, so flags are read only from an entry that
  // exists.
  if (entry.shape <= 0 || static_cast<std::size_t>(entry.shape) > shapes.size() ||
      (shapes[static_cast<std::size_t>(entry.shape) - 1].flags & kShapeDropped)) {
    entry.flags |= kAnchorDone;
    return nullptr;
  }
  return &shapes[static_cast<std::size_t>(entry.shape) - 1];
}

bool IsTextFrame(const SHAPE_RECORD& shape) { return shape.story_count > 0; }

bool IsInlineTopLevelFrame(const SHAPE_RECORD& shape) {
  return (shape.flags & kShapeGroup) == 0 && shape.level < 2 && IsTextFrame(shape) && (shape.flags & kShapeInline);
}

// A stroked text frame covers its stroke: half the weight on each side.
void GrowByStroke(SHAPE_RECORD& shape) {
  if (!IsTextFrame(shape) || (shape.flags & kShapeStroked) == 0) return;
  const auto weight = static_cast<std::uint32_t>(shape.stroke_weight);
  // The odd unit goes to the right and bottom: a weight of 15 takes 7 off the left and adds 8 to
  // the right, 15 in all. The shape is changed in place, so a second call would grow it again.
  shape.left = Clamp(std::int64_t{shape.left} - weight / 2);
  shape.top = Clamp(std::int64_t{shape.top} - weight / 2);
  shape.right = Clamp(std::int64_t{shape.right} + (weight + 1) / 2);
  shape.bottom = Clamp(std::int64_t{shape.bottom} + (weight + 1) / 2);
}

}  // namespace

// ---- z-order --------------------------------------------------------------------------

void CFImport::NormalizeZOrder(std::span<PARAGRAPH_RECORD> records, std::span<PARAGRAPH_RECORD> extra) {
  // Sorts the pending shapes into two lists, in front of and behind the text, orders each by the
  // old z and hands out new numbers. Groups are not numbered themselves; their members stand in
  // for them.
  if ((feature_mask_ & kFeatureZOrder) == 0 || shapes_.empty() || (records.empty() && extra.empty())) return;
  struct Registration {
    std::size_t shape;
    std::uint32_t z;
    bool marked;
  };
  std::vector<Registration> front, behind;
  const auto add = [&](std::size_t shape, std::uint32_t z, bool is_behind, bool marked) {
    (is_behind ? behind : front).push_back({shape, z, marked});
  };
  const auto walk = [&](std::span<PARAGRAPH_RECORD> list) {
    for (PARAGRAPH_RECORD& record : list) {
      for (ANCHOR_ENTRY& entry : record.anchors) {
        if (PendingShape(shapes_, entry) == nullptr) continue;
        const std::size_t index = static_cast<std::size_t>(entry.shape) - 1;
        SHAPE_RECORD& shape = shapes_[index];
        // Inline text frames take no part and keep the z_order they have.
        if ((shape.flags & kShapeInline) && IsTextFrame(shape)) continue;
        const bool is_behind = (shape.flags & kShapeBehindText) != 0;
        const auto z = static_cast<std::uint32_t>(shape.z_order);
        if ((shape.flags & kShapeGroup) == 0) {
          // Among shapes behind the text, the marked ones are those that still have a wrap; they
          // are numbered above the unmarked ones.
          add(index, z, is_behind, is_behind && shape.wrap_type != WRAP_NONE);
          continue;
        }
        int member_wrap = 0;  // 0: members keep theirs
        bool marked = is_behind;
        // An inline group cannot stay without wrap, so it and its members become square. Any other
        // group without wrap passes that on to its members and leaves them unmarked.
        if (shape.wrap_type == WRAP_NONE) {
          if (shape.flags & kShapeInline) {
            shape.wrap_type = WRAP_SQUARE;
            member_wrap = WRAP_SQUARE;
          } else {
            member_wrap = WRAP_NONE;
            marked = false;
          }
        }
        // Runs over members at every depth and registers them with the outer group's z, so that
        // the group stays together when sorted.
        for (std::size_t m = index + 1; m < shapes_.size() && shapes_[m].level > shape.level; ++m) {
          SHAPE_RECORD& member = shapes_[m];
          if (member.flags & (kShapeGroup | kShapeDropped)) continue;
          if (member_wrap != 0) member.wrap_type = member_wrap;
          add(m, z, is_behind, marked);
        }
      }
    }
  };
  walk(records);
  walk(extra);

  const auto by_z = [](const Registration& a, const Registration& b) { return a.z < b.z; };
  // The sort must be stable: equal z values, as the members of one group have, keep the order in
  // which they were registered.
  std::stable_sort(front.begin(), front.end(), by_z);
  std::stable_sort(behind.begin(), behind.end(), by_z);
  std::int64_t marked_count = 0;
  for (const Registration& r : behind) marked_count += r.marked ? 1 : 0;
  // Unmarked shapes behind the text get negative numbers, marked ones count from 1, and front
  // shapes follow them. With 3 unmarked, 2 marked and 2 front shapes the numbers are -3 to -1, 1
  // to 2 and 3 to 4; 0 is not given out.
  std::int64_t next = marked_count + 1;
  for (const Registration& r : front) shapes_[r.shape].z_order = Clamp(next++);
  std::int64_t next_marked = 1;
  std::int64_t next_unmarked = marked_count - static_cast<std::int64_t>(behind.size());
  for (const Registration& r : behind) shapes_[r.shape].z_order = Clamp(r.marked ? next_marked++ : next_unmarked++);
}

// ---- Groups ---------------------------------------------------------------------------

void CFImport::ComputeGroupBounds(std::size_t group, std::size_t* first_with_content, int rectangle[4],
                                  bool keep_distances) {
  // Places the members relative to the group's current x and y and widens the caller's rectangle
  // to cover them. The caller must have set x and y and filled the rectangle with a starting box,
  // since it is only ever enlarged.
  const SHAPE_RECORD g = shapes_[group];
  for (std::size_t m = group + 1; m < shapes_.size() && shapes_[m].level > g.level; ++m) {
    SHAPE_RECORD& member = shapes_[m];
    if (member.level != g.level + 1 || (member.flags & kShapeDropped)) continue;
    // The distances are cleared here because the caller gives the group's own to a single member.
    if (!keep_distances) member.wrap_left = member.wrap_top = member.wrap_right = member.wrap_bottom = 0;
    // Must be set before the recursion below, which places a nested group's members from these
    // values.
    member.x = Clamp(std::int64_t{g.x} + member.left - g.group_origin_x);
    member.y = Clamp(std::int64_t{g.y} + member.top - g.group_origin_y);
    if (member.flags & kShapeGroup) ComputeGroupBounds(m, first_with_content, rectangle, keep_distances);
    GrowByStroke(member);
    // The list size stands for "none yet". The nested call comes first, so content inside a nested
    // group is found before that of later siblings.
    if (*first_with_content == shapes_.size() && (IsTextFrame(member) || member.picture != 0)) *first_with_content = m;
    rectangle[0] = std::min(rectangle[0], member.x);
    rectangle[1] = std::min(rectangle[1], member.y);
    rectangle[2] = std::max(rectangle[2], Clamp(std::int64_t{member.x} + member.right - member.left));
    rectangle[3] = std::max(rectangle[3], Clamp(std::int64_t{member.y} + member.bottom - member.top));
  }
}

// Moves the members at every depth down by delta, but not the group's own y, which callers adjust
// themselves.
void CFImport::ShiftGroupMembers(std::size_t group, int delta) {
  const int level = shapes_[group].level;
  for (std::size_t m = group + 1; m < shapes_.size() && shapes_[m].level > level; ++m) {
    SHAPE_RECORD& member = shapes_[m];
    if (member.level != level + 1 || (member.flags & kShapeDropped)) continue;
    member.y = Clamp(std::int64_t{member.y} + delta);
    if (member.flags & kShapeGroup) ShiftGroupMembers(m, delta);
  }
}

// ---- One paragraph record ---------------------------------------------------------------

void CFImport::LayoutParagraphObjects(PARAGRAPH_RECORD& record, StoryPlace place) {
  const SECTION_RECORD default_section;
  PAGE_GEOMETRY page = GeometryOf(sections_.empty() ? default_section : sections_[0]);
  CFHostBlock block;
  block.Attach(record.block.Data(), record.block.Size());

  std::int32_t previous_section = 0;

  for (std::size_t e = 0; e < record.anchors.size(); ++e) {
    ANCHOR_ENTRY& entry = record.anchors[e];
    if (PendingShape(shapes_, entry) == nullptr) continue;
    const std::size_t index = static_cast<std::size_t>(entry.shape) - 1;
    SHAPE_RECORD& shape = shapes_[index];
    const bool is_group = (shape.flags & kShapeGroup) != 0;
    if ((feature_mask_ & kFeatureSectionGeometry) && entry.section != previous_section) {
      if (entry.section >= 0 && static_cast<std::size_t>(entry.section) < sections_.size())
        page = GeometryOf(sections_[static_cast<std::size_t>(entry.section)]);
      previous_section = entry.section;
    }

    // The paragraph of the anchor, its indents; the anchor moves to its start.
    const std::int32_t filed = entry.text_position;
    shape.text_position = filed;
    std::int64_t indent_left = 0, indent_right = 0;
    // The paragraphs follow each other: the first that ends at or after the
    // anchor is found by halving.
    std::uint32_t low = 0, high = block.Count(kParagraphTable);
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      if (static_cast<std::int64_t>(block.Paragraph(middle).End()) < filed) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low < block.Count(kParagraphTable)) {
      const auto paragraph = block.Paragraph(low);
      const std::uint16_t format = paragraph.ParaFormat();
      if (format != 0 && format <= block.Count(kParaFormatTable)) {
        const auto para_format = block.ParaFormat(format - 1u);
        indent_left = para_format.LeftIndent();
        indent_right = para_format.RightIndent();
      }
      if (!IsInlineTopLevelFrame(shape)) entry.text_position = shape.text_position = paragraph.Start();
    }

    CELL_AREA cell;
    cell.right = page.text_width;
    if (shape.flags & kShapeInTable) {
      cell = FindCellArea(block, static_cast<std::uint32_t>(std::max(0, shape.text_position)), page.text_width);
    }
    const bool in_cell = cell.found && (shape.flags & kShapeLayoutInCell) != 0;
    const bool first_in_cell = in_cell && static_cast<std::uint32_t>(filed) == cell.start;

    // The extent: a group covers its members.
    std::int64_t W, Y, X = 0, V = 0;
    if (is_group) {
      if ((shape.flags & kShapeInline) && shape.wrap_type == WRAP_NONE) shape.wrap_type = WRAP_SQUARE;
      int u[4] = {shape.left, shape.top, shape.right, shape.bottom};
      const bool keep = shape.wrap_type == WRAP_NONE && (feature_mask_ & kFeatureZOrder) != 0;
      std::size_t first = shapes_.size();
      shape.x = shape.left;
      shape.y = shape.top;
      ComputeGroupBounds(index, &first, u, keep);
      if (!keep && first != shapes_.size()) {
        SHAPE_RECORD& member = shapes_[first];
        const std::int64_t member_right = std::int64_t{member.x} + member.right - member.left;
        const std::int64_t member_bottom = std::int64_t{member.y} + member.bottom - member.top;
        member.wrap_left = Clamp(std::max<std::int64_t>(0, std::int64_t{member.x} + shape.wrap_left - shape.left));
        member.wrap_top = Clamp(std::max<std::int64_t>(0, std::int64_t{member.y} + shape.wrap_top - shape.top));
        member.wrap_right = Clamp(std::max<std::int64_t>(0, std::int64_t{shape.wrap_right} + shape.right - member_right));
        member.wrap_bottom =
            Clamp(std::max<std::int64_t>(0, std::int64_t{shape.wrap_bottom} + shape.bottom - member_bottom));
        member.wrap_type = shape.wrap_type;
      }
      W = std::int64_t{u[2]} - u[0];
      Y = std::int64_t{u[3]} - u[1];
      X = std::int64_t{shape.left} - u[0];
      V = std::int64_t{shape.top} - u[1];
    } else {
      GrowByStroke(shape);
      W = std::int64_t{shape.right} - shape.left;
      Y = std::int64_t{shape.bottom} - shape.top;
    }

    // Horizontal.
    const std::int64_t x = shape.left;
    const std::int64_t y = shape.top;
    const std::int64_t Cl = cell.left, Cr = cell.right, K = indent_left, L = indent_right;
    const std::int64_t A = K + X;
    const std::int64_t Rc = X + Cr - W - Cl - L;
    const std::int64_t Cc = X + Half(Cr - 2 * L - W - Cl);
    const std::int64_t d = is_group ? 0 : shape.wrap_right;
    const std::int64_t T = page.text_width;
    const int h = shape.horizontal_alignment;
    const bool h_left = h == 1 || h == 4, h_right = h == 3 || h == 5;
    std::uint32_t position_flags = 0;
    std::int64_t nx = A;
    const int hr = shape.horizontal_relative_to;
    if (hr == 2) {
      if (h == 0) {
        nx = x;
      } else if (h_left) {
        position_flags = kObjectAlignLeft;
      } else if (h == 2) {
        nx = Cc;
        position_flags = kObjectAlignCentre;
      } else if (h_right) {
        nx = Rc;
        position_flags = kObjectAlignRight;
      }
    } else if (!in_cell && (hr == 0 || hr == 1)) {
      // Against the page: its width, from its left edge.
      const std::int64_t lm = hr == 1 ? page.left : 0;
      const std::int64_t across = hr == 1 ? page.width : T;
      if (h == 0 || h_left) {
        nx = x - Cl - lm;
      } else if (h == 2) {
        nx = X + Half(across - W) - Cl - lm;
      } else if (h_right) {
        nx = X + across - W - Cl - lm - d;
      }
    } else if (in_cell && (hr == 0 || hr == 1)) {
      const std::int64_t Cw = cell.width, dl = cell.distance_left, dr = cell.distance_right;
      const std::int64_t bl = cell.border_left, br = cell.border_right;
      const std::int64_t F = Cw - W - dr - dl - br - bl;
      if (hr == 0) {
        nx = h == 0 ? X + x : h_left ? X : h == 2 ? X + Half(F) : h_right ? X + F - d : A;
      } else {
        nx = h == 0      ? X - dl + x
             : h_left    ? X - dl - page.left
             : h == 2    ? X - dl + Half(Cw - W - br - bl)
             : h_right   ? X + F + dr - d
                         : A;
      }
    }
    if (!is_group) shape.host_position_flags |= position_flags;
    if (in_cell) {
      const std::int64_t bound = cell.width - (W + cell.distance_left + cell.border_right + cell.border_left);
      bool bounded = false;
      if (nx > bound) {
        if (shape.wrap_type != WRAP_NONE) nx = bound;
        bounded = true;
      }
      if (nx < -cell.distance_left) {
        if (shape.wrap_type != WRAP_NONE) nx = -cell.distance_left;
        bounded = true;
      }
      if (bounded) shape.host_position_flags &= ~std::uint32_t{kObjectAlignLeft | kObjectAlignRight | kObjectAlignCentre};
    }
    shape.x = Clamp(nx);

    // Vertical. D is the page position of an object placed against the page
    // or the margin. The host places objects against their anchor
    // paragraph only: such an object is given its offset from where the
    // story's first line stands on the page (the anchor paragraph is taken
    // to stand there), so that it shows at its page position, and objects
    // anchored at one character keep the distances of their page positions.
    const std::int64_t D0 = V + y;
    const std::int64_t dt = in_cell ? cell.distance_top : 0;
    const std::int64_t Ph = page.height, Tm = page.top, Bm = page.bottom;
    const int va = shape.vertical_alignment, vr = shape.vertical_relative_to;
    const bool v_top = va == 1 || va == 4, v_bottom = va == 3 || va == 5;
    std::int64_t ny = V;
    std::int64_t D = 0;
    bool page_placed = false;
    if (vr == 1) {
      page_placed = true;
      D = v_top ? V : va == 2 ? V + Half(Ph - Y) : v_bottom ? V + Ph - Y : D0;
      if (first_in_cell && va != 2 && !v_bottom) {
        ny = D0 - dt;
        page_placed = false;
      }
    } else if (vr == 0) {
      page_placed = true;
      D = v_top     ? V + Tm
          : va == 2 ? V + Tm + Half(Ph - Y - Bm - Tm)
          : v_bottom ? V + Ph - Y - Bm
                     : D0 + Tm;
      if (first_in_cell && va != 2 && !v_bottom) {
        ny = D0;
        page_placed = false;
      }
    } else if (va == 0 && vr == 2) {
      ny = y;
    }
    if (page_placed) {
      // D is where the shape's rectangle (a group's own) stands on the page.
      entry.flags |= kAnchorPagePlaced;
      const std::int64_t placed = D - StoryTop(page, place);
      if (is_group) ShiftGroupMembers(index, Clamp(placed - ny));
      ny = placed;
    }
    shape.y = Clamp(ny);
  }
}
