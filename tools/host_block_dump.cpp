/*
 * Prints a host document block as an indented text listing and reports where reading failed.
 * DumpHostBlock creates a Dumper over the bytes, and its Document method reads the layout and
 * passes the parts to one method per kind of record. Objects can hold whole documents, so Nested
 * calls Document again, up to a fixed depth. Every line is built as an Item or a plain string and
 * written by Put, which adds the current indentation. Offsets count from the start of the
 * outermost block, and the first error code met becomes the result.
 */
#include "tools/host_block_dump.h"

#include <cinttypes>
#include <string>
#include <string_view>

#include "foundation/entry/error.h"
#include "foundation/hostblock/document_layout.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/style_record.h"

namespace {

using Bytes = const std::uint8_t;

// Also bounds the recursion through Nested, whatever the input holds. The outermost block is depth
// 0, so embedded blocks at depths 1 to 8 are listed and the next level gets just a notice.
constexpr int kMaxNesting = 8;  // embedded blocks listed inside objects

// One line of the listing: a head, then "name value" fields separated by
// commas.
class Item {
 public:
  // The head stands alone until a field is added. The adding methods return the item itself, so
  // calls can be chained and fields left out by condition.
  explicit Item(std::string head) : text_(std::move(head)) {}

  Item& Num(const char* name, long long value) { return Field(name, std::to_string(value)); }
  // `digits` is a minimum: shorter values are filled with zeros, longer ones are printed in full.
  // Flags of 1 with 4 digits give 0x0001.
  Item& Hex(const char* name, unsigned long long value, int digits) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, value);
    return Field(name, buffer);
  }
  Item& Text(const char* name, std::u16string_view s) { return Field(name, Quote(s)); }
  Item& Ansi(const char* name, std::string_view s) {
    std::u16string wide;
    for (const char c : s) wide.push_back(static_cast<unsigned char>(c));
    return Text(name, wide);
  }
  // The value goes in as it is, so the caller does the quoting where it is needed.
  Item& Raw(const char* name, const std::string& value) { return Field(name, value); }
  const std::string& Line() const { return text_; }

  // A string in double quotes; printable ASCII stays, a paragraph end is
  // \n and everything else \uXXXX.
  static std::string Quote(std::u16string_view s) {
    std::string out = "\"";
    for (const char16_t c : s) {
      // Quotes and backslashes are escaped so that the end of the string and the escapes below
      // stay unambiguous.
      if (c == u'"' || c == u'\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(c));
      } else if (c >= 0x20 && c < 0x7F) {
        out.push_back(static_cast<char>(c));
      } else if (c == 10) {
        out += "\\n";
      } else {
        // Six characters and the terminating zero fit, since a char16_t needs no more than four
        // hex digits. A surrogate pair comes out as two escapes.
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
        out += buffer;
      }
    }
    return out + "\"";
  }

 private:
  // Puts ": " before the first field and ", " before later ones, so Item("page formats") with a
  // count of 0 reads "page formats: count 0".
  Item& Field(const char* name, const std::string& value) {
    text_ += first_ ? ": " : ", ";
    first_ = false;
    text_ += name;
    text_ += ' ';
    text_ += value;
    return *this;
  }

  std::string text_;
  bool first_ = true;
};

// Turns a 0-based index into the 1-based number shown in the listing: index 0 of "run" gives "run
// 1".
std::string Numbered(const char* what, std::size_t index) {
  return std::string(what) + " " + std::to_string(index + 1);
}

// Appends `word` to a list of words separated by blanks.
void AddWord(std::string& list, const std::string& word) {
  if (!list.empty()) list += ' ';
  list += word;
}

// Reads the bytes as 32-bit words and lists them in decimal. The loop condition keeps each read
// inside the span, so 10 bytes give two words and the last 2 bytes are ignored.
std::string ListOf(std::span<const std::uint8_t> words) {
  std::string out;
  for (std::size_t i = 0; i + 4 <= words.size(); i += 4) AddWord(out, std::to_string(le::U32(words.data(), i)));
  return out;
}

// Holds the state shared by the whole listing, embedded blocks included: the base for offsets, the
// current indentation, the nesting depth and the first error. Methods that indent save indent_ and
// put it back before they return, so a caller can go on at its own level.
class Dumper {
 public:
  Dumper(std::span<const std::uint8_t> file, std::FILE* out) : file_(file), out_(out) {}

  // Lists the host document block `block` (the file or an embedded one);
  // returns the first error code met, 0 when there is none.
  int Document(std::span<const std::uint8_t> block);

 private:
  void Put(const Item& item) { std::fprintf(out_, "%s%s\n", indent_.c_str(), item.Line().c_str()); }
  void Put(const std::string& line) { std::fprintf(out_, "%s%s\n", indent_.c_str(), line.c_str()); }
  // `p` has to point into file_. Embedded blocks are spans of the same memory, so their offsets
  // count from the start of the outermost block too.
  std::size_t At(const std::uint8_t* p) const { return static_cast<std::size_t>(p - file_.data()); }
  std::string AtText(const std::uint8_t* p) const { return " at " + std::to_string(At(p)); }
  // Each error gets its line, but only the first code is kept for the result.
  void Error(int code, std::size_t offset) {
    Put("error: code " + std::to_string(code) + " at offset " + std::to_string(offset));
    if (!error_) error_ = code;
  }
  void Nested(std::span<const std::uint8_t> block);

  void TextBlock(const std::string& head, std::span<const std::uint8_t> bytes);
  void CharFormat(Item item, HOST_CHAR_FORMAT<Bytes> f, HOST_CHAR_FORMAT_EXTENSION<Bytes> e);
  void ParaFormat(Item item, HOST_PARA_FORMAT<Bytes> f);
  void ListDescriptor(Item item, HOST_LIST_DESCRIPTOR<Bytes> d);
  void Table(const std::string& head, HOST_TABLE<Bytes> table);
  void CellFormat(std::size_t index, const HOST_CELL_FORMAT& f);
  void Mark(std::size_t index, MARK_ENTRY<Bytes> mark);
  void ObjectData(std::uint16_t kind, std::span<const std::uint8_t> data);
  void DocInfo(const HOST_DOC_INFO_CONTENT& info);
  void Style(std::size_t index, HOST_STYLE_RECORD<Bytes> style, const std::u16string& name);
  void PageFormat(std::size_t index, const PAGE_FORMAT& f);

  std::span<const std::uint8_t> file_;
  std::FILE* out_;
  std::string indent_;
  int depth_ = 0;
  int error_ = 0;
};

// Reading and listing are separate steps. ReadHostDocument fills the layout, and when it throws,
// the parts stored up to then are still listed before the error line. The result is error_, not
// the local code, so that errors from text blocks, marks and embedded documents count too.
int Dumper::Document(std::span<const std::uint8_t> block) {
  CFByteReader in(block.data(), block.size());
  HOST_DOCUMENT_LAYOUT layout;
  int code = 0;
  try {
    ReadHostDocument(in, &layout);
  } catch (const CFError& e) {
    // Kept for the end of the listing, so that the error line follows the parts that could be
    // read.
    code = e.code;
  }
  // The header view tests false when no header was read; a file that is too short then yields just
  // the error line.
  if (const HOST_BLOCK_HEADER header = layout.header) {
    Put(Item("header")
            .Num("version", header.Version())
            .Num("text blocks", header.TextBlockCount())
            .Num("first block offset", header.FirstBlockOffset())
            .Num("objects", header.ObjectCount())
            .Num("object list offset", header.ObjectListOffset()));
  }
  for (std::size_t i = 0; i < layout.text_blocks.size(); ++i) {
    // A text block that cannot be read reports its own error, and the loop goes on with the next
    // one.
    TextBlock(Numbered("text block", i) + AtText(layout.text_blocks[i].data()), layout.text_blocks[i]);
  }
  for (std::size_t i = 0; i < layout.objects.size(); ++i) {
    const HOST_LIST_OBJECT object(layout.objects[i].data());
    Put(Item(Numbered("object", i) + AtText(object.RecordBytes()))
            .Hex("kind", object.Kind(), 4)
            .Num("wrap mode", object.WrapMode())
            .Num("x", object.X())
            .Num("width", object.Width())
            .Num("height", object.Height())
            .Num("scale x", object.ScaleX())
            .Num("scale y", object.ScaleY())
            .Hex("flags", object.Flags(), 4)
            .Num("data size", object.DataSize()));
    // Among these objects, those of kind kObjectPage have data that is itself a host document.
    if (object.Kind() == kObjectPage) Nested({object.Data(), object.DataSize()});
  }
  // Shows whether reading got as far as the document information. Without it neither that line nor
  // the page format count is printed, so a missing line is not mistaken for a count of 0.
  if (layout.doc_info_read) DocInfo(layout.doc_info);
  if (layout.doc_info_read) Put(Item("page formats").Num("count", layout.page_format_count));
  for (std::size_t i = 0; i < layout.page_formats.size(); ++i) PageFormat(i, layout.page_formats[i]);
  // The reader counts from the start of this block, so the position of the block is added: a stop
  // at 42 in a block embedded at 100 is reported as 142.
  if (code) Error(code, At(block.data()) + in.Offset());
  return error_;
}

// Lists an embedded document two blanks deeper. The result of Document needs no handling here,
// because an error inside has already been stored in error_.
void Dumper::Nested(std::span<const std::uint8_t> block) {
  if (depth_ >= kMaxNesting) {
    // The notice begins like an ordinary embedded block line and does not set an error, so a deep
    // but sound document still gives 0.
    Put("embedded block" + AtText(block.data()) + ": nested too deeply, not listed");
    return;
  }
  Put("embedded block" + AtText(block.data()));
  const std::string saved = indent_;
  indent_ += "  ";
  ++depth_;
  Document(block);
  --depth_;
  indent_ = saved;
}

// Lists one text block, whether it comes from the document or is a header or footer of a page
// format. The tables of the block are walked in a fixed order, and the indentation is changed only
// after attaching has succeeded.
void Dumper::TextBlock(const std::string& head, std::span<const std::uint8_t> bytes) {
  CFHostBlock b;
  try {
    b.Attach(bytes.data(), bytes.size(), CFHostBlock::kCollectStrings);
  } catch (const CFError& e) {
    // Nothing of the block has been printed at this point, so the error line stands in place of
    // its listing. FailedAt is relative to the block and is turned into an offset from the start
    // of the outermost block.
    Error(e.code, At(bytes.data()) + b.FailedAt());
    return;
  }
  Put(Item(head)
          .Num("size", b.BlockSize())
          .Raw("text kind", b.CharSize() == 2 ? "UTF-16" : "8-bit")
          .Num("text length", b.TextLength())
          .Num("table area size", b.TableAreaSize())
          .Hex("section flags", b.SectionFlags(), 4));
  const std::string saved = indent_;
  indent_ += "  ";
  Item text("text");
  // A code page matters for 8-bit text; for UTF-16 the field is left out.
  if (b.CharSize() == 1) text.Num("code page", b.CodePage());
  Put(text.Text("characters", b.Text()));
  for (std::uint32_t i = 0; i < b.Count(kRunTable); ++i) {
    const HOST_RUN run = b.Run(i);
    Item item(Numbered("run", i));
    item.Num("character format", run.CharFormat())
        .Num("start position", run.Start())
        .Num("length", run.Length())
        .Num("baseline offset", run.Baseline())
        .Hex("text colour", run.TextColour(), 8)
        .Num("mark id", run.MarkId())
        .Num("mark sub-kind", run.MarkSubKind())
        .Num("mark kind", run.MarkKind())
        .Hex("background colour", run.Background(), 8);
    // An extension tests false when the block has none for this run. The field is then left out
    // instead of being shown as 0. The paragraph and object extensions below work the same way.
    if (const HOST_RUN_EXTENSION e = b.RunExtension(i)) item.Num("character style", e.CharStyle());
    Put(item);
  }
  for (std::uint32_t i = 0; i < b.Count(kCharFormatTable); ++i) {
    CharFormat(Item(Numbered("character format", i)), b.CharFormat(i), b.CharFormatExtension(i));
  }
  for (std::uint32_t i = 0; i < b.Count(kParagraphTable); ++i) {
    const HOST_PARAGRAPH p = b.Paragraph(i);
    Item item(Numbered("paragraph", i));
    item.Num("paragraph format", p.ParaFormat()).Num("start position", p.Start()).Num("end position", p.End());
    if (const HOST_PARAGRAPH_EXTENSION e = b.ParagraphExtension(i)) item.Num("paragraph style", e.ParaStyle());
    Put(item);
  }
  for (std::uint32_t i = 0; i < b.Count(kParaFormatTable); ++i) {
    ParaFormat(Item(Numbered("paragraph format", i)), b.ParaFormat(i));
    // Printed directly after its paragraph format and under the same number, so that the two can
    // be matched by eye.
    if (const HOST_LIST_DESCRIPTOR d = b.ListDescriptor(i)) ListDescriptor(Item(Numbered("list descriptor", i)), d);
  }
  // The loops over ranges have no counter of their own. This one is set back to 0 before each new
  // kind of record, so the numbers of each kind begin at 1.
  std::size_t index = 0;
  for (const HOST_INLINE_OBJECT object : b.Objects()) {
    Item item(Numbered("object", index) + AtText(object.RecordBytes()));
    item.Hex("kind", object.Kind(), 4)
        .Hex("flags", object.Flags(), 4)
        .Num("scale x", object.ScaleX())
        .Num("scale y", object.ScaleY())
        .Num("width", object.Width())
        .Num("height", object.Height())
        .Num("data size", object.DataSize());
    // The extension is looked up by the position of the object, so index has to stay in step with
    // the loop and is advanced at its end.
    if (const HOST_OBJECT_EXTENSION e = b.ObjectExtension(static_cast<std::uint32_t>(index))) {
      item.Num("name id", e.NameId()).Num("transparency", e.Transparency());
    }
    Put(item);
    ObjectData(object.Kind(), {object.Data(), object.DataSize()});
    ++index;
  }
  index = 0;
  for (const HOST_TABLE table : b.Tables()) Table(Numbered("table", index++), table);
  for (std::uint32_t i = 0; i < b.Count(kCellFormatTable); ++i) CellFormat(i, b.CellFormat(i));
  index = 0;
  for (const MARK_ENTRY mark : b.Marks()) Mark(index++, mark);
  if (const HOST_BLOCK_INFO info = b.BlockInfo()) Put(Item("block information").Num("code page", info.CodePage()));
  index = 0;
  // Level-2 and level-3 tables have the same layout as the others and share Table; only the head
  // tells them apart, and each level is numbered on its own.
  for (const HOST_TABLE table : b.Level2Tables()) Table(Numbered("level-2 table", index++), table);
  index = 0;
  for (const HOST_ANCHORED_OBJECT object : b.AnchoredObjects()) {
    Put(Item(Numbered("anchored object", index++) + AtText(object.RecordBytes()))
            .Hex("kind", object.Kind(), 4)
            .Num("wrap mode", object.WrapMode())
            .Num("anchor position", object.AnchorPosition())
            .Num("x", object.X())
            .Num("y", object.Y())
            .Num("width", object.Width())
            .Num("height", object.Height())
            .Num("scale x", object.ScaleX())
            .Num("scale y", object.ScaleY())
            .Hex("flags", object.Flags(), 4)
            .Num("wrap distance left", object.WrapLeft())
            .Num("wrap distance top", object.WrapTop())
            .Num("wrap distance right", object.WrapRight())
            .Num("wrap distance bottom", object.WrapBottom())
            .Num("name id", object.NameId())
            .Num("z-order", object.ZOrder())
            .Num("transparency", object.Transparency())
            .Num("data size", object.DataSize()));
    // The content comes after the line of its object, one level deeper. For a text frame this
    // leads back into Document.
    ObjectData(object.Kind(), {object.Data(), object.DataSize()});
  }
  for (std::uint32_t i = 0; i < b.SectionBreakCount(); ++i) {
    const HOST_SECTION_BREAK br = b.SectionBreak(i);
    Put(Item(Numbered("section break", i))
            .Num("page format", br.PageFormat())
            .Num("first position", br.First())
            .Num("last position", br.Last()));
  }
  for (std::size_t i = 0; i < b.Strings().size(); ++i) Put(Item(Numbered("string", i)).Text("text", b.Strings()[i]));
  index = 0;
  for (const HOST_TABLE table : b.Level3Tables()) Table(Numbered("level-3 table", index++), table);
  indent_ = saved;
}

// Shared by the formats of a text block and those in a style record, so the caller supplies the
// item with its head. A missing extension leaves out the wide face.
void Dumper::CharFormat(Item item, HOST_CHAR_FORMAT<Bytes> f, HOST_CHAR_FORMAT_EXTENSION<Bytes> e) {
  item.Num("height", f.Height())
      .Num("width", f.Width())
      .Num("escapement", f.Escapement())
      .Num("orientation", f.Orientation())
      .Num("weight", f.Weight())
      .Num("italic", f.Italic())
      .Hex("underline", f.Underline(), 2)
      .Num("strike-out", f.StrikeOut())
      .Num("character set", f.CharSet())
      .Num("output precision", f.OutPrecision())
      .Num("clip precision", f.ClipPrecision())
      .Num("quality", f.Quality())
      .Hex("pitch and family", f.PitchAndFamily(), 2)
      .Ansi("face", f.Face());
  if (e) item.Text("wide face", e.WideFace());
  Put(item);
}

// Writes tab stops as kind:position pairs, so "1:1134 1:2268" is two stops of kind 1. With no stop
// in use the field reads "none", which keeps it from ending in an empty value.
void Dumper::ParaFormat(Item item, HOST_PARA_FORMAT<Bytes> f) {
  std::string tabs;
  for (unsigned k = 0; k < f.TabStopsInUse(); ++k) {
    AddWord(tabs, std::to_string(f.TabKind(k)) + ":" + std::to_string(f.TabPosition(k)));
  }
  Put(item.Hex("flags", f.Flags(), 4)
          .Num("left indent", f.LeftIndent())
          .Num("right indent", f.RightIndent())
          .Num("first-line indent", f.FirstLineIndent())
          .Num("space before", f.SpaceBefore())
          .Num("space after", f.SpaceAfter())
          .Hex("line spacing", f.LineSpacing(), 4)
          .Hex("border flags", f.BorderFlags(), 2)
          .Num("border width", f.BorderWidth())
          .Num("border spacing", f.BorderSpacing())
          .Raw("tab stops", tabs.empty() ? "none" : tabs));
}

void Dumper::ListDescriptor(Item item, HOST_LIST_DESCRIPTOR<Bytes> d) {
  Put(item.Num("kind", d.Kind())
          .Num("level", d.Level())
          .Num("suffix", d.Suffix())
          .Hex("list flags", d.ListFlags(), 2)
          .Num("number", d.Number())
          .Num("character before", d.CharBefore())
          .Num("character after", d.CharAfter())
          .Hex("bullet", d.Bullet(), 2)
          .Num("bullet height", d.BulletHeight())
          .Num("prefix string", d.PrefixString())
          .Num("suffix string", d.SuffixString()));
}

// Cells are numbered straight through the table and not anew in each row.
void Dumper::Table(const std::string& head, HOST_TABLE<Bytes> table) {
  Put(Item(head).Num("rows", table.Rows()).Num("columns", table.Columns()));
  const std::string saved = indent_;
  indent_ += "  ";
  for (std::uint32_t i = 0; i < table.CellCount(); ++i) {
    const HOST_CELL cell = table.Cell(i);
    Put(Item(Numbered("cell", i))
            .Num("text start", cell.TextStart())
            .Num("text end", cell.TextEnd())
            .Num("left edge", cell.LeftEdge())
            .Num("width", cell.Width())
            .Num("format", cell.CellFormat())
            .Hex("merge flags", cell.MergeFlags(), 1));
  }
  indent_ = saved;
}

void Dumper::CellFormat(std::size_t index, const HOST_CELL_FORMAT& f) {
  // Joins one value for each side in the order left, top, right, bottom: "0 0 0 15" is a border at
  // the bottom only.
  auto sides = [](auto value) {
    std::string out;
    for (CellSide side : {kSideLeft, kSideTop, kSideRight, kSideBottom}) AddWord(out, value(side));
    return out;
  };
  // Reused for all four colours, which works because each result is copied into a string before
  // the next one is written.
  char buffer[16];
  Put(Item(Numbered("cell format", index))
          .Raw("border widths", sides([&](CellSide s) { return std::to_string(f.BorderWidth(s)); }))
          .Raw("distances", sides([&](CellSide s) { return std::to_string(f.Distance(s)); }))
          .Hex("shading colour", f.Shading(), 8)
          .Num("vertical alignment", f.VerticalAlignment())
          .Hex("row flags", f.RowFlags(), 2)
          .Num("row height", f.RowHeight())
          .Raw("border colours", sides([&](CellSide s) {
                 std::snprintf(buffer, sizeof buffer, "0x%08X", f.BorderColour(s));
                 return std::string(buffer);
               })));
}

// The strings are collected apart from the item, so an entry whose data cannot be decoded still
// gets its line, without the data field, and the error line follows it.
void Dumper::Mark(std::size_t index, MARK_ENTRY<Bytes> mark) {
  Item item(Numbered("mark", index));
  item.Num("id", mark.Id())
      .Num("kind", mark.Kind())
      .Hex("value", mark.Value(), 8)
      .Num("data length", mark.DataLength());
  if (mark.DataLength() != 0) {
    try {
      std::string data;
      for (const std::u16string& s : ReadMarkStrings(mark)) AddWord(data, Item::Quote(s));
      item.Raw("data", data);
    } catch (const CFError& e) {
      Put(item);
      // The offset is the start of the mark's data, not the place inside it where decoding failed.
      Error(e.code, At(mark.Data()));
      return;
    }
  }
  Put(item);
}

// Lists what an object contains, according to its kind: a picture header, an OLE header or an
// embedded document. Other kinds add nothing, and neither does a picture too short for its header.
void Dumper::ObjectData(std::uint16_t kind, std::span<const std::uint8_t> data) {
  const std::string saved = indent_;
  indent_ += "  ";
  if ((kind == kObjectPicture || kind == kObjectPictureOld) && data.size() >= HOST_PICTURE_HEADER<Bytes>::kSize) {
    const HOST_PICTURE_HEADER picture(data.data());
    std::string type;
    // The type holds up to three characters and ends early at a zero byte, so it cannot be read as
    // an ordinary C string.
    for (int i = 0; i < 3 && picture.Type()[i]; ++i) type.push_back(static_cast<char>(picture.Type()[i]));
    Item item("picture");
    item.Num("data size", picture.DataSize())
        .Num("scale x", picture.ScaleX())
        .Num("file name length", picture.FileNameLength())
        .Num("gap bytes", picture.GapBytes())
        .Ansi("type", type);
    // The length is signed in the file. A negative one is taken as 0, since the cast would turn it
    // into a huge size.
    const auto name_bytes = static_cast<std::size_t>(picture.FileNameLength() > 0 ? picture.FileNameLength() : 0);
    // The name follows the header directly and is shown only when it lies wholly within the
    // object's data.
    if (name_bytes && HOST_PICTURE_HEADER<Bytes>::kSize + name_bytes <= data.size()) {
      item.Ansi(
          "file name",
          std::string_view(reinterpret_cast<const char*>(data.data()) + HOST_PICTURE_HEADER<Bytes>::kSize, name_bytes));
    }
    Put(item);
  } else if (kind == kObjectOle) {
    const std::span<const std::uint8_t> storage = OleStorageOf(data);
    // The header is read only when a storage was found; otherwise one line says that the object is
    // of another class.
    if (storage.empty()) {
      Put("OLE object: not of this filter's class");
    } else {
      const HOST_OLE_HEADER header(data.data());
      // Where the storage ends, counted from the start of the data. The pixel sizes lie 8 and 12
      // bytes beyond that and are read only if the whole tail is there.
      const std::size_t tail = HOST_OLE_HEADER<Bytes>::kSize + storage.size();
      Item item("OLE object");
      item.Num("size word", header.Size())
          .Num("object number", header.ObjectNumber())
          .Num("storage size", storage.size());
      if (tail + kOleTailSize <= data.size()) {
        item.Num("width in pixels", le::U32(data.data(), tail + 8))
            .Num("height in pixels", le::U32(data.data(), tail + 12));
      }
      Put(item);
    }
  } else if (kind == kObjectTextFrame) {
    Nested(data);
  }
  indent_ = saved;
}

// Prints the fixed fields on one line and, if the information is usable, its title, path, styles
// and strings below. A header that is not there just leaves its fields out.
void Dumper::DocInfo(const HOST_DOC_INFO_CONTENT& info) {
  Item item("document information");
  item.Num("size", info.size);
  if (const HOST_DOC_INFO h = info.header) {
    item.Num("header size", h.HeaderSize())
        .Num("page width", h.PageWidth())
        .Num("page height", h.PageHeight())
        .Num("left margin", h.LeftMargin())
        .Num("top margin", h.TopMargin())
        .Num("right margin", h.RightMargin())
        .Num("bottom margin", h.BottomMargin())
        .Hex("page background colour", h.Background(), 8)
        .Num("title bytes", h.TitleBytes())
        .Num("path bytes", h.PathBytes())
        .Num("style records", h.StyleCount())
        .Num("frame stroke weight", h.FrameStrokeWeight())
        .Num("strings", h.StringCount())
        .Num("string bytes", h.StringBytes());
  }
  // With a size of 0 there is nothing that could be used or not, so the field is left out.
  if (info.size != 0) item.Raw("used", info.usable ? "yes" : "no");
  Put(item);
  if (!info.usable) return;
  const std::string saved = indent_;
  indent_ += "  ";
  // The byte count decides here, not the text, so a title that has bytes but decodes to nothing
  // still shows as "".
  if (info.header.TitleBytes()) Put(Item("title").Text("text", info.title));
  if (info.header.PathBytes()) Put(Item("path").Text("text", info.path));
  // styles and style_names run in parallel: the same index gives a record and its name.
  for (std::size_t i = 0; i < info.styles.size(); ++i) Style(i, info.styles[i], info.style_names[i]);
  for (std::size_t i = 0; i < info.strings.size(); ++i) Put(Item(Numbered("string", i)).Text("text", info.strings[i]));
  indent_ = saved;
}

// The record is followed by its character format, paragraph format and list descriptor, printed by
// the same methods as those of a text block. The heads carry no number here, because a style has
// one of each.
void Dumper::Style(std::size_t index, HOST_STYLE_RECORD<Bytes> style, const std::u16string& name) {
  Put(Item(Numbered("style", index))
          .Num("size", style.Size())
          .Num("kind", style.Kind())
          .Num("built-in flag", style.BuiltInFlag())
          .Num("based on", style.BasedOn())
          .Num("vertical offset", style.VerticalOffset())
          .Hex("text colour", style.TextColour(), 8)
          .Hex("background colour", style.Background(), 8)
          .Num("next style", style.NextStyle())
          .Num("name bytes", style.NameBytes())
          .Hex("stated properties", style.StatedProperties(), 3)
          .Num("built-in number", style.BuiltInNumber())
          .Text("name", name));
  const std::string saved = indent_;
  indent_ += "  ";
  CharFormat(Item("character format"), style.CharFormat(), style.CharFormatExtension());
  ParaFormat(Item("paragraph format"), style.ParaFormat());
  ListDescriptor(Item("list descriptor"), style.ListDescriptor());
  indent_ = saved;
}

void Dumper::PageFormat(std::size_t index, const PAGE_FORMAT& f) {
  // The names are indexed by PageStory, as are the stories, the objects and the flag table used
  // below, so their order must follow that enumeration.
  static constexpr const char* kStories[kPageStoryCount] = {"default header", "first-page header", "default footer",
                                                            "first-page footer"};
  const PAGE_FORMAT_HEADER h = f.Header();
  // Joins the values of all the stories into one field, in the order of kStories.
  auto four = [](auto value) {
    std::string out;
    for (unsigned s = 0; s < kPageStoryCount; ++s) AddWord(out, std::to_string(value(static_cast<PageStory>(s))));
    return out;
  };
  Put(Item(Numbered("page format", index))
          .Num("size", h.Size())
          .Num("header size", h.HeaderSize())
          .Hex("content flags", h.ContentFlags(), 4)
          .Raw("distances", four([&](PageStory s) { return h.Distance(s); }))
          .Num("page width", h.PageWidth())
          .Num("page height", h.PageHeight())
          .Num("left margin", h.LeftMargin())
          .Num("top margin", h.TopMargin())
          .Num("right margin", h.RightMargin())
          .Num("bottom margin", h.BottomMargin())
          .Hex("section flags", h.SectionFlags(), 8)
          .Raw("links", four([&](PageStory s) { return h.Link(s); })));
  const std::string saved = indent_;
  indent_ += "  ";
  for (unsigned s = 0; s < kPageStoryCount; ++s) {
    // A story that is absent is an empty span and is passed over. The others are complete text
    // blocks with the story's name as head.
    if (!f.stories[s].empty()) TextBlock(std::string(kStories[s]) + AtText(f.stories[s].data()), f.stories[s]);
  }
  for (unsigned s = 0; s < kPageStoryCount; ++s) {
    // Objects of a story are announced by a bit in the content flags. Only their number and total
    // size are listed, not the records themselves.
    if (!(h.ContentFlags() & kPageObjectsPresent[s])) continue;
    Put(Item(std::string(kStories[s]) + " objects")
            .Num("count", f.objects[s].count)
            .Num("bytes", f.objects[s].records.size()));
  }
  const PAGE_COLUMN_BLOCK columns = f.Columns();
  Put(Item("column block")
          .Num("count", columns.Count())
          .Num("separator", columns.Separator())
          .Num("spacing", columns.Spacing()));
  // The column block line is always printed, while the lists of widths and spacings appear only if
  // the format has them.
  if (!f.column_widths.empty()) Put(Item("column widths").Raw("widths", ListOf(f.column_widths)));
  if (!f.column_spacings.empty()) Put(Item("column spacings").Raw("spacings", ListOf(f.column_spacings)));
  if (const PAGE_BORDER_BLOCK b = f.Borders()) {
    // One pass over the four sides fills all three lists, so the values at the same place in each
    // belong to the same side.
    std::string widths, spacings, colours;
    char buffer[16];
    for (unsigned side = 0; side < 4; ++side) {
      AddWord(widths, std::to_string(b.Width(side)));
      AddWord(spacings, std::to_string(b.Spacing(side)));
      std::snprintf(buffer, sizeof buffer, "0x%08X", b.Colour(side));
      AddWord(colours, buffer);
    }
    Put(Item("page borders")
            .Num("block size", b.BlockSize())
            .Raw("widths", widths)
            .Raw("spacings", spacings)
            .Raw("colours", colours)
            .Hex("flags", b.Flags(), 2));
  }
  indent_ = saved;
}

}  // namespace

// The block serves both as the document to list and as the base for offsets. The result is 0 or
// the first error code met at any depth; the caller keeps ownership of `out`, which is not closed
// here.
int DumpHostBlock(std::span<const std::uint8_t> block, std::FILE* out) {
  Dumper dumper(block, out);
  return dumper.Document(block);
}
