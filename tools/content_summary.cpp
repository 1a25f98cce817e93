/*
 * Counts the content of a document in two forms, a host document block and a docx package, into
 * the same ContentSummary, so that the two can be printed and compared line by line. The block
 * side walks the records and calls itself for text frames. The package side follows the
 * relationships from the package root to the main document and runs a SAX handler over one part at
 * a time. Numbering and styles must be read before the stories, because the handler looks up a
 * paragraph's list when the paragraph ends. Both sides count main text only for paragraphs and
 * characters, while tables, pictures and marks also count in headers, footers and text frames.
 */
#include "tools/content_summary.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/hostblock/document_layout.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/mark_entry.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/byte_array.h"
#include "platform/xml_sax_reader.h"

namespace {

// ---- the host document block ---------------------------------------------------------------

using Bytes = const std::uint8_t;

constexpr int kMaxNesting = 8;  // text frames counted inside text frames

// A table is a run of table records, each beginning right after the last
// row of the one before; a record that begins inside the row before is a
// table nested in one of its cells.
void CountTables(HostRecordList<HOST_TABLE> tables, ContentSummary* s) {
  // The records must come in text order. Say a row ends at 9: a record starting at 10 continues
  // that table, and one covering 5 to 7 is nested and pushed. A later record at 10 first pops the
  // nested table, since 10 is beyond 7 + 1, and then extends the outer one, since 10 equals 9 + 1.
  std::vector<std::uint32_t> open;  // the end of the last row of each open table, outermost first
  for (const HOST_TABLE table : tables) {
    s->rows += table.Rows();
    s->cells += table.CellCount();
    // A record without cells has no text position to compare, so it adds its rows but neither
    // starts nor continues a table.
    if (table.CellCount() == 0) continue;
    std::uint32_t start = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t end = 0;
    for (std::uint32_t i = 0; i < table.CellCount(); ++i) {
      start = std::min<std::uint32_t>(start, table.Cell(i).TextStart());
      end = std::max<std::uint32_t>(end, table.Cell(i).TextEnd());
    }
    while (!open.empty() && start > open.back() + 1) open.pop_back();
    if (!open.empty() && start == open.back() + 1) {
      // Moving the end forward lets the next record be compared with this one. Without it a table
      // of three records would be counted as more than one.
      open.back() = end;
    } else {
      ++s->tables;
      open.push_back(end);
    }
  }
}

class HostCounter {
 public:
  explicit HostCounter(ContentSummary* s) : s_(s) {}

  // A whole block: the top-level document, or a text frame's (depth > 0).
  void Document(std::span<Bytes> block, int depth) {
    // The reader and the layout's spans refer to the caller's bytes, so the block must stay alive
    // until the counting is done.
    CFByteReader in(block.data(), block.size());
    HOST_DOCUMENT_LAYOUT layout;
    ReadHostDocument(in, &layout);
    // A nested frame gets its own set because each call of Document makes one. Equal mark ids in a
    // frame and in the text around it therefore count separately.
    std::set<std::uint16_t> marks;  // the blocks of a story share its mark ids
    for (const std::span<Bytes> text : layout.text_blocks) TextBlock(text, depth == 0, &marks, depth);
    for (const std::span<Bytes> record : layout.objects) {
      const HOST_LIST_OBJECT object(record.data());
      Object(object.Kind(), {object.Data(), object.DataSize()}, depth);
    }
    // Styles, sections, headers and footers are taken from the top-level document alone. A frame's
    // block is read by the same code, and going on here would overwrite the styles and sections
    // already set or add its stories.
    if (depth > 0) return;
    s_->styles = layout.doc_info.styles.size();
    s_->sections = layout.page_formats.size();
    for (const PAGE_FORMAT& format : layout.page_formats) {
      for (unsigned story = 0; story < kPageStoryCount; ++story) {
        if (format.stories[story].empty()) continue;
        // Both branches are lvalues, so the increment reaches the chosen counter. A story is
        // counted once per page format that has it: two formats with a default header each give 2
        // headers.
        ++(story == kDefaultHeader || story == kFirstHeader ? s_->headers : s_->footers);
        std::set<std::uint16_t> story_marks;
        TextBlock(format.stories[story], false, &story_marks, depth);
      }
      for (const PAGE_FORMAT::ObjectList& list : format.objects) {
        CFByteReader records(list.records.data(), list.records.size());
        for (std::uint32_t i = 0; i < list.count; ++i) {
          const HOST_LIST_OBJECT object(records.Take(HOST_LIST_OBJECT<Bytes>::kSize));
          // The second Take steps over the data behind the fixed-size head, so that the next round
          // starts at the next record. Its result is not needed, because the object gives the same
          // bytes through Data().
          records.Take(object.DataSize());
          Object(object.Kind(), {object.Data(), object.DataSize()}, depth);
        }
      }
    }
  }

 private:
  void TextBlock(std::span<Bytes> bytes, bool main, std::set<std::uint16_t>* marks, int depth) {
    CFHostBlock b;
    b.Attach(bytes.data(), bytes.size());
    if (main) {
      s_->paragraphs += b.Count(kParagraphTable);
      s_->characters += b.TextLength();
    }
    for (std::uint32_t i = 0; i < b.Count(kParagraphTable); ++i) {
      const std::uint16_t format = b.Paragraph(i).ParaFormat();
      // Paragraph formats are numbered from 1, and 0 means none. Format 3 is looked up at index 2,
      // and a number beyond the table is passed over rather than used as an index.
      if (format == 0 || format > b.Count(kParaFormatTable)) continue;
      if (const HOST_LIST_DESCRIPTOR list = b.ListDescriptor(format - 1u)) {
        if (list.Kind() == kListBullet) ++s_->bulleted_paragraphs;
        // Kinds above the bullet kind count as numbered. A descriptor with a kind below it adds to
        // neither counter.
        if (list.Kind() > kListBullet) ++s_->numbered_paragraphs;
      }
    }
    // Each nesting level has its own list of records and is counted in its own call, so the stack
    // of open tables starts empty for each.
    CountTables(b.Tables(), s_);
    CountTables(b.Level2Tables(), s_);
    CountTables(b.Level3Tables(), s_);
    for (const HOST_INLINE_OBJECT object : b.Objects()) Object(object.Kind(), {object.Data(), object.DataSize()}, depth);
    for (const HOST_ANCHORED_OBJECT object : b.AnchoredObjects()) {
      Object(object.Kind(), {object.Data(), object.DataSize()}, depth);
    }
    for (const MARK_ENTRY mark : b.Marks()) {
      if (!marks->insert(mark.Id()).second) continue;  // continued from the block before
      switch (mark.Kind()) {
        case kMarkHyperlink: ++s_->hyperlinks; break;
        case kMarkLocalLink: ++s_->document_links; break;
        case kMarkPageNumber: ++s_->page_numbers; break;
        case kMarkBookmark: ++s_->bookmarks; break;
        case kMarkHostField:
        case kMarkRawField: ++s_->fields; break;
        default: break;
      }
    }
  }

  void Object(std::uint16_t kind, std::span<Bytes> data, int depth) {
    if (kind == kObjectPicture || kind == kObjectPictureOld) ++s_->pictures;
    if (kind == kObjectOle) ++s_->ole_objects;
    if (kind == kObjectTextFrame || kind == kObjectPage) {
      ++s_->text_frames;
      // The frame itself is counted before the depth is tested. A frame found at depth 7 is opened
      // as depth 8; one found at depth 8 still adds 1, but its content is not read. This bounds
      // the recursion between Document, TextBlock and Object.
      if (depth < kMaxNesting) Document(data, depth + 1);
    }
  }

  ContentSummary* s_;
};

// ---- the package ---------------------------------------------------------------------------

constexpr std::u16string_view kW = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::u16string_view kR = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::u16string_view kMc = u"http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::u16string_view kA = u"http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::u16string_view kWp = u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::u16string_view kV = u"urn:schemas-microsoft-com:vml";
constexpr std::u16string_view kRelationships = u"http://schemas.openxmlformats.org/package/2006/relationships";

// A missing attribute and an empty one both give an empty view. The view belongs to the attribute
// list, so callers that keep a value copy it into a string.
std::u16string_view Attribute(const platform::SaxAttributes& attributes, std::u16string_view uri,
                              std::u16string_view name) {
  for (int i = 0; i < attributes.getLength(); ++i) {
    if (attributes.getLocalName(i) == name && attributes.getURI(i) == uri) return attributes.getValue(i);
  }
  return {};
}

// Reads plain decimal digits and gives -1 for empty text, a sign or another character. The limit
// is tested before the multiplication, so the largest result is 10000009 and the int cannot
// overflow.
int Number(std::u16string_view text) {
  int value = 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9' || value > 1000000) return -1;
    value = value * 10 + (c - u'0');
  }
  return text.empty() ? -1 : value;
}

// Relationship types are matched by their tail, such as "/header", whatever the URI in front of
// it. The length test must come first, as the subtraction would wrap around for a shorter text.
bool EndsWith(std::u16string_view text, std::u16string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What the numbering part and the styles part say about lists.
struct Numbering {
  std::map<int, int> abstract_of_num;                          // w:num -> w:abstractNum
  std::map<std::pair<int, int>, std::u16string> level_format;  // (abstract, level) -> w:numFmt
  std::map<std::pair<int, int>, std::u16string> override_format;  // (num, level) -> w:numFmt of a w:lvlOverride
  struct Style {
    std::u16string based_on;
    int num_id = -1;  // -1: not stated
    int level = 0;
  };
  // The transparent comparison lets a string view be looked up without a copy. Map entries do not
  // move when others are added, which keeps the handler's pointer to the style being read valid.
  std::map<std::u16string, Style, std::less<>> paragraph_styles;

  bool IsBullet(int num_id, int level) const {
    // A format stated in an override of this w:num wins over the abstract one. Otherwise num 3
    // leads to, say, abstract 1, and (1, level) to the format. Whatever is not found is no bullet,
    // so the caller counts the paragraph as numbered.
    if (const auto format = override_format.find({num_id, level}); format != override_format.end()) {
      return format->second == u"bullet";
    }
    const auto num = abstract_of_num.find(num_id);
    if (num == abstract_of_num.end()) return false;
    const auto format = level_format.find({num->second, level});
    return format != level_format.end() && format->second == u"bullet";
  }
  // The numbering a paragraph style gives, through its bases.
  std::pair<int, int> StyleNumbering(std::u16string_view id) const {
    // The limit ends the walk when styles are based on each other in a circle. A num_id of 0
    // counts as stated: it stops the walk, so a style can turn off the list of its base. The
    // result {0, 0} means no list.
    for (int guard = 0; guard < 64; ++guard) {
      const auto style = paragraph_styles.find(id);
      if (style == paragraph_styles.end()) break;
      if (style->second.num_id >= 0) return {style->second.num_id, style->second.level};
      id = style->second.based_on;
    }
    return {0, 0};
  }
};

enum class PartKind { kRelationships, kNumbering, kStyles, kMainDocument, kHeader, kFooter };

// Counts one part's markup into the summary.
class PartCounter final : public platform::SaxContentHandler {
 public:
  PartCounter(PartKind kind, ContentSummary* s, Numbering* numbering) : kind_(kind), s_(s), numbering_(numbering) {}

  struct Relationship {
    std::u16string type;
    std::u16string target;
  };
  std::vector<Relationship> relationships;  // of a relationships part, the external ones left out

  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }

  HRESULT startElement(std::u16string_view uri, std::u16string_view name, std::u16string_view,
                       const platform::SaxAttributes& attributes) override {
    // The root of a skipped subtree makes skip_ 1, each element inside adds 1 and each end tag
    // takes 1 away, so counting resumes after the root's end. Skipped elements are not pushed on
    // parents_, and endElement returns before its pop to match.
    if (skip_ > 0 || IsSkipped(uri, name)) {
      ++skip_;
      return S_OK;
    }
    // This must be a copy made before the push: the push may move the vector's strings, and back()
    // would then name the element itself.
    const std::u16string parent = parents_.empty() ? std::u16string() : parents_.back();
    parents_.emplace_back(uri == kW ? name : std::u16string_view());
    if (kind_ == PartKind::kRelationships) {
      if (uri == kRelationships && name == u"Relationship" && Attribute(attributes, {}, u"TargetMode") != u"External") {
        relationships.push_back({std::u16string(Attribute(attributes, {}, u"Type")),
                                 std::u16string(Attribute(attributes, {}, u"Target"))});
      }
      return S_OK;
    }
    if (uri == kW) {
      WordElement(name, parent, attributes);
    } else if (uri == kA && name == u"blip") {
      // The picture in a drawing is found by its blip, one in VML by its imagedata. Inside
      // w:object the imagedata is only the picture that stands for the object, which is counted as
      // an OLE object already.
      ++s_->pictures;
    } else if (uri == kV && name == u"imagedata" && objects_ == 0) {
      ++s_->pictures;
    } else if (uri == kWp && name == u"inline" && InMainText()) {
      ++s_->characters;
    }
    return S_OK;
  }

  HRESULT endElement(std::u16string_view uri, std::u16string_view name, std::u16string_view) override {
    if (skip_ > 0) {
      --skip_;
      return S_OK;
    }
    parents_.pop_back();
    if (uri != kW) return S_OK;
    if (name == u"t") in_text_ = false;
    if (name == u"txbxContent") --text_boxes_;
    if (name == u"object") --objects_;
    if (name == u"instrText") in_instruction_ = false;
    if (name == u"p" && !paragraphs_.empty()) {
      // The paragraph is evaluated while the state around it still holds: a text box or merged
      // cell that contains it closes only later. The stack is needed because a paragraph in a text
      // box ends before the one that anchors the box.
      EndParagraph(paragraphs_.back());
      paragraphs_.pop_back();
      // Paragraphs inside cells do not count as the body's last block, and the end of an outer
      // table clears the flag. A w:sectPr after the last paragraph leaves it as it is.
      if (InMainText() && cells_.empty()) body_ends_with_paragraph_ = true;
    }
    if (name == u"tbl" && InMainText() && cells_.empty()) body_ends_with_paragraph_ = false;
    if (name == u"tc" && !cells_.empty()) {
      if (cells_.back()) --continued_cells_;
      cells_.pop_back();
    }
    // The end of the main text's last paragraph is the story's end, which
    // the host block's text leaves out as well.
    if (name == u"body" && body_ends_with_paragraph_ && s_->characters > 0) --s_->characters;
    return S_OK;
  }

  HRESULT characters(std::u16string_view text) override {
    if (skip_ > 0) return S_OK;
    // The size is in UTF-16 units, so a character outside the basic plane adds 2. Text may arrive
    // in several calls, and the sum stays the same.
    if (in_text_ && InMainText()) s_->characters += text.size();
    // An instruction can be spread over several runs, so its pieces are joined until the field is
    // analysed.
    if (in_instruction_ && !fields_.empty() && !fields_.back().analysed) fields_.back().instruction += text;
    return S_OK;
  }

 private:
  struct Paragraph {
    std::u16string style;
    int num_id = -1;  // -1: no w:numPr
    int level = 0;
    bool dropped = false;  // in a cell that continues a vertical merge
  };
  struct Field {
    std::u16string instruction;
    bool analysed = false;
  };

  bool IsStory() const {
    return kind_ == PartKind::kMainDocument || kind_ == PartKind::kHeader || kind_ == PartKind::kFooter;
  }
  // The text of a cell that continues a vertical merge is not counted: the
  // cell shows the text of the cell above, and a host block keeps none there.
  bool InMainText() const { return kind_ == PartKind::kMainDocument && text_boxes_ == 0 && continued_cells_ == 0; }

  // Subtrees that hold no content of the document: the other alternative of
  // alternate content, earlier properties of tracked changes, deletions.
  static bool IsSkipped(std::u16string_view uri, std::u16string_view name) {
    // Of alternate content the Choice branch is read, so a picture given in both forms counts
    // once. In the same way text that was moved is counted at its new place, because moveFrom is
    // skipped and moveTo is not.
    if (uri == kMc) return name == u"Fallback";
    if (uri != kW) return false;
    return name == u"del" || name == u"moveFrom" || EndsWith(name, u"PrChange") || name == u"numberingChange";
  }

  void WordElement(std::u16string_view name, std::u16string_view parent, const platform::SaxAttributes& attributes) {
    const std::u16string_view val = Attribute(attributes, kW, u"val");
    switch (kind_) {
      case PartKind::kNumbering:
        if (name == u"abstractNum") abstract_ = Number(Attribute(attributes, kW, u"abstractNumId"));
        if (name == u"num") num_ = Number(Attribute(attributes, kW, u"numId"));
        if (name == u"abstractNumId" && parent == u"num") numbering_->abstract_of_num[num_] = Number(val);
        if (name == u"lvl") {
          level_ = Number(Attribute(attributes, kW, u"ilvl"));
          // The parent decides where a level's format goes. A bullet for level 0 inside a
          // w:lvlOverride of num 5 is stored as override_format[{5, 0}]; inside abstractNum 1 it
          // becomes level_format[{1, 0}]. Under another parent the pointer is null and the format
          // is dropped.
          formats_ = parent == u"abstractNum"   ? &numbering_->level_format
                     : parent == u"lvlOverride" ? &numbering_->override_format
                                                : nullptr;
          owner_ = parent == u"abstractNum" ? abstract_ : num_;
        }
        if (name == u"numFmt" && parent == u"lvl" && formats_) (*formats_)[{owner_, level_}] = val;
        return;
      case PartKind::kStyles:
        if (name == u"style") {
          // Styles of all types are counted, but only paragraph styles are kept for the list
          // lookup. For the others style_ is null and their child elements are ignored.
          ++s_->styles;
          style_ = Attribute(attributes, kW, u"type") == u"paragraph"
                       ? &numbering_->paragraph_styles[std::u16string(Attribute(attributes, kW, u"styleId"))]
                       : nullptr;
        }
        if (style_ && name == u"basedOn" && parent == u"style") style_->based_on = val;
        // An unreadable number becomes 0, which means no list. The value -1 is kept for styles
        // that say nothing, so that the search goes on to their base.
        if (style_ && name == u"numId" && parent == u"numPr") style_->num_id = std::max(Number(val), 0);
        if (style_ && name == u"ilvl" && parent == u"numPr") style_->level = std::max(Number(val), 0);
        return;
      default:
        break;
    }
    if (!IsStory()) return;
    if (name == u"p") {
      paragraphs_.emplace_back();
      // The flag is stored at the start, when w:tcPr, which precedes the cell's paragraphs, has
      // already told whether the cell continues a merge.
      paragraphs_.back().dropped = continued_cells_ > 0;
      if (InMainText()) ++s_->paragraphs;
    } else if (name == u"pStyle" && parent == u"pPr" && !paragraphs_.empty()) {
      paragraphs_.back().style = val;
    } else if (name == u"numId" && parent == u"numPr" && !paragraphs_.empty()) {
      paragraphs_.back().num_id = std::max(Number(val), 0);
    } else if (name == u"ilvl" && parent == u"numPr" && !paragraphs_.empty()) {
      paragraphs_.back().level = std::max(Number(val), 0);
    } else if (name == u"t" && parent == u"r") {
      in_text_ = true;
    } else if (parent == u"r" && (name == u"tab" || name == u"br" || name == u"cr" || name == u"sym" ||
                                  name == u"softHyphen" || name == u"noBreakHyphen")) {
      // The test for a w:r parent matters for w:tab, which also names a tab stop inside w:tabs.
      // Only the tab in a run is a character of the text.
      if (InMainText()) ++s_->characters;
    } else if (name == u"tbl") {
      ++s_->tables;
    } else if (name == u"tr") {
      ++s_->rows;
    } else if (name == u"tc") {
      ++s_->cells;
      cells_.push_back(false);
    } else if (name == u"vMerge" && parent == u"tcPr" && val != u"restart" && !cells_.empty() && !cells_.back()) {
      // A w:vMerge without a value means that the merge continues, so anything but "restart" gets
      // here. The cell is marked once, and its end takes exactly that one back from
      // continued_cells_.
      cells_.back() = true;
      ++continued_cells_;
    } else if (name == u"object") {
      ++objects_;
      ++s_->ole_objects;
      if (InMainText()) ++s_->characters;
    } else if (name == u"txbxContent") {
      // While a box is open InMainText is false, so its paragraphs and characters stay out of the
      // totals, although its tables, lists and pictures are still counted.
      ++text_boxes_;
      ++s_->text_frames;
    } else if (name == u"sectPr" && kind_ == PartKind::kMainDocument) {
      ++s_->sections;
    } else if (name == u"hyperlink") {
      // The relationship id is looked at first, so a link that has both an id and an anchor counts
      // as a hyperlink. One with neither is not counted.
      if (!Attribute(attributes, kR, u"id").empty()) {
        ++s_->hyperlinks;
      } else if (!Attribute(attributes, kW, u"anchor").empty()) {
        ++s_->document_links;
      }
    } else if (name == u"bookmarkStart") {
      ++s_->bookmarks;
    } else if (name == u"fldSimple") {
      CountField(Attribute(attributes, kW, u"instr"));
    } else if (name == u"instrText") {
      in_instruction_ = true;
    } else if (name == u"fldChar") {
      FieldChar(Attribute(attributes, kW, u"fldCharType"));
    }
  }

  void EndParagraph(const Paragraph& p) {
    if (InMainText()) ++s_->characters;  // the paragraph's end
    // A paragraph in a continued merged cell is not counted as a list paragraph either, just as
    // its text is not.
    if (p.dropped) return;
    std::pair<int, int> list{p.num_id, p.level};
    // Numbering stated on the paragraph wins over its style. A direct numId of 0 is therefore not
    // replaced by the style's list, and the next line leaves the paragraph out.
    if (p.num_id < 0) list = numbering_->StyleNumbering(p.style);
    if (list.first <= 0) return;
    ++(numbering_->IsBullet(list.first, list.second) ? s_->bulleted_paragraphs : s_->numbered_paragraphs);
  }

  // Fields can be nested, so each "begin" pushes an entry and "end" closes the innermost. A field
  // is counted at "separate", when its instruction is complete, or at "end" if it has no result
  // part; the analysed flag prevents counting it twice.
  void FieldChar(std::u16string_view type) {
    if (type == u"begin") {
      fields_.emplace_back();
    } else if (type == u"separate" && !fields_.empty() && !fields_.back().analysed) {
      fields_.back().analysed = true;
      CountField(fields_.back().instruction);
    } else if (type == u"end" && !fields_.empty()) {
      if (!fields_.back().analysed) CountField(fields_.back().instruction);
      fields_.pop_back();
    }
  }

  // A field by its keyword: the first word of the instruction.
  void CountField(std::u16string_view instruction) {
    // The keyword runs from the first character that is no space, tab or backslash up to the next
    // one of these or a quote. From " page \* MERGEFORMAT" this takes "page", which is raised to
    // "PAGE" before the comparison.
    const std::size_t first = instruction.find_first_not_of(u" \t\\");
    if (first == std::u16string_view::npos) return;
    const std::size_t last = instruction.find_first_of(u" \t\\\"", first);
    std::u16string keyword(instruction.substr(first, last == std::u16string_view::npos ? last : last - first));
    for (char16_t& c : keyword) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    if (keyword == u"PAGE") {
      ++s_->page_numbers;
    } else if (keyword == u"HYPERLINK") {
      ++(instruction.find(u"\\l") != std::u16string_view::npos ? s_->document_links : s_->hyperlinks);
    } else {
      ++s_->fields;
    }
  }

  const PartKind kind_;
  ContentSummary* s_;
  Numbering* numbering_;
  int skip_ = 0;  // depth inside a skipped subtree
  std::vector<std::u16string> parents_;       // local names of the open w: elements, empty for others
  std::vector<Paragraph> paragraphs_;         // open paragraphs (a text box's inside its anchor's)
  std::vector<Field> fields_;                 // open complex fields
  int text_boxes_ = 0;
  std::vector<bool> cells_;  // the open w:tc, outermost first: whether each continues a vertical merge
  int continued_cells_ = 0;  // how many of them do
  bool body_ends_with_paragraph_ = false;  // the main text's last block so far is a paragraph
  int objects_ = 0;
  bool in_text_ = false;
  bool in_instruction_ = false;
  int abstract_ = -1;  // the w:abstractNum being read
  int num_ = -1;       // the w:num being read
  std::map<std::pair<int, int>, std::u16string>* formats_ = nullptr;  // where the w:lvl being read goes
  int owner_ = -1;  // its w:abstractNum or w:num
  int level_ = 0;
  Numbering::Style* style_ = nullptr;
};

// False means that the part is absent, cannot be unpacked or does not parse. Counts made before a
// parse error stay in the summary.
bool ParsePart(const ZipPackage& zip, std::u16string_view name, PartCounter* counter) {
  Part part;
  if (!zip.GetPart(name, &part)) return false;
  ByteArray bytes;
  if (part.GetData(&bytes) != PART_OK) return false;
  platform::SaxReader reader(counter, nullptr);
  return reader.ParseBytes({bytes.Data(), bytes.Size()}) == S_OK;
}

// The part that `target` names from a part in `folder` (empty, or ending
// with "/"), without a leading "/".
std::u16string ResolveTarget(std::u16string_view folder, std::u16string_view target) {
  std::vector<std::u16string> segments;
  // A target with a leading slash starts at the package root, any other at the folder. From
  // "word/" the target "../media/a.png" gives "word/../media/a.png" and in the end "media/a.png".
  // A ".." at the root has nothing to remove and is ignored.
  std::u16string path = target.starts_with(u"/") ? std::u16string(target) : std::u16string(folder) + std::u16string(target);
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t slash = std::min(path.find(u'/', at), path.size());
    const std::u16string segment = path.substr(at, slash - at);
    if (segment == u"..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != u".") {
      segments.push_back(segment);
    }
    at = slash + 1;
  }
  std::u16string name;
  for (const std::u16string& segment : segments) name += (name.empty() ? u"" : u"/") + segment;
  return name;
}

// The relationships of the part `name` (none when it has no relationships part).
std::vector<PartCounter::Relationship> RelationshipsOf(const ZipPackage& zip, std::u16string_view name,
                                                       ContentSummary* s, Numbering* numbering) {
  // The relationships of "word/document.xml" are in "word/_rels/document.xml.rels". The empty name
  // stands for the package itself and gives "_rels/.rels". The targets are returned as full part
  // names, ready for ParsePart.
  const std::size_t slash = name.rfind(u'/');
  const std::u16string folder(slash == std::u16string_view::npos ? u"" : name.substr(0, slash + 1));
  const std::u16string file(slash == std::u16string_view::npos ? name : name.substr(slash + 1));
  PartCounter counter(PartKind::kRelationships, s, numbering);
  if (!ParsePart(zip, folder + u"_rels/" + file + u".rels", &counter)) return {};
  for (PartCounter::Relationship& r : counter.relationships) r.target = ResolveTarget(folder, r.target);
  return counter.relationships;
}

}  // namespace

ContentSummary SummarizeHostBlock(std::span<const std::uint8_t> block) {
  ContentSummary summary;
  // Nothing is caught here, so an exception thrown while the block is read reaches the caller,
  // unlike in SummarizePackage.
  HostCounter(&summary).Document(block, 0);
  return summary;
}

bool SummarizePackage(std::span<const std::uint8_t> package, ContentSummary* out) {
  *out = ContentSummary{};
  try {
    ZipPackage zip;
    if (!zip.Open(package.data(), package.size())) return false;
    Numbering numbering;
    std::u16string main;
    for (const PartCounter::Relationship& r : RelationshipsOf(zip, u"", out, &numbering)) {
      if (EndsWith(r.type, u"/officeDocument")) main = r.target;
    }
    if (main.empty()) return false;
    const std::vector<PartCounter::Relationship> related = RelationshipsOf(zip, main, out, &numbering);
    const auto read = [&](std::u16string_view name, PartKind kind) {
      // Each part gets a fresh counter, so open elements and fields cannot carry over into the
      // next part. Only the summary and the numbering are shared.
      PartCounter counter(kind, out, &numbering);
      return ParsePart(zip, name, &counter);
    };
    // Every part of a kind that the main document names, each once.
    const auto read_related = [&](std::u16string_view type_end, PartKind kind, std::uint64_t* count) {
      std::set<std::u16string> names;
      for (const PartCounter::Relationship& r : related) {
        if (!EndsWith(r.type, type_end) || !names.insert(r.target).second) continue;
        // A part that is named but cannot be read makes the whole summary fail, and the caller
        // must then ignore the partial counts in *out. A kind that no relationship names is no
        // failure: the loop finds nothing and the result is true.
        if (!read(r.target, kind)) return false;
        if (count) ++*count;
      }
      return true;
    };
    // Numbering and styles first: paragraphs are sorted into lists by them.
    return read_related(u"/numbering", PartKind::kNumbering, nullptr) &&
           read_related(u"/styles", PartKind::kStyles, nullptr) && read(main, PartKind::kMainDocument) &&
           read_related(u"/header", PartKind::kHeader, &out->headers) &&
           read_related(u"/footer", PartKind::kFooter, &out->footers);
  } catch (const CFError&) {
    return false;
  }
}

void PrintContentSummary(const ContentSummary& s, bool with_characters, std::FILE* out) {
  // The cast makes the argument match %llu on platforms where std::uint64_t is another type, such
  // as unsigned long.
  const auto n = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
  std::fprintf(out, "paragraphs %llu\n", n(s.paragraphs));
  if (with_characters) std::fprintf(out, "characters %llu\n", n(s.characters));
  std::fprintf(out, "styles %llu\n", n(s.styles));
  // The total is the sum of the two kinds, as the summary has no counter of its own for it.
  std::fprintf(out, "list paragraphs %llu: numbered %llu, bulleted %llu\n",
               n(s.numbered_paragraphs + s.bulleted_paragraphs), n(s.numbered_paragraphs), n(s.bulleted_paragraphs));
  std::fprintf(out, "tables %llu: rows %llu, cells %llu\n", n(s.tables), n(s.rows), n(s.cells));
  std::fprintf(out, "pictures %llu, OLE objects %llu, text frames %llu\n", n(s.pictures), n(s.ole_objects),
               n(s.text_frames));
  std::fprintf(out, "sections %llu\n", n(s.sections));
  std::fprintf(out, "headers %llu, footers %llu\n", n(s.headers), n(s.footers));
  std::fprintf(out, "marks: hyperlinks %llu, document links %llu, bookmarks %llu, page numbers %llu, fields %llu\n",
               n(s.hyperlinks), n(s.document_links), n(s.bookmarks), n(s.page_numbers), n(s.fields));
}
