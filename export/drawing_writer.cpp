// The markup of the collected objects, written in place as the body loop
// meets them: pictures as DrawingML (w:drawing with wp:inline or
// wp:anchor), OLE objects as VML (w:object or w:pict with v:shape and
// o:OLEObject), text frames as VML shapes whose text box a nested export
// fills, the document's page frame, and a grey text box in place of an OLE
// object without data. The relationships to the media and embedding parts
// are made here, on the part that shows the object, under the ids reserved
// when the objects were collected. Also: the z-order ranks of the anchored
// objects.
//
// Lengths: the host's are twips; DrawingML takes EMU (twips x 635), VML
// style texts points (twips / 20). Every product of a host value is taken
// in 64 bits, so hostile sizes give large numbers, never an overflow.
#include <algorithm>
#include <charconv>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/hostblock/doc_info.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"

namespace {

using Anchored = HOST_ANCHORED_OBJECT<const std::uint8_t>;
using DocInfo = HOST_DOC_INFO<const std::uint8_t>;

constexpr char16_t kW[] = u"w";
constexpr char16_t kR[] = u"r";
constexpr char16_t kO[] = u"o";
constexpr char16_t kV[] = u"v";

constexpr std::int64_t kEmuPerTwip = 635;

// Object flags read here.
constexpr std::uint16_t kBehindText = 0x20;
// Serves in two ways: as a test for whether the object is aligned at all, and as the mask that
// HorizontalAlignName switches on.
constexpr std::uint16_t kAlignFlags = kObjectAlignLeft | kObjectAlignRight | kObjectAlignCentre;
constexpr std::uint16_t kHidden = 0x4000;

// The first z-order ranks of the header-and-footer and of the main
// entries, and the step between ranks.
constexpr std::uint32_t kFirstHeaderRank = 251659264;
// One below the first header rank on purpose of the numbering: with steps of 1024, header ranks
// stay multiples of 1024 and main ranks stay one less than a multiple, so the two sequences never
// share a value.
constexpr std::uint32_t kFirstMainRank = 251659263;
constexpr std::uint32_t kRankStep = 1024;
// Taken from the rank of an object behind the text, for its VML z-index.
constexpr std::int64_t kBehindTextZ = 503316480;

constexpr std::u16string_view kPictureShapeTypeId = u"_x0000_t75";
// Must stay the type id above with a leading "#", since this is how a shape refers to the
// shapetype within its part.
constexpr std::u16string_view kPictureShapeTypeRef = u"#_x0000_t75";
constexpr std::u16string_view kPictureUri = u"http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr std::u16string_view kPageFrameShapeId = u"_qm_ignore";
constexpr std::u16string_view kProblemMessage = u"Problem with OLE-object";
// All three channels are equal, so the grey does not depend on the byte order of the colour value.
constexpr std::uint32_t kProblemFill = 0xCCCCCC;

// The order is part of the meaning: "@n" names the formula at index n, counted from 0, both within
// this list and in the shapetype's path text. Inserting or moving an entry would redirect those
// references; the path uses indexes up to @11, the last entry here.
constexpr std::u16string_view kPictureFormulas[] = {
    u"if lineDrawn pixelLineWidth 0",
    u"sum @0 1 0",
    u"sum 0 0 @1",
    u"prod @2 1 2",
    u"prod @3 21600 pixelWidth",
    u"prod @3 21600 pixelHeight",
    u"sum @0 0 1",
    u"prod @6 1 2",
    u"prod @7 21600 pixelWidth",
    u"sum @8 21600 0",
    u"prod @7 21600 pixelHeight",
    u"sum @10 21600 0",
};

// An object's name in the object-name pool; empty for id 0 or an id
// beyond the pool.
std::u16string_view ObjectName(const CFStringPool& names, std::uint32_t id) {
  // Ids count from 1, so an id equal to Count() is still valid. The result is a view, not a copy.
  return id != 0 && id <= names.Count() ? std::u16string_view(names.String(id)) : std::u16string_view();
}

// Four values stand for "no colour here"; for these the text frame gets no fillcolor attribute.
// Everything else passes, including 0.
bool IsColour(std::uint32_t colour) {
  return colour != 0x40000000 && colour != 0x50000000 && colour != 0x80000000 && colour != 0xFF000000;
}

// A length scaled by a percentage (0: unscaled), truncated toward zero.
std::int64_t Scaled(std::int32_t length, std::uint16_t scale) {
  if (scale == 0) return length;
  // The cast comes before the product, so the multiplication runs in 64 bits. A length of 1001 at
  // 50 percent gives 50050 / 100 = 500, and -1001 gives -500.
  return static_cast<std::int64_t>(length) * scale / 100;
}

// A null prefix writes the attribute without a namespace prefix, as most DrawingML attributes here
// need it.
void SetInt(CFElementWriter* element, ATTRIBUTE_ID attribute, const char16_t* prefix, std::int64_t value) {
  element->SetAttr(attribute, prefix, DecimalText(value));
}

// The number of points in `twips`: general notation, at most six
// significant digits, no trailing zeros.
void AppendPoints(std::u16string& out, std::int64_t twips) {
  // Six significant digits with sign, point and exponent need far fewer than 32 characters, so the
  // conversion's error code is not looked at. std::to_chars ignores the locale, which keeps the
  // decimal separator a point. Examples: 1440 twips give "72", 25 give "1.25", 1 gives "0.05".
  char digits[32];
  const char* end =
      std::to_chars(digits, digits + sizeof digits, static_cast<double>(twips) / 20.0, std::chars_format::general, 6)
          .ptr;
  for (const char* c = digits; c != end; ++c) out.push_back(static_cast<char16_t>(*c));
}

// Each entry closes with its own semicolon, so entries can be appended in sequence without the
// caller placing separators.
void AppendEntry(std::u16string& out, std::u16string_view name, std::u16string_view value) {
  out.append(name).append(1, u':').append(value).append(1, u';');
}

// With the name "width" and 1440 twips this appends "width:72pt;".
void AppendPointEntry(std::u16string& out, std::u16string_view name, std::int64_t twips) {
  out.append(name).append(1, u':');
  AppendPoints(out, twips);
  out.append(u"pt;");
}

void AppendIntEntry(std::u16string& out, std::u16string_view name, std::int64_t value) {
  AppendEntry(out, name, DecimalText(value));
}

// "topAndBottom", "square" or "none" by the wrap mode.
std::u16string_view VmlWrapType(std::uint16_t mode) {
  if (mode == kWrapTopBottom) return u"topAndBottom";
  if (mode == kWrapAround) return u"square";
  return u"none";
}

// The wp:align text of an anchored picture: centre before left before
// right (VML styles take HorizontalAlignName, which reads the three flags
// as one value).
std::u16string_view DrawingAlignName(std::uint16_t flags) {
  // Called only when at least one alignment flag is set, so reaching the last return means that
  // the right flag alone is set.
  if (flags & kObjectAlignCentre) return u"center";
  if (flags & kObjectAlignLeft) return u"left";
  return u"right";
}

// One entry of the z-order ranking.
struct RankEntry {
  // Borrowed, not owned: AssignRanks stores the result through this pointer, so the item must
  // outlive the ranking.
  OBJECT_ITEM* item;
  std::int32_t z;
};

// Orders a run of entries: z-order 0 first, then the positive z-orders
// ascending, then the negative ones ascending; stable.
void SortRankRun(RankEntry* first, RankEntry* last) {
  // The z-orders -3, 5, 0, 2, -1 come out as 0, 2, 5, -3, -1. Negative ones may stand last because
  // the sign is applied again when the object is written; within their group the more negative one
  // still gets the lower rank.
  auto group = [](std::int32_t z) { return z == 0 ? 0 : z > 0 ? 1 : 2; };
  std::stable_sort(first, last, [&](const RankEntry& a, const RankEntry& b) {
    const int ga = group(a.z), gb = group(b.z);
    return ga != gb ? ga < gb : a.z < b.z;
  });
}

void AssignRanks(std::vector<RankEntry>& entries, std::uint32_t first_rank) {
  std::uint32_t rank = first_rank;
  for (RankEntry& entry : entries) {
    // An object with z-order 0 takes rank 0 and uses up no step. With the main start value, the
    // sorted z-orders 0, 2, 5 get the ranks 0, 251659263 and 251660287.
    if (entry.z == 0) {
      entry.item->rank = 0;
      continue;
    }
    entry.item->rank = rank;
    rank += kRankStep;
  }
}

}  // namespace

std::u16string_view HorizontalAlignName(std::uint16_t flags) {
  // Two flags set together match neither case and fall to "left"; centre with right, for example,
  // gives "left" here but "center" in DrawingAlignName.
  switch (flags & kAlignFlags) {
    case kObjectAlignRight:
      return u"right";
    case kObjectAlignCentre:
      return u"center";
    default:
      return u"left";
  }
}

// ---------------------------------------------------------------------------
// The body loop's entry points.

bool CFExport::WriteNextObject(CFElementWriter* paragraph, int story_group, bool anchored) {
  // Takes the next object of this story group and kind. False means only that there is none; a
  // failure to write one leaves as an exception, so a caller can loop on the result.
  OBJECT_ITEM* item = NextStoryObject(story_group, anchored);
  if (!item) return false;
  // Indexed first by story (1 for header and footer, 0 otherwise), then by kind (1 for anchored, 0
  // for inline). The count rises before the markup is written, so it covers objects taken,
  // whatever their class.
  ++objects_written_[story_group == kStoryHeaderFooter ? 1 : 0][anchored ? 1 : 0];
  bool written = true;
  switch (item->item_class) {
    case kItemPicture:
      written = WritePicture(paragraph, static_cast<PICTURE_ITEM*>(item));
      break;
    case kItemTextFrame: {
      auto* frame = static_cast<FRAME_ITEM*>(item);
      if (parent_) {
        // A text box holds no text box of its own: the inner frame's text
        // becomes paragraphs of this one, after the paragraph that holds
        // the frame.
        WriteFrameStory(container_, frame, story_group);
        break;
      }
      // A frame without document info is written with no stroke and with the marker for no
      // background.
      std::int32_t stroke = 0;
      std::uint32_t fill = kNoPageBackground;
      if (frame->doc_info) {
        const DocInfo info(frame->doc_info);
        stroke = info.FrameStrokeWeight();
        fill = info.Background();
      }
      CFElementWriter* text_box = WriteTextFrameShape(paragraph, frame, stroke, fill);
      written = text_box != nullptr;
      // The shape comes first because it creates the text box element that the frame's story is
      // then written into.
      if (written) WriteTextBoxContent(text_box, frame, story_group);
      break;
    }
    case kItemOle:
      written = WriteOleObject(paragraph, static_cast<OLE_ITEM*>(item));
      break;
    default:
      // An item of another class is consumed and counted but leaves no markup, and the result is
      // still true.
      break;
  }
  if (!written) ThrowFilterError(FILTER_INTERNAL);
  return true;
}

void CFExport::SkipObject(int story_group) {
  // Consumes one inline object without writing it, and counts it as written, so that the count
  // keeps in step with the objects taken. Nothing happens when none is left.
  if (NextStoryObject(story_group, false)) ++objects_written_[story_group == kStoryHeaderFooter ? 1 : 0][0];
}

void CFExport::WriteParagraphFrame(CFElementWriter* paragraph) {
  if (!page_frame_.anchored) return;
  // The stroke comes from the page frame's own document info, but the fill is the document
  // background already held by the export, unlike an ordinary text frame, which reads both from
  // its info.
  const std::int32_t stroke = page_frame_.doc_info ? DocInfo(page_frame_.doc_info).FrameStrokeWeight() : 0;
  CFElementWriter* text_box = WriteTextFrameShape(paragraph, &page_frame_, stroke, background_);
  if (!text_box) ThrowFilterError(FILTER_INTERNAL);
  WriteTextBoxContent(text_box, &page_frame_, kStoryMain);
}

// ---------------------------------------------------------------------------
// Pictures.

bool CFExport::WritePicture(CFElementWriter* paragraph, PICTURE_ITEM* item) {
  if (!paragraph || !item) return false;
  CFPackagePart* part = paragraph->Part();
  // Entry 0 of the reserved ids belongs to the picture. The relationship made below and the
  // r:embed or r:link attribute near the end must use this same entry, or the picture would point
  // at nothing.
  const std::uint32_t id = item->ids.GetIdNumber(0);
  const bool linked = !item->linked_file.empty();
  if (!part) return false;
  // A part that already holds this id gets no second relationship, since ids must be unique within
  // a part; the markup is written all the same.
  if (!part->HasRelationshipId(id) &&
      !part->AddRelationship(item->target, linked ? TARGET_MODE_EXTERNAL : TARGET_MODE_INTERNAL, RT_image, id))
    return false;

  const Anchored h = item->Header();
  const bool anchored = item->anchored != 0;
  const std::uint16_t flags = h.Flags();
  CFElementWriter* drawing = paragraph->AddChild(EL_r, NS_w)->AddChild(EL_drawing, NS_w);
  CFElementWriter* frame = drawing->AddChild(anchored ? EL_anchor : EL_inline, NS_wp);
  // The factor is a 64-bit constant, which widens the whole product. A distance of 180 twips
  // becomes 114300 EMU.
  SetInt(frame, AT_distT, nullptr, h.WrapTop() * kEmuPerTwip);
  SetInt(frame, AT_distB, nullptr, h.WrapBottom() * kEmuPerTwip);
  SetInt(frame, AT_distL, nullptr, h.WrapLeft() * kEmuPerTwip);
  SetInt(frame, AT_distR, nullptr, h.WrapRight() * kEmuPerTwip);
  if (anchored) {
    CFExport& root = Root();
    const bool ranked = (flags_ & kZOrderRanks) != 0;
    frame->SetAttr(AT_simplePos, nullptr, u"0");
    // Without ranks the height comes from a counter on the root export. Nested exports and OLE
    // shapes draw on the same counter, so later objects get higher values across the whole
    // document.
    SetInt(frame, AT_relativeHeight, nullptr, ranked ? std::int64_t{item->rank} : root.drawing_id_++);
    // With ranking on, the sign of the z-order decides and the flag is ignored; without it, only
    // the flag counts. The rank itself stays unsigned here, whereas a VML style expresses "behind"
    // through a negative z-index.
    const bool behind = ranked ? h.ZOrder() < 0 : (flags & kBehindText) != 0;
    frame->SetAttr(AT_behindDoc, nullptr, behind ? u"1" : u"0");
    frame->SetAttr(AT_locked, nullptr, (flags & kObjectMoveLocked) ? u"1" : u"0");
    frame->SetAttr(AT_layoutInCell, nullptr, u"1");
    frame->SetAttr(AT_allowOverlap, nullptr, u"1");
    frame->SetAttr(AT_hidden, nullptr, (flags & kHidden) ? u"true" : u"false");

    CFElementWriter* simple = frame->AddChild(EL_simplePos, NS_wp);
    simple->SetAttr(AT_x, nullptr, u"0");
    simple->SetAttr(AT_y, nullptr, u"0");
    CFElementWriter* horizontal = frame->AddChild(EL_positionH, NS_wp);
    horizontal->SetAttr(AT_relativeFrom, nullptr, u"column");
    // An aligned picture gets the alignment word in place of an offset: wp:positionH holds one or
    // the other, so the host's X is dropped in that case.
    if (flags & kAlignFlags) {
      horizontal->AddChild(EL_align, NS_wp)->SetText(DrawingAlignName(flags));
    } else {
      // The picture itself begins one left wrap distance in from the host's X: X 100 with a
      // distance of 180 gives 280 twips, or 177800 EMU.
      horizontal->AddChild(EL_posOffset, NS_wp)
          ->SetText(DecimalText((std::int64_t{h.X()} + h.WrapLeft()) * kEmuPerTwip));
    }
    CFElementWriter* vertical = frame->AddChild(EL_positionV, NS_wp);
    vertical->SetAttr(AT_relativeFrom, nullptr, u"paragraph");
    vertical->AddChild(EL_posOffset, NS_wp)->SetText(DecimalText((std::int64_t{h.Y()} + h.WrapTop()) * kEmuPerTwip));
  }

  // Scaling truncates to whole twips before the conversion, so 1501 twips at 50 percent become 750
  // twips and 476250 EMU. The same pair goes into wp:extent and a:ext, which keeps the frame and
  // the picture the same size.
  const std::int64_t cx = Scaled(h.Width(), h.ScaleX()) * kEmuPerTwip;
  const std::int64_t cy = Scaled(h.Height(), h.ScaleY()) * kEmuPerTwip;
  CFElementWriter* extent = frame->AddChild(EL_extent, NS_wp);
  SetInt(extent, AT_cx, nullptr, cx);
  SetInt(extent, AT_cy, nullptr, cy);

  if (anchored) {
    // The children of wp:anchor form a fixed sequence in the schema: the wrap element has to
    // follow the extent and precede wp:docPr. An unknown mode is written as no wrapping.
    const std::uint16_t mode = h.WrapMode();
    if (mode == kWrapTopBottom) {
      frame->AddChild(EL_wrapTopAndBottom, NS_wp);
    } else if (mode == kWrapAround) {
      frame->AddChild(EL_wrapSquare, NS_wp)->SetAttr(AT_wrapText, nullptr, u"bothSides");
    } else {
      frame->AddChild(EL_wrapNone, NS_wp);
    }
  }

  // Names are looked up in the root's pool, so that a picture inside a text box resolves its id in
  // the same pool as one in the body.
  const std::u16string_view name = ObjectName(Root().object_names_, item->name_id);
  CFElementWriter* doc_pr = frame->AddChild(EL_docPr, NS_wp);
  SetInt(doc_pr, AT_id, nullptr, item->name_id);
  doc_pr->SetAttr(AT_name, nullptr, name);
  if (linked) doc_pr->SetAttr(AT_descr, nullptr, item->linked_file);

  CFElementWriter* graphic_data = frame->AddChild(EL_graphic, NS_a)->AddChild(EL_graphicData, NS_a);
  graphic_data->SetAttr(AT_uri, nullptr, kPictureUri);
  CFElementWriter* pic = graphic_data->AddChild(EL_pic, NS_pic);
  CFElementWriter* nv_pic_pr = pic->AddChild(EL_nvPicPr, NS_pic);
  CFElementWriter* c_nv_pr = nv_pic_pr->AddChild(EL_cNvPr, NS_pic);
  c_nv_pr->SetAttr(AT_id, nullptr, u"0");
  std::u16string picture_name;
  if (linked) {
    // A linked picture is named after its file; an embedded one with name id 7 becomes "Image 7".
    GetLinkedFileName(*item, picture_name);
  } else {
    picture_name.assign(u"Image ").append(DecimalText(item->name_id));
  }
  c_nv_pr->SetAttr(AT_name, nullptr, picture_name);
  CFElementWriter* c_nv_pic_pr = nv_pic_pr->AddChild(EL_cNvPicPr, NS_pic);
  // The lock element is created only if it will carry an attribute. The move lock also appears as
  // the "locked" attribute of an anchored frame.
  if (flags & (kObjectMoveLocked | kObjectResizeLocked)) {
    CFElementWriter* locks = c_nv_pic_pr->AddChild(EL_picLocks, NS_a);
    if (flags & kObjectMoveLocked) locks->SetAttr(AT_noMove, nullptr, u"1");
    if (flags & kObjectResizeLocked) locks->SetAttr(AT_noResize, nullptr, u"1");
  }

  CFElementWriter* blip_fill = pic->AddChild(EL_blipFill, NS_pic);
  // A linked picture uses r:link to match its external relationship, an embedded one r:embed to
  // match the internal one.
  blip_fill->AddChild(EL_blip, NS_a)->SetAttr(linked ? AT_link : AT_embed, kR, item->ids.GetId(0));
  blip_fill->AddChild(EL_stretch, NS_a)->AddChild(EL_fillRect, NS_a);

  CFElementWriter* xfrm = pic->AddChild(EL_spPr, NS_pic)->AddChild(EL_xfrm, NS_a);
  CFElementWriter* off = xfrm->AddChild(EL_off, NS_a);
  off->SetAttr(AT_x, nullptr, u"0");
  off->SetAttr(AT_y, nullptr, u"0");
  CFElementWriter* ext = xfrm->AddChild(EL_ext, NS_a);
  SetInt(ext, AT_cx, nullptr, cx);
  SetInt(ext, AT_cy, nullptr, cy);
  // The chain above returned the xfrm element, so its parent is the spPr that must hold the
  // geometry as a sibling of xfrm.
  CFElementWriter* geometry = xfrm->Parent()->AddChild(EL_prstGeom, NS_a);
  geometry->SetAttr(AT_prst, nullptr, u"rect");
  geometry->AddChild(EL_avLst, NS_a);
  return true;
}

// ---------------------------------------------------------------------------
// OLE objects.

bool CFExport::WriteOleObject(CFElementWriter* paragraph, OLE_ITEM* item) {
  if (!paragraph || !item) return false;
  const std::uint32_t image_id = item->ids.GetIdNumber(0);
  const std::uint32_t embedding_id = item->ids.GetIdNumber(1);
  // No embedding id means there is no data to show. The grey box replaces the object before any
  // relationship is made, and the result is true, because this counts as written.
  if (embedding_id == 0) {
    WriteProblemTextBox(paragraph, item, kProblemMessage);
    return true;
  }
  CFPackagePart* part = paragraph->Part();
  if (!part) return false;
  // The embedding and its preview image are registered as a pair, so finding the embedding's id
  // stands for both. If either addition fails, the caller turns the false result into an
  // exception.
  if (!part->HasRelationshipId(embedding_id)) {
    if (!part->AddRelationship(item->embedding, TARGET_MODE_INTERNAL, RT_oleObject, embedding_id) ||
        !part->AddRelationship(item->image, TARGET_MODE_INTERNAL, RT_image, image_id))
      return false;
  }

  const Anchored h = item->Header();
  const bool anchored = item->anchored != 0;
  CFElementWriter* holder = paragraph->AddChild(EL_r, NS_w)->AddChild(anchored ? EL_pict : EL_object, NS_w);
  if (!anchored) {
    // These attributes take twips, so the host's values go in unconverted and unscaled; the
    // scaling shows only in the shape's style.
    SetInt(holder, AT_dxaOrig, kW, h.Width());
    SetInt(holder, AT_dyaOrig, kW, h.Height());
  }
  const std::vector<const CFPackagePart*>& defined = Root().shape_type_parts_;
  // The shared shapetype must be present in the same part before a shape refers to it. The list of
  // parts that have it lives on the root, so nested exports writing into one part do not define it
  // twice.
  if (std::find(defined.begin(), defined.end(), part) == defined.end()) WriteVmlPictureShapetype(holder);

  const std::u16string_view name = ObjectName(Root().object_names_, item->name_id);
  CFElementWriter* shape = holder->AddChild(EL_shape, NS_v);
  shape->SetAttr(AT_id, nullptr, name);
  shape->SetAttr(AT_type, nullptr, kPictureShapeTypeRef);
  std::u16string style;
  BuildVmlStyle(style, item, Scaled(h.Width(), h.ScaleX()), Scaled(h.Height(), h.ScaleY()),
                std::int64_t{h.X()} + h.WrapLeft(), std::int64_t{h.Y()} + h.WrapTop(), false);
  shape->SetAttr(AT_style, nullptr, style);
  if (!anchored) {
    shape->SetAttr(AT_ole, kO, u"");
    shape->SetAttr(AT_allowoverlap, kO, u"f");
  }
  // Zero transparency means opaque, the default, so no fill element is needed.
  if (h.Transparency() != 0) shape->AddChild(EL_fill, NS_v)->SetOpacity(h.Transparency());
  CFElementWriter* image = shape->AddChild(EL_imagedata, NS_v);
  image->SetAttr(AT_id, kR, item->ids.GetId(0));
  image->SetAttr(AT_title, kO, u"");
  if (anchored) shape->AddChild(EL_wrap, NS_w10)->SetAttr(AT_type, nullptr, VmlWrapType(h.WrapMode()));

  CFElementWriter* ole = holder->AddChild(EL_OLEObject, NS_o);
  ole->SetAttr(AT_Type, nullptr, u"Embed");
  ole->SetAttr(AT_ProgID, nullptr, item->prog_id);
  // Must equal the id attribute of the shape above: this pairing ties the OLE object to the shape
  // that displays its image.
  ole->SetAttr(AT_ShapeID, nullptr, name);
  ole->SetAttr(AT_DrawAspect, nullptr, u"Content");
  SetInt(ole, AT_ObjectID, nullptr, item->name_id);
  // Entry 1 of the ids is the embedding, entry 0 the preview image used by v:imagedata.
  ole->SetAttr(AT_id, kR, item->ids.GetId(1));
  return true;
}

void CFExport::WriteVmlPictureShapetype(CFElementWriter* parent) {
  CFElementWriter* type = parent->AddChild(EL_shapetype, NS_v);
  type->SetAttr(AT_id, nullptr, kPictureShapeTypeId);
  type->SetAttr(AT_coordsize, nullptr, u"21600,21600");
  type->SetAttr(AT_spt, kO, u"75");
  type->SetAttr(AT_preferrelative, kO, u"t");
  // The "@" terms are results of the formulas written below, so this text and kPictureFormulas
  // have to change together.
  type->SetAttr(AT_path, nullptr, u"m@4@5l@4@11@9@11@9@5xe");
  type->SetAttr(AT_filled, nullptr, u"f");
  type->SetAttr(AT_stroked, nullptr, u"f");
  type->AddChild(EL_stroke, NS_v)->SetAttr(AT_joinstyle, nullptr, u"miter");
  CFElementWriter* formulas = type->AddChild(EL_formulas, NS_v);
  for (const std::u16string_view formula : kPictureFormulas)
    formulas->AddChild(EL_f, NS_v)->SetAttr(AT_eqn, nullptr, formula);
  CFElementWriter* path = type->AddChild(EL_path, NS_v);
  path->SetAttr(AT_extrusionok, kO, u"f");
  path->SetAttr(AT_gradientshapeok, nullptr, u"t");
  path->SetAttr(AT_connecttype, kO, u"rect");
  CFElementWriter* lock = type->AddChild(EL_lock, NS_o);
  lock->SetAttr(AT_ext, kV, u"edit");
  lock->SetAttr(AT_aspectratio, nullptr, u"t");
  // Once per part: the shapes of a part refer to the definition in it.
  Root().shape_type_parts_.push_back(parent->Part());
}

// ---------------------------------------------------------------------------
// Text frames.

CFElementWriter* CFExport::WriteTextFrameShape(CFElementWriter* paragraph, OBJECT_ITEM* item,
                                               std::int32_t stroke_weight, std::uint32_t fill_colour) {
  if (!paragraph || !item) return nullptr;
  const Anchored h = item->Header();
  const bool anchored = item->anchored != 0;
  // The frame's box holds its stroke: the shape starts half a stroke further
  // in (the smaller half of an odd weight, as the import takes it off again,
  // so that a frame keeps its place over any number of round trips) and is
  // a whole stroke smaller.
  const std::int64_t half = std::int64_t{stroke_weight} / 2;
  // With a weight of 15 the half is 7: the shape moves in by 7 twips and shrinks by 15, which
  // leaves 8 on the far side.
  const std::int64_t x = std::int64_t{h.X()} + h.WrapLeft() + half;
  const std::int64_t y = std::int64_t{h.Y()} + h.WrapTop() + half;

  CFElementWriter* shape = paragraph->AddChild(EL_r, NS_w)->AddChild(EL_pict, NS_w)->AddChild(EL_shape, NS_v);
  // The page frame carries a fixed id in place of a pool name, which sets it apart from ordinary
  // text frames.
  if (item->page_frame) {
    shape->SetAttr(AT_id, nullptr, kPageFrameShapeId);
  } else {
    shape->SetAttr(AT_id, nullptr, ObjectName(Root().object_names_, item->name_id));
  }
  shape->SetAttr(AT_coordsize, nullptr, u"21600,21600");
  shape->SetAttr(AT_spt, kO, u"202");
  shape->SetAttr(AT_path, nullptr, u"m,l,21600r21600,l21600,xe");
  if (IsColour(fill_colour)) {
    std::u16string colour;
    WriteColorAttribute(fill_colour, colour, true);
    shape->SetAttr(AT_fillcolor, nullptr, colour);
  }
  if (stroke_weight == 0) shape->SetAttr(AT_stroked, nullptr, u"f");
  // A bare number in this VML attribute is read as EMU, unlike the lengths of the style, which
  // carry "pt". A weight of 20 twips gives 12700, which is one point.
  SetInt(shape, AT_strokeweight, nullptr, std::int64_t{stroke_weight} * kEmuPerTwip);
  std::u16string style;
  // The size is scaled first and the stroke taken off afterwards, so the percentage does not apply
  // to the stroke.
  BuildVmlStyle(style, item, Scaled(h.Width(), h.ScaleX()) - stroke_weight,
                Scaled(h.Height(), h.ScaleY()) - stroke_weight, x, y, true);
  shape->SetAttr(AT_style, nullptr, style);
  if (item->page_frame) {
    CFElementWriter* lock = shape->AddChild(EL_lock, NS_o);
    lock->SetAttr(AT_ext, kV, u"edit");
    lock->SetAttr(AT_selection, nullptr, u"t");
  }
  if (h.Transparency() != 0) shape->AddChild(EL_fill, NS_v)->SetOpacity(h.Transparency());
  shape->AddChild(EL_stroke, NS_v)->SetAttr(AT_joinstyle, nullptr, u"miter");
  CFElementWriter* path = shape->AddChild(EL_path, NS_v);
  path->SetAttr(AT_gradientshapeok, nullptr, u"t");
  path->SetAttr(AT_connecttype, kO, u"rect");
  // Returned empty for the caller to fill. The wrap elements are added after it at once, so the
  // content goes in later, below an element that already has following siblings.
  CFElementWriter* text_box = shape->AddChild(EL_textbox, NS_v);
  if (anchored) {
    shape->AddChild(EL_wrap, NS_w10)->SetAttr(AT_type, nullptr, VmlWrapType(h.WrapMode()));
  } else {
    shape->AddChild(EL_wrap, NS_w10)->SetAttr(AT_type, nullptr, u"none");
    shape->AddChild(EL_anchorlock, NS_w10);
  }
  return text_box;
}

void CFExport::WriteTextBoxContent(CFElementWriter* text_box, FRAME_ITEM* item, int story_group) {
  if (!text_box || !item) ThrowFilterError(FILTER_INTERNAL);
  if (item->doc_info) {
    const DocInfo info(item->doc_info);
    std::u16string inset;
    // VML reads the inset as left, top, right, bottom, so the order of this array matters. Margins
    // of 100, 50, 100 and 50 twips give "5pt,2.5pt,5pt,2.5pt".
    const std::int16_t margins[4] = {info.LeftMargin(), info.TopMargin(), info.RightMargin(), info.BottomMargin()};
    for (int i = 0; i < 4; ++i) {
      if (i != 0) inset.push_back(u',');
      AppendPoints(inset, margins[i]);
      inset.append(u"pt");
    }
    text_box->SetAttr(AT_inset, nullptr, inset);
  }
  // Without document info no inset is written, but the content element and the story always are.
  WriteFrameStory(text_box->AddChild(EL_txbxContent, NS_w), item, story_group);
}

void CFExport::WriteFrameStory(CFElementWriter* parent, FRAME_ITEM* item, int story_group) {
  if (!parent || !item) ThrowFilterError(FILTER_INTERNAL);
  // The nested export runs to its end before this returns, so values it takes from the root's
  // counters fall between those of the objects before and after the frame.
  const std::shared_ptr<CFExport> nested = CreateNested(*this, item);
  nested->RunNested(parent, story_group);
}

void CFExport::WriteProblemTextBox(CFElementWriter* paragraph, OBJECT_ITEM* item, std::u16string_view message) {
  CFElementWriter* text_box = WriteTextFrameShape(paragraph, item, 0, kProblemFill);
  if (!text_box) ThrowFilterError(FILTER_INTERNAL);
  text_box->SetAttr(AT_inset, nullptr, u"5pt,5pt,5pt,5pt");
  // The single paragraph is built directly, with no nested export, so any kind of object item can
  // be passed and not only a text frame.
  CFElementWriter* run = text_box->AddChild(EL_txbxContent, NS_w)->AddChild(EL_p, NS_w)->AddChild(EL_r, NS_w);
  // The run properties have to precede the text in a run. The size is in half-points, so 16 means
  // 8 points.
  run->AddChild(EL_rPr, NS_w)->AddChild(EL_sz, NS_w)->SetAttr(AT_val, kW, u"16");
  run->AddChild(EL_t, NS_w)->SetText(message);
}

// ---------------------------------------------------------------------------
// VML style texts and z-order ranks.

void CFExport::BuildVmlStyle(std::u16string& style, const OBJECT_ITEM* item, std::int64_t width, std::int64_t height,
                             std::int64_t x, std::int64_t y, bool text_frame) {
  style.clear();
  const Anchored h = item->Header();
  std::int64_t z;
  // Ranks are used as they stand for objects in front. For a negative z-order the offset turns
  // rank 251659263 into -251657217, and higher ranks still give higher values, so the order among
  // the objects behind the text survives.
  if (flags_ & kZOrderRanks) {
    z = item->rank;
    if (h.ZOrder() < 0) z -= kBehindTextZ;
  } else {
    CFExport& root = Root();
    // Text frames and drawings count separately when there are no ranks. The counter advances even
    // for an inline object, whose style carries no z-index.
    z = text_frame ? root.frame_id_++ : root.drawing_id_++;
  }
  AppendPointEntry(style, u"width", width);
  AppendPointEntry(style, u"height", height);
  // Position, z-index and wrap distances apply only to anchored objects; for an inline one x and y
  // are not used at all.
  if (item->anchored) {
    AppendEntry(style, u"position", u"absolute");
    AppendPointEntry(style, u"margin-left", x);
    AppendPointEntry(style, u"margin-top", y);
    AppendIntEntry(style, u"z-index", z);
    if (h.Flags() & kAlignFlags) AppendEntry(style, u"mso-position-horizontal", HorizontalAlignName(h.Flags()));
    const std::uint16_t distances[4] = {h.WrapTop(), h.WrapRight(), h.WrapBottom(), h.WrapLeft()};
    const std::u16string_view names[4] = {u"mso-wrap-distance-top", u"mso-wrap-distance-right",
                                          u"mso-wrap-distance-bottom", u"mso-wrap-distance-left"};
    // In points like every other length of the style: a bare number there
    // is taken as pixels by readers of the style, as CSS takes it.
    for (int i = 0; i < 4; ++i) {
      // A distance of zero is left out of the style.
      if (distances[i] > 0) AppendPointEntry(style, names[i], distances[i]);
    }
    if (item->page_frame) {
      AppendEntry(style, u"mso-position-horizontal-relative", u"page");
      AppendEntry(style, u"mso-position-vertical-relative", u"page");
    }
  } else if (text_frame) {
    AppendEntry(style, u"mso-position-horizontal-relative", u"char");
    AppendEntry(style, u"mso-position-vertical-relative", u"line");
  }
}

void CFExport::RankObjectsByZOrder() {
  // Has to run after the anchored objects are collected and before they are written, because the
  // picture and style writers read the stored rank when this flag is set.
  if (!(flags_ & kZOrderRanks)) return;
  if (main_anchored_.empty() && header_anchored_.empty() && !page_frame_.anchored) return;

  std::vector<RankEntry> headers;
  headers.reserve(header_anchored_.size());
  for (OBJECT_ITEM* item : header_anchored_) headers.push_back({item, item->Header().ZOrder()});
  std::vector<RankEntry> main;
  main.reserve(main_anchored_.size() + 1);
  for (OBJECT_ITEM* item : main_anchored_) main.push_back({item, item->Header().ZOrder()});
  // The page frame competes with the main story's objects for ranks. It is added last, so with an
  // equal z-order it ranks after them.
  if (page_frame_.anchored) main.push_back({&page_frame_, page_frame_.Header().ZOrder()});

  if (main.size() >= 2) SortRankRun(main.data(), main.data() + main.size());
  if (headers.size() >= 2) {
    // Z-order 0 to the front; then each run of one header or footer on its own.
    RankEntry* rest = std::stable_partition(headers.data(), headers.data() + headers.size(),
                                            [](const RankEntry& e) { return e.z == 0; });
    RankEntry* const end = headers.data() + headers.size();
    // A run is a stretch of neighbours with the same section and slot, so the objects of one
    // header or footer must lie next to each other in the list. The partition is stable and keeps
    // them so.
    while (rest != end) {
      RankEntry* run_end = rest + 1;
      while (run_end != end && run_end->item->section == rest->item->section && run_end->item->slot == rest->item->slot)
        ++run_end;
      SortRankRun(rest, run_end);
      rest = run_end;
    }
  }
  // Ranks run on through all headers and footers and do not restart with each run: two headers
  // with two ranked objects each take four successive ranks.
  AssignRanks(headers, kFirstHeaderRank);
  AssignRanks(main, kFirstMainRank);
}
