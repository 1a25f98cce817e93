/*
 * Builds a Word .docx package in memory from a seed and a set of options. DocumentBuilder writes
 * the main document markup block by block until a target size is reached, steered by one random
 * sequence, so the order of the draws decides the content. It hands back the markup and the
 * external link targets, whose order fixes the relationship ids. GenerateDocx turns the targets
 * into relationships, adds the numbering part if lists are on, and AssembleDocx joins everything
 * with mostly constant parts and saves the zip. The seed has to be the same in both halves,
 * because the settings part works out again the revision ids that the markup carries.
 */
#include "tests/support/docx_generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "foundation/package/zip_package.h"
#include "platform/global_memory.h"
#include "tests/support/docx_text.h"

namespace testsupport {
namespace {

// These tables are indexed by random draws bounded by their own std::size, so entries can be added
// without touching the code that picks. Any change to a table's length or order gives different
// documents for the same seed. The entries go into attributes unescaped. A font added here needs
// an entry in kFontTable as well, where each of these five now has one.
constexpr std::string_view kFonts[] = {"Calibri", "Calibri Light", "Times New Roman", "Arial", "Cambria"};
constexpr std::string_view kLanguages[] = {"en-GB", "en-US", "de-DE", "fr-FR"};
constexpr std::string_view kColors[] = {"1F3864", "2F5496", "C00000", "385623", "7030A0", "808080"};
constexpr std::string_view kHighlights[] = {"yellow", "green", "cyan", "lightGray"};
constexpr std::string_view kAlignments[] = {"both", "center", "right", "left"};
// Half-points, as w:sz counts them: 18 is 9 pt and 32 is 16 pt.
constexpr int kSizes[] = {18, 20, 22, 24, 28, 32};

// Rsid() draws its index below this count, and the array type has the same length, so the index
// stays inside the array.
constexpr std::size_t kRsidCount = 48;
using RevisionIds = std::array<std::uint32_t, kRsidCount>;

// The editing sessions of a document, as the revision ids that its elements
// carry; the settings list them all.
RevisionIds MakeRevisionIds(std::uint64_t seed) {
  // The xor starts this sequence apart from the builder's own, which is seeded with the plain
  // seed. Because the result depends on the seed alone, the builder and RsidList() can each call
  // this and get the same ids.
  Random random(seed ^ 0x5EED5EED5EED5EEDull);
  RevisionIds ids{};
  // The mask keeps 24 bits, so an id printed with eight digits begins with 00, for example
  // 00A1B2C3. Two ids may come out equal; RsidList() drops such repeats.
  for (std::uint32_t& id : ids) id = static_cast<std::uint32_t>(random.Next() & 0x00FFFFFF);
  return ids;
}

// Writes the body of one document from front to back into a single string; nothing already written
// is changed later. The helpers append at the end, so the order of calls is the order of the
// markup, and a helper that opens an element relies on its caller to close it. One object serves
// for one Build(), which moves the results out.
class DocumentBuilder {
 public:
  // The options are kept by reference and must outlive the builder.
  explicit DocumentBuilder(const DocxOptions& options)
      : options_(options), random_(options.seed), rsids_(MakeRevisionIds(options.seed)) {
    // The body loop stops after the block that crosses the target, so the text can run past
    // document_bytes; the extra 64 KiB leaves room for that last block and the closing tags
    // without growing the string again.
    out_.reserve(options.document_bytes + (64 << 10));
  }

  // The counter `paragraphs` counts blocks, so a heading or a whole table adds one just as a plain
  // paragraph does. It starts equal to next_heading, which makes the first block a heading. With
  // bookmarks on, there is therefore a bookmark to refer to before the first plain paragraph is
  // written.
  GeneratedDocument Build() {
    Open();
    int paragraphs = 0;
    int next_heading = 0;
    // Drawn even when tables are off, so that with the same seed and otherwise equal options the
    // content is the same up to the place of the first table.
    int next_table = random_.Between(40, 120);
    // The closing section properties and end tags take about 600 bytes.
    const std::size_t body_bytes = options_.document_bytes > 1024 ? options_.document_bytes - 600 : 0;
    // The body runs at least once, so even a target of 0 gives a document with one heading. The
    // size tested includes the root element from Open(). A target of 100000 gives a limit of
    // 99400: the first block to reach it is the last, and Close() follows.
    do {
      if (paragraphs == next_heading) {
        Heading();
        next_heading += random_.Between(15, 40);
      } else if (options_.tables && paragraphs == next_table) {
        Table();
        next_table += random_.Between(80, 200);
      } else {
        Paragraph();
      }
      ++paragraphs;
    } while (out_.size() < body_bytes);
    Close();
    // Moving leaves the builder without its text and links. The order of links_ must be kept by
    // the receiver, since the ids in the markup follow from it.
    return GeneratedDocument{std::move(out_), std::move(links_)};
  }

 private:
  // Appends the text as it stands. Nothing is escaped, so what is passed must already be valid at
  // that place in the XML.
  void Put(std::string_view s) { out_.append(s); }
  // The longest value, the lowest 64-bit integer, takes 20 characters with its sign, so 24 bytes
  // hold it with the terminator.
  void PutInt(long long v) {
    char buffer[24];
    const int n = std::snprintf(buffer, sizeof buffer, "%lld", v);
    out_.append(buffer, static_cast<std::size_t>(n));
  }
  // A 32-bit value padded to eight hex digits is exactly eight characters long, which is why the
  // append can use a fixed length.
  void PutHex8(std::uint32_t v) {
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "%08X", v);
    out_.append(buffer, 8);
  }
  // ` name="rsid"` with a revision id from the document's sessions.
  void Rsid(std::string_view name) {
    Put(" ");
    Put(name);
    Put("=\"");
    // Each call takes one draw. Adding or removing an Rsid() call therefore shifts everything
    // generated after it.
    PutHex8(rsids_[random_.Below(kRsidCount)]);
    Put("\"");
  }
  // Writes an empty element of the w namespace with a single w:val attribute; `element` is the
  // name without its prefix.
  void Val(std::string_view element, std::string_view value) {
    Put("<w:");
    Put(element);
    Put(" w:val=\"");
    Put(value);
    Put("\"/>");
  }
  void ValInt(std::string_view element, long long value) {
    Put("<w:");
    Put(element);
    Put(" w:val=\"");
    PutInt(value);
    Put("\"/>");
  }

  // The root from kDocumentRoot has to declare the prefixes w, w14 and r, since the elements
  // written later use them without declaring them. Nothing is drawn here.
  void Open() {
    Put(kDeclaration);
    Put(kDocumentRoot);
    Put("<w:body>");
  }

  // Ends the section, the body and the document. Lengths are in twentieths of a point: an A4 page
  // of 11906 less two margins of 1440 leaves a text width of 9026, the figure that Table() shares
  // out among its columns. Change the page or the margins and that figure has to follow.
  void Close() {
    Put("<w:sectPr");
    Rsid("w:rsidR");
    Rsid("w:rsidSect");
    Put("><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\""
        " w:footer=\"708\" w:gutter=\"0\"/><w:cols w:space=\"708\"/><w:docGrid w:linePitch=\"360\"/>"
        "</w:sectPr></w:body></w:document>");
  }

  // Leaves w:p open; the caller writes the properties first, then the runs, and closes it.
  void OpenParagraph() {
    Put("<w:p");
    Rsid("w:rsidR");
    Rsid("w:rsidRDefault");
    Rsid("w:rsidP");
    Put(" w14:paraId=\"");
    // The top bit is cleared because the w14 paragraph and text ids must be below 0x80000000.
    PutHex8(static_cast<std::uint32_t>(random_.Next() & 0x7FFFFFFF));
    Put("\" w14:textId=\"");
    PutHex8(static_cast<std::uint32_t>(random_.Next() & 0x7FFFFFFF));
    Put("\">");
  }

  // Puts single blanks between the words but none at either end; Run() adds the trailing one where
  // another run follows. A count of 0 writes nothing.
  void Words(int count) {
    for (int i = 0; i < count; ++i) {
      if (i) Put(" ");
      Put(kWords[random_.Below(kWordCount)]);
    }
  }

  // Decides on every property before writing, so that a run with none gets no empty w:rPr. The
  // elements are written in the order that the WordprocessingML schema sets: fonts, bold, italic,
  // colour, size, highlight, underline, language. A new property has to go into its schema place
  // and into the test for an early return.
  void RunProperties(bool heading) {
    std::string_view font;
    if (random_.Percent(20)) font = kFonts[random_.Below(std::size(kFonts))];
    // A heading skips this draw altogether, as && stops at the first false operand, and its look
    // is left to its paragraph style.
    const bool bold = !heading && random_.Percent(12);
    const bool italic = random_.Percent(8);
    const bool underline = random_.Percent(4);
    const bool color = random_.Percent(10);
    const bool size = random_.Percent(20);
    const bool highlight = random_.Percent(3);
    const bool language = random_.Percent(35);
    if (font.empty() && !bold && !italic && !underline && !color && !size && !highlight && !language) return;
    Put("<w:rPr>");
    if (!font.empty()) {
      Put("<w:rFonts w:ascii=\"");
      Put(font);
      Put("\" w:hAnsi=\"");
      Put(font);
      Put("\" w:cs=\"Times New Roman\"/>");
    }
    if (bold) Put("<w:b/><w:bCs/>");
    if (italic) Put("<w:i/><w:iCs/>");
    if (color) Val("color", kColors[random_.Below(std::size(kColors))]);
    if (size) {
      // One draw serves both elements, so that text in complex scripts has the same size as the
      // rest.
      const int half_points = kSizes[random_.Below(std::size(kSizes))];
      ValInt("sz", half_points);
      ValInt("szCs", half_points);
    }
    if (highlight) Val("highlight", kHighlights[random_.Below(std::size(kHighlights))]);
    if (underline) Val("u", "single");
    if (language) Val("lang", kLanguages[random_.Below(std::size(kLanguages))]);
    Put("</w:rPr>");
  }

  // A text run; `last` runs end without the trailing blank.
  void Run(bool heading, bool last) {
    // Decided once before the run, so that the start mark and the end mark come as a pair around
    // it.
    const bool spelling = random_.Percent(4);
    if (spelling) Put("<w:proofErr w:type=\"spellStart\"/>");
    Put("<w:r");
    Rsid("w:rsidRPr");
    Put(">");
    // Has to come before any content, since w:rPr must be the first child of w:r.
    RunProperties(heading);
    if (random_.Percent(2)) Put("<w:lastRenderedPageBreak/>");
    if (random_.Percent(3)) Put("<w:tab/>");
    // A run that is not the last ends in a blank. Without xml:space="preserve" a reader may strip
    // that blank, and the last word would join up with the first word of the next run.
    const bool preserve = !last;
    Put(preserve ? "<w:t xml:space=\"preserve\">" : "<w:t>");
    Words(random_.Between(2, 14));
    if (!last) Put(" ");
    Put("</w:t></w:r>");
    if (spelling) Put("<w:proofErr w:type=\"spellEnd\"/>");
  }

  // Writes a link to an outside target and records the target. The id is 100 plus the target's
  // index, so the third link (index 2) gets rId102. GenerateDocx() numbers the relationships from
  // the same 100 in the same order; both places must change together. Starting at 100 keeps clear
  // of rId1 to rId6, which the fixed parts use.
  void ExternalLink() {
    const std::size_t index = links_.size();
    // The fixed text is 43 characters, the index at most 20 digits and the second number at most
    // 10, so 96 bytes are enough. The index makes the targets differ even when the random number
    // repeats.
    char target[96];
    std::snprintf(target, sizeof target, "https://www.example.org/library/%zu/item-%u.html", index,
                  random_.Below(100000));
    links_.emplace_back(target);
    Put("<w:hyperlink r:id=\"rId");
    PutInt(static_cast<long long>(100 + index));
    Put("\" w:history=\"1\"><w:r");
    Rsid("w:rsidRPr");
    Put("><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t>");
    Put(target);
    Put("</w:t></w:r></w:hyperlink>");
  }

  // Links to a heading already written, so such links point backwards. With bookmarks off the list
  // is empty: the anchor becomes _Toc0 and no draw is made for it.
  void InternalLink() {
    Put("<w:hyperlink w:anchor=\"_Toc");
    PutInt(bookmarks_.empty() ? 0 : bookmarks_[random_.Below(static_cast<std::uint32_t>(bookmarks_.size()))]);
    Put("\" w:history=\"1\"><w:r");
    Rsid("w:rsidRPr");
    Put("><w:rPr><w:rStyle w:val=\"Hyperlink\"/></w:rPr><w:t xml:space=\"preserve\">");
    Words(random_.Between(2, 5));
    Put("</w:t></w:r></w:hyperlink>");
  }

  void Paragraph() {
    OpenParagraph();
    // A word processor's lists: a list paragraph style and the numbering.
    int list_level = -1;
    // in_list_ still tells about the previous plain paragraph here. After a list item the chance
    // of another is 75 in 100, otherwise 6, which groups the items into lists. Headings and tables
    // leave the flag alone, so a list can go on after them. With lists off nothing is drawn and
    // the flag stays false.
    if (options_.lists && random_.Percent(in_list_ ? 75 : 6)) list_level = random_.Between(0, 2);
    in_list_ = list_level >= 0;
    const bool spacing = random_.Percent(40);
    // List items get no indent of their own, because each level in kNumbering brings one, and a
    // direct indent would override it.
    const bool indent = !in_list_ && random_.Percent(15);
    const bool align = random_.Percent(30);
    const bool mark = random_.Percent(25);
    // The properties are opened only if something goes into them. Their order is again the
    // schema's: style, numbering, spacing, indent, alignment and, last, the properties of the
    // paragraph mark.
    if (in_list_ || spacing || indent || align || mark) {
      Put("<w:pPr>");
      if (in_list_) {
        // An item at level 0 chooses between the bulleted list (1) and the numbered one (2);
        // deeper items stay in the list chosen before. Levels 0, 1, 2 thus give one draw and two
        // items that keep its result. The test for 0 covers a first item that starts at a deeper
        // level. The two numbers must exist as w:num in kNumbering.
        if (list_level == 0 || list_number_ == 0) list_number_ = random_.Percent(50) ? 1 : 2;
        Put("<w:pStyle w:val=\"ListParagraph\"/><w:numPr>");
        ValInt("ilvl", list_level);
        ValInt("numId", list_number_);
        Put("</w:numPr>");
      }
      if (spacing) Put("<w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/>");
      if (indent) {
        Put("<w:ind w:firstLine=\"");
        // In twentieths of a point: a draw of 3 gives 540, which is 27 pt.
        PutInt(random_.Between(1, 4) * 180);
        Put("\"/>");
      }
      if (align) Val("jc", kAlignments[random_.Below(std::size(kAlignments))]);
      if (mark) {
        Put("<w:rPr>");
        Val("lang", kLanguages[random_.Below(std::size(kLanguages))]);
        Put("</w:rPr>");
      }
      Put("</w:pPr>");
    }
    const int runs = random_.Between(1, 8);
    for (int i = 0; i < runs; ++i) {
      Run(false, i + 1 == runs);
      // A paragraph gets at most one link and one field, both after its first run. An option that
      // is off makes no draw, so turning it on changes all the content that follows for the same
      // seed.
      if (options_.hyperlinks && i == 0 && random_.Percent(4)) {
        random_.Percent(50) ? ExternalLink() : InternalLink();
      }
      if (options_.fields && i == 0 && random_.Percent(5)) Field();
    }
    Put("</w:p>");
  }

  // A page reference to a heading, as a complex field with its last result.
  void Field() {
    // The field is spread over five runs that must keep this order: begin, instruction, separator,
    // stored result, end. The instruction names a bookmark written earlier, or _Toc0 if there are
    // none. The page number shown is a random one, not one worked out from a layout.
    Put("<w:r");
    Rsid("w:rsidR");
    Put("><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r");
    Rsid("w:rsidR");
    Put("><w:instrText xml:space=\"preserve\"> PAGEREF _Toc");
    PutInt(bookmarks_.empty() ? 0 : bookmarks_[random_.Below(static_cast<std::uint32_t>(bookmarks_.size()))]);
    Put(" \\h </w:instrText></w:r><w:r");
    Rsid("w:rsidR");
    Put("><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r");
    Rsid("w:rsidR");
    Put("><w:t>");
    PutInt(random_.Between(1, 400));
    Put("</w:t></w:r><w:r");
    Rsid("w:rsidR");
    Put("><w:fldChar w:fldCharType=\"end\"/></w:r>");
  }

  // Picks one of the styles Heading1 to Heading3 that Styles() defines, then wraps the runs in a
  // bookmark if bookmarks are on.
  void Heading() {
    OpenParagraph();
    Put("<w:pPr><w:pStyle w:val=\"Heading");
    PutInt(random_.Between(1, 3));
    Put("\"/></w:pPr>");
    // The id and the name are taken whether or not bookmarks are on, so the option does not shift
    // the random sequence at this point. The name's number lies from 480000000 up to below
    // 500000000, which fits an int.
    const int id = next_bookmark_++;
    const int name = 480000000 + static_cast<int>(random_.Below(20000000));
    if (options_.bookmarks) {
      Put("<w:bookmarkStart w:id=\"");
      PutInt(id);
      Put("\" w:name=\"_Toc");
      PutInt(name);
      Put("\"/>");
      // Only names that are in the markup get into the list, so links and fields that draw from it
      // find their target.
      bookmarks_.push_back(name);
    }
    const int runs = random_.Between(1, 2);
    for (int i = 0; i < runs; ++i) Run(true, i + 1 == runs);
    // Same test as for the start, and the same id, since w:bookmarkEnd is matched to its start by
    // w:id.
    if (options_.bookmarks) {
      Put("<w:bookmarkEnd w:id=\"");
      PutInt(id);
      Put("\"/>");
    }
    Put("</w:p>");
  }

  // The bold in the paragraph properties applies to the paragraph mark alone; the run needs its
  // own w:rPr for the words to be bold.
  void CellParagraph(bool header) {
    OpenParagraph();
    if (header) Put("<w:pPr><w:jc w:val=\"center\"/><w:rPr><w:b/><w:bCs/></w:rPr></w:pPr>");
    Put("<w:r");
    Rsid("w:rsidRPr");
    Put(">");
    if (header) Put("<w:rPr><w:b/><w:bCs/></w:rPr>");
    Put("<w:t>");
    Words(random_.Between(1, 4));
    Put("</w:t></w:r></w:p>");
  }

  // `width` is that of one grid column, so a joined cell states the sum of the columns it covers.
  // w:gridSpan is left out for 1, which is its default.
  void Cell(int width, int span, bool header) {
    Put("<w:tc><w:tcPr><w:tcW w:w=\"");
    PutInt(width * span);
    Put("\" w:type=\"dxa\"/>");
    if (span > 1) ValInt("gridSpan", span);
    if (header) Put("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9E2F3\"/>");
    Put("</w:tcPr>");
    // A table cell must contain at least one paragraph, so this cannot be left out even for a
    // blank cell.
    CellParagraph(header);
    Put("</w:tc>");
  }

  // Writes a whole table as one block: the properties, the grid, then the rows. The spans of the
  // cells in a row add up to the number of grid columns.
  void Table() {
    const int columns = random_.Between(3, 6);
    const int rows = random_.Between(4, 12);
    // The text width of the page shared out in whole units; the remainder is dropped. Four columns
    // get 2256 each, 9024 in all.
    const int width = 9026 / columns;
    Put("<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
        "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"1\" w:lastColumn=\"0\""
        " w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>");
    for (int c = 0; c < columns; ++c) {
      Put("<w:gridCol w:w=\"");
      PutInt(width);
      Put("\"/>");
    }
    Put("</w:tblGrid>");
    for (int r = 0; r < rows; ++r) {
      // The first row is the header: it is shaded, centred and bold, and w:tblHeader has it
      // repeated where the table runs on to a new page.
      const bool header = r == 0;
      Put("<w:tr");
      Rsid("w:rsidR");
      Rsid("w:rsidTr");
      Put(" w14:paraId=\"");
      PutHex8(static_cast<std::uint32_t>(random_.Next() & 0x7FFFFFFF));
      Put("\" w14:textId=\"77777777\">");
      if (header) Put("<w:trPr><w:tblHeader/></w:trPr>");
      // The last row of some tables joins its first two cells.
      const bool joined = r + 1 == rows && random_.Percent(40);
      for (int c = 0; c < columns; ++c) {
        if (joined && c == 0) {
          Cell(width, 2, false);
          // Together with the loop's own step this passes over column 1, which the joined cell
          // already covers. With four columns the row has cells of span 2, 1 and 1 and widths
          // 4512, 2256 and 2256.
          ++c;
        } else {
          Cell(width, 1, header);
        }
      }
      Put("</w:tr>");
    }
    Put("</w:tbl>");
  }

  // A reference, not a copy; see the constructor.
  const DocxOptions& options_;
  Random random_;
  RevisionIds rsids_;
  std::string out_;
  // Targets of the external links in document order; the position decides the relationship id.
  std::vector<std::string> links_;
  // Numbers of the _Toc bookmarks written so far, used by links and page references.
  std::vector<int> bookmarks_;
  int next_bookmark_ = 0;
  // Whether the last plain paragraph was a list item.
  bool in_list_ = false;
  // The list that deeper items continue; 0 until the first list item has chosen one.
  int list_number_ = 0;
};

// Left without its end tag: AssembleDocx() appends the entries of the extra parts and then closes
// the element. The defaults cover .rels files and plain XML; a part with a more specific type
// needs an Override, whose part name starts with a slash.
constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/settings.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/word/webSettings.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml\"/>"
    "<Override PartName=\"/word/fontTable.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml\"/>"
    "<Override PartName=\"/word/theme/theme1.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\""
    " ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";

// The relationships of the package itself, complete with the end tag. A reader finds the main
// document through the officeDocument entry, so its target must match the name under which the
// part is stored.
constexpr std::string_view kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId3\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\""
    " Target=\"docProps/app.xml\"/>"
    "<Relationship Id=\"rId2\""
    " Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\""
    " Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId1\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\""
    " Target=\"word/document.xml\"/>"
    "</Relationships>";

// Also left open, so that relationships for links and numbering can be appended. rId1 to rId5 are
// taken here, and ids must be unique within the part.
constexpr std::string_view kDocumentRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId3\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings\""
    " Target=\"webSettings.xml\"/>"
    "<Relationship Id=\"rId2\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\""
    " Target=\"settings.xml\"/>"
    "<Relationship Id=\"rId1\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\""
    " Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId5\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\""
    " Target=\"theme/theme1.xml\"/>"
    "<Relationship Id=\"rId4\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable\""
    " Target=\"fontTable.xml\"/>";

// Added only when lists are on, together with the override below and the part itself. rId6 is the
// next id after the five fixed ones.
constexpr std::string_view kNumberingRelationship =
    "<Relationship Id=\"rId6\""
    " Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\""
    " Target=\"numbering.xml\"/>";
constexpr std::string_view kNumberingOverride =
    "<Override PartName=\"/word/numbering.xml\""
    " ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>";

// A bulleted list (numId 1) and a numbered one (numId 2) of three levels.
constexpr std::string_view kNumbering =
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"hybridMultilevel\"/>"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"
    "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"o\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr>"
    "<w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:hint=\"default\"/></w:rPr></w:lvl>"
    "<w:lvl w:ilvl=\"2\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xA7\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"2160\" w:hanging=\"360\"/></w:pPr>"
    "<w:rPr><w:rFonts w:ascii=\"Wingdings\" w:hAnsi=\"Wingdings\" w:hint=\"default\"/></w:rPr></w:lvl>"
    "</w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"hybridMultilevel\"/>"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2.\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr></w:lvl>"
    "<w:lvl w:ilvl=\"2\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"%3.\"/>"
    "<w:lvlJc w:val=\"right\"/><w:pPr><w:ind w:left=\"2160\" w:hanging=\"180\"/></w:pPr></w:lvl>"
    "</w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "</w:numbering>";

// What text looks like when nothing else is said: the minor theme font at 11 pt, 8 pt after a
// paragraph and a line height of 259/240, about 1.08. The spacing that Paragraph() sometimes
// writes has the same values, so it adds markup without changing the look.
constexpr std::string_view kStyleRunDefaults =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\" w:eastAsiaTheme=\"minorHAnsi\""
    " w:hAnsiTheme=\"minorHAnsi\" w:cstheme=\"minorBidi\"/><w:kern w:val=\"2\"/><w:sz w:val=\"22\"/>"
    "<w:szCs w:val=\"22\"/><w:lang w:val=\"en-GB\" w:eastAsia=\"en-US\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
    "</w:docDefaults>";

// The position in this list becomes the UI priority in Styles(): "Normal" gets 0, "heading 1" gets
// 1, and so on. Reordering the names changes the priorities.
constexpr std::string_view kLatentStyleNames[] = {
    "Normal", "heading 1", "heading 2", "heading 3", "heading 4", "heading 5", "heading 6", "heading 7",
    "heading 8", "heading 9", "index 1", "index 2", "toc 1", "toc 2", "toc 3", "Normal Indent", "footnote text",
    "annotation text", "header", "footer", "caption", "table of figures", "Title", "Subtitle", "Hyperlink",
    "Strong", "Emphasis", "Table Grid", "List Paragraph", "Quote", "Intense Quote", "Book Title",
};

// Puts together the default styles part; AssembleDocx() uses it when the extras bring no styles.
// The style ids are what the builder's markup refers to, such as Heading1, TableGrid and
// Hyperlink, so renaming one means changing both sides.
std::string Styles() {
  std::string s(kDeclaration);
  s += "<w:styles xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
       " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
       " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
       " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
       " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" mc:Ignorable=\"w14 w15\">";
  s += kStyleRunDefaults;
  s += "<w:latentStyles w:defLockedState=\"0\" w:defUIPriority=\"99\" w:defSemiHidden=\"0\""
       " w:defUnhideWhenUsed=\"0\" w:defQFormat=\"0\" w:count=\"376\">";
  int priority = 0;
  for (std::string_view name : kLatentStyleNames) {
    s += "<w:lsdException w:name=\"";
    s += name;
    s += "\" w:uiPriority=\"";
    s += std::to_string(priority++);
    s += "\" w:qFormat=\"1\"/>";
  }
  s += "</w:latentStyles>";
  s += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
       "<w:qFormat/></w:style>";
  // Space before is in twentieths of a point and the size in half-points: level 1 has 12 pt before
  // it and 16 pt type.
  static constexpr struct {
    int level;
    int before;
    int size;
    std::string_view color;
  } kHeadings[] = {{1, 240, 32, "2F5496"}, {2, 40, 26, "2F5496"}, {3, 40, 24, "1F3763"}};
  for (const auto& h : kHeadings) {
    const std::string level = std::to_string(h.level);
    // The paragraph style and the character style made further down name each other in w:link,
    // Heading1 with Heading1Char. The outline level counts from 0, hence level - 1.
    s += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + level + "\"><w:name w:val=\"heading " + level +
         "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:link w:val=\"Heading" + level +
         "Char\"/><w:uiPriority w:val=\"9\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/>"
         "<w:spacing w:before=\"" +
         std::to_string(h.before) + "\" w:after=\"0\"/><w:outlineLvl w:val=\"" + std::to_string(h.level - 1) +
         "\"/></w:pPr><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:eastAsiaTheme=\"majorEastAsia\""
         " w:hAnsiTheme=\"majorHAnsi\" w:cstheme=\"majorBidi\"/><w:color w:val=\"" +
         std::string(h.color) + "\"/><w:sz w:val=\"" + std::to_string(h.size) + "\"/><w:szCs w:val=\"" +
         std::to_string(h.size) + "\"/></w:rPr></w:style>";
  }
  // One default style for each of the remaining types: character, table and numbering. The heading
  // character styles and the table grid below are based on them, so these ids must stay.
  s += "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
       "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/>"
       "</w:style>"
       "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
       "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\""
       " w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
       "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
       "</w:style>"
       "<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/>"
       "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>";
  // Covers the same three levels as kHeadings; a fourth level there would need this bound raised,
  // or its link would name a style that does not exist.
  for (int level = 1; level <= 3; ++level) {
    const std::string l = std::to_string(level);
    s += "<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading" + l + "Char\"><w:name w:val=\"" +
         "Heading " + l + " Char\"/><w:basedOn w:val=\"DefaultParagraphFont\"/><w:link w:val=\"Heading" + l +
         "\"/><w:uiPriority w:val=\"9\"/><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\" w:hAnsiTheme=\"majorHAnsi\"/>"
         "<w:color w:val=\"2F5496\"/></w:rPr></w:style>";
  }
  s += "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
       "<w:basedOn w:val=\"TableNormal\"/><w:uiPriority w:val=\"39\"/><w:pPr><w:spacing w:after=\"0\""
       " w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:tblPr><w:tblBorders>"
       "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
       "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
       "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
       "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
       "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
       "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
       "</w:tblBorders></w:tblPr></w:style>"
       "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/>"
       "<w:basedOn w:val=\"DefaultParagraphFont\"/><w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/>"
       "<w:rPr><w:color w:val=\"0563C1\" w:themeColor=\"hyperlink\"/><w:u w:val=\"single\"/></w:rPr></w:style>"
       "</w:styles>";
  return s;
}

// `rsid_list` is finished markup from RsidList() and goes unescaped into w:rsids. The prefixes
// named in mc:Ignorable must be declared on this root, so w14 and w15 have to stay among the
// declarations.
std::string Settings(const std::string& rsid_list) {
  std::string s(kDeclaration);
  s += "<w:settings xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
       " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
       " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
       " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
       " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
       " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
       " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
       " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\""
       " xmlns:sl=\"http://schemas.openxmlformats.org/schemaLibrary/2006/main\" mc:Ignorable=\"w14 w15\">"
       "<w:zoom w:percent=\"100\"/><w:proofState w:spelling=\"clean\" w:grammar=\"clean\"/>"
       "<w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl w:val=\"doNotCompress\"/>"
       "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\""
       " w:val=\"15\"/><w:compatSetting w:name=\"overrideTableStyleFontSizeAndJustification\""
       " w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"1\"/></w:compat><w:rsids>";
  s += rsid_list;
  s += "</w:rsids><m:mathPr><m:mathFont m:val=\"Cambria Math\"/><m:brkBin m:val=\"before\"/>"
       "<m:brkBinSub m:val=\"--\"/><m:smallFrac m:val=\"0\"/><m:dispDef/><m:lMargin m:val=\"0\"/>"
       "<m:rMargin m:val=\"0\"/><m:defJc m:val=\"centerGroup\"/><m:wrapIndent m:val=\"1440\"/>"
       "<m:intLim m:val=\"subSup\"/><m:naryLim m:val=\"undOvr\"/></m:mathPr>"
       "<w:themeFontLang w:val=\"en-GB\"/><w:clrSchemeMapping w:bg1=\"light1\" w:t1=\"dark1\" w:bg2=\"light2\""
       " w:t2=\"dark2\" w:accent1=\"accent1\" w:accent2=\"accent2\" w:accent3=\"accent3\" w:accent4=\"accent4\""
       " w:accent5=\"accent5\" w:accent6=\"accent6\" w:hyperlink=\"hyperlink\""
       " w:followedHyperlink=\"followedHyperlink\"/><w:shapeDefaults><o:shapedefaults v:ext=\"edit\""
       " spidmax=\"1026\"/><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>"
       "</w:shapeDefaults><w:decimalSymbol w:val=\".\"/><w:listSeparator w:val=\",\"/>"
       "<w14:docId w14:val=\"3A5C1B27\"/><w15:docId w15:val=\"{6E1B5C2A-8D3F-4B1E-9C7A-2F4D6B8E0A13}\"/>"
       "</w:settings>";
  return s;
}

// Like the font table and the theme, this has no XML declaration of its own; WithDeclaration()
// puts it in front when the part is stored.
constexpr std::string_view kWebSettings =
    "<w:webSettings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:optimizeForBrowser/><w:allowPNG/></w:webSettings>";

// Describes each font that kFonts can put into a run, so that a reader without the font has the
// family, pitch and character sets to choose a substitute by.
constexpr std::string_view kFontTable =
    "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<w:font w:name=\"Calibri\"><w:panose1 w:val=\"020F0502020204030204\"/><w:charset w:val=\"00\"/>"
    "<w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/><w:sig w:usb0=\"E4002EFF\" w:usb1=\"C000247B\""
    " w:usb2=\"00000009\" w:usb3=\"00000000\" w:csb0=\"000001FF\" w:csb1=\"00000000\"/></w:font>"
    "<w:font w:name=\"Times New Roman\"><w:panose1 w:val=\"02020603050405020304\"/><w:charset w:val=\"00\"/>"
    "<w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/><w:sig w:usb0=\"E0002EFF\" w:usb1=\"C000785B\""
    " w:usb2=\"00000009\" w:usb3=\"00000000\" w:csb0=\"000001FF\" w:csb1=\"00000000\"/></w:font>"
    "<w:font w:name=\"Arial\"><w:panose1 w:val=\"020B0604020202020204\"/><w:charset w:val=\"00\"/>"
    "<w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/><w:sig w:usb0=\"E0002EFF\" w:usb1=\"C000785B\""
    " w:usb2=\"00000009\" w:usb3=\"00000000\" w:csb0=\"000001FF\" w:csb1=\"00000000\"/></w:font>"
    "<w:font w:name=\"Cambria\"><w:panose1 w:val=\"02040503050406030204\"/><w:charset w:val=\"00\"/>"
    "<w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/><w:sig w:usb0=\"E00006FF\" w:usb1=\"420024FF\""
    " w:usb2=\"02000000\" w:usb3=\"00000000\" w:csb0=\"0000019F\" w:csb1=\"00000000\"/></w:font>"
    "<w:font w:name=\"Calibri Light\"><w:panose1 w:val=\"020F0302020204030204\"/><w:charset w:val=\"00\"/>"
    "<w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/><w:sig w:usb0=\"E4002EFF\" w:usb1=\"C000247B\""
    " w:usb2=\"00000009\" w:usb3=\"00000000\" w:csb0=\"000001FF\" w:csb1=\"00000000\"/></w:font>"
    "</w:fonts>";

// Supplies the theme fonts that the styles name: minorHAnsi leads to Calibri for body text and
// majorHAnsi to Calibri Light for headings. The schema asks for at least three entries in each of
// the fill, line, effect and background lists, so none of the near-identical entries can be
// dropped.
constexpr std::string_view kTheme =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\">"
    "<a:themeElements><a:clrScheme name=\"Office\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
    "<a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3><a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4>"
    "<a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5><a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6>"
    "<a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink>"
    "</a:clrScheme><a:fontScheme name=\"Office\">"
    "<a:majorFont><a:latin typeface=\"Calibri Light\" panose=\"020F0302020204030204\"/><a:ea typeface=\"\"/>"
    "<a:cs typeface=\"\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\" panose=\"020F0502020204030204\"/><a:ea typeface=\"\"/>"
    "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme name=\"Office\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"><a:tint val=\"67000\"/></a:schemeClr></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"94000\"/></a:schemeClr></a:solidFill>"
    "</a:fillStyleLst><a:lnStyleLst>"
    "<a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "<a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "<a:ln w=\"19050\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "</a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle>"
    "<a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>"
    "</a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"><a:tint val=\"95000\"/></a:schemeClr></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"93000\"/></a:schemeClr></a:solidFill>"
    "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";

// The seed in the title is the one thing that varies. The times are constants and not taken from
// the clock, so the part is the same on every run with the same seed.
std::string CoreProperties(std::uint64_t seed) {
  std::string s(kDeclaration);
  s += "<cp:coreProperties"
       " xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
       " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
       " xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
       "<dc:title>Quarterly report ";
  s += std::to_string(seed);
  s += "</dc:title><dc:subject>Planning</dc:subject><dc:creator>Report Author</dc:creator>"
       "<cp:keywords>budget; review</cp:keywords><cp:lastModifiedBy>Second Editor</cp:lastModifiedBy>"
       "<cp:revision>7</cp:revision><dcterms:created xsi:type=\"dcterms:W3CDTF\">2023-03-14T09:12:00Z"
       "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">2023-04-02T16:40:00Z</dcterms:modified>"
       "</cp:coreProperties>";
  return s;
}

// The figures are estimates by whole division, not counts. For 6000 characters they are 3 pages,
// 1000 words, 100 lines, 10 paragraphs and 7000 characters with spaces. The 1 added to the pages
// keeps a very short document from claiming none.
std::string AppProperties(std::size_t characters) {
  std::string s(kDeclaration);
  s += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""
       " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
       "<Template>Normal.dotm</Template><TotalTime>184</TotalTime><Pages>";
  s += std::to_string(characters / 3000 + 1);
  s += "</Pages><Words>";
  s += std::to_string(characters / 6);
  s += "</Words><Characters>";
  s += std::to_string(characters);
  s += "</Characters><Application>Bench Writer</Application><DocSecurity>0</DocSecurity><Lines>";
  s += std::to_string(characters / 60);
  s += "</Lines><Paragraphs>";
  s += std::to_string(characters / 600);
  s += "</Paragraphs><ScaleCrop>false</ScaleCrop><Company></Company><LinksUpToDate>false</LinksUpToDate>"
       "<CharactersWithSpaces>";
  s += std::to_string(characters + characters / 6);
  s += "</CharactersWithSpaces><SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
       "<AppVersion>16.0000</AppVersion></Properties>";
  return s;
}

std::string WithDeclaration(std::string_view body) {
  std::string s(kDeclaration);
  s += body;
  return s;
}

// The revision-id list of the settings: every id, sorted, the first one also
// as the root.
std::string RsidList(std::uint64_t seed) {
  // Must be called with the seed that the markup was generated from; with another one the list
  // would not match the ids in the paragraphs and runs.
  RevisionIds ids = MakeRevisionIds(seed);
  // Equal ids have to stand side by side for the comparison with the previous entry to find them.
  std::sort(ids.begin(), ids.end());
  std::string s;
  char value[12];
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i && ids[i] == ids[i - 1]) continue;
    std::snprintf(value, sizeof value, "%08X", ids[i]);
    // The lowest id goes out as w:rsidRoot, the others as w:rsid. The duplicate test cannot skip
    // index 0, so the root is written in every case.
    s += i == 0 ? "<w:rsidRoot w:val=\"" : "<w:rsid w:val=\"";
    s += value;
    s += "\"/>";
  }
  return s;
}

// Names are given without the leading slash that the content types have. The steps run in order
// and stop at the first failure, so the part is moved into the package only once its name and data
// are set. Any failure becomes an exception, so no incomplete package is returned.
void AddPart(ZipPackage& package, std::u16string_view name, std::string_view bytes) {
  Part part;
  if (!part.SetName(name) || part.SetData(bytes.data(), bytes.size()) != PART_OK ||
      !package.AddPart(std::move(part))) {
    throw std::runtime_error("generated part could not be stored");
  }
}

}  // namespace

// The temporary builder lives until the full expression ends, and the caller's options outlive it,
// so the reference it holds stays valid.
GeneratedDocument GenerateDocumentMarkup(const DocxOptions& options) { return DocumentBuilder(options).Build(); }

// Gives the target at index i the id first_number + i; from 100, three targets become rId100,
// rId101 and rId102. The targets are not escaped, so they must be fit for an attribute value.
// TargetMode="External" keeps a reader from looking for the target inside the package. No targets
// give an empty string.
std::string ExternalLinkRelationships(const std::vector<std::string>& targets, std::size_t first_number) {
  std::string relationships;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    relationships += "<Relationship Id=\"rId" + std::to_string(first_number + i) +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\""
                     " Target=\"" +
                     targets[i] + "\" TargetMode=\"External\"/>";
  }
  return relationships;
}

// Makes the package from a finished document part. `document` is stored as it is and must bring
// its own XML declaration. The relationships and content types in `extras` must be bare elements,
// as they are placed before the end tags added here. An extra part needs its entries there too, or
// readers will not find it or know its type.
std::vector<std::uint8_t> AssembleDocx(const std::string& document, const DocxExtras& extras, std::uint64_t seed) {
  std::string relationships(kDeclaration);
  relationships += kDocumentRelationships;
  relationships += extras.relationships;
  relationships += "</Relationships>";
  std::string content_types(kContentTypes);
  content_types += extras.content_types;
  content_types += "</Types>";

  ZipPackage package;
  AddPart(package, u"[Content_Types].xml", WithDeclaration(content_types));
  AddPart(package, u"_rels/.rels", WithDeclaration(kPackageRelationships));
  AddPart(package, u"word/document.xml", document);
  AddPart(package, u"word/_rels/document.xml.rels", relationships);
  // Styles from the extras replace the whole part and are stored unchanged, including whatever
  // declaration they have.
  AddPart(package, u"word/styles.xml", extras.styles.empty() ? Styles() : extras.styles);
  AddPart(package, u"word/settings.xml", Settings(RsidList(seed)));
  AddPart(package, u"word/webSettings.xml", WithDeclaration(kWebSettings));
  AddPart(package, u"word/fontTable.xml", WithDeclaration(kFontTable));
  AddPart(package, u"word/theme/theme1.xml", WithDeclaration(kTheme));
  AddPart(package, u"docProps/core.xml", CoreProperties(seed));
  // A quarter of the markup's bytes stands in for the number of text characters, since most of the
  // markup is tags.
  AddPart(package, u"docProps/app.xml", AppProperties(document.size() / 4));
  for (const DocxExtras::Entry& entry : extras.parts) AddPart(package, entry.name, entry.bytes);

  HGLOBAL block = nullptr;
  // A size of 0 is taken as failure and the block is not touched then. On success the block
  // belongs to this function, which frees it below.
  const std::uint32_t size = package.Save(&block);
  if (!size) throw std::runtime_error("generated package could not be saved");
  const auto* bytes = static_cast<const std::uint8_t*>(platform::GlobalLock(block));
  // The bytes are copied while the block is locked; after the unlock and the free the pointer must
  // not be used.
  std::vector<std::uint8_t> result(bytes, bytes + size);
  platform::GlobalUnlock(block);
  platform::GlobalFree(block);
  return result;
}

// The whole way from options to package bytes. `document_size` may be null; otherwise it receives
// the size of the document markup before compression, not that of the package.
std::vector<std::uint8_t> GenerateDocx(const DocxOptions& options, std::size_t* document_size) {
  const GeneratedDocument document = GenerateDocumentMarkup(options);
  DocxExtras extras;
  // The 100 is the same start that ExternalLink() writes into the markup. If the two differ, links
  // lead to missing or wrong relationships.
  extras.relationships = ExternalLinkRelationships(document.link_targets, 100);
  // The same option lets Paragraph() write list items, so items and definitions come together. The
  // relationship, the content type and the part itself are all needed for a reader to resolve the
  // list numbers.
  if (options.lists) {
    extras.relationships += kNumberingRelationship;
    extras.content_types += kNumberingOverride;
    extras.parts.push_back({u"word/numbering.xml", WithDeclaration(kNumbering)});
  }
  if (document_size) *document_size = document.markup.size();
  // The seed is passed on so that the settings list the revision ids used in this markup.
  return AssembleDocx(document.markup, extras, options.seed);
}

}  // namespace testsupport
