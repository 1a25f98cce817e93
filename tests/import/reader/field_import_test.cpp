// Fields, hyperlinks, bookmarks and form fields in the main story: which
// fields become host field marks and with what data, which are imported as
// their result text, the link and bookmark marks, and hostile field markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/form_field_parser.h"
#include "foundation/vocabulary/field_keywords.h"
#include "import_run.h"
#include "support/export_fixtures.h"

namespace {

using importfx::ImportCall;
using importfx::ImportDocument;

// With kKeepFields a field becomes a host field mark over its result. With kLinkFields a HYPERLINK
// field becomes a link mark. A w:hyperlink element gives its link mark without either option.
constexpr std::uint32_t kKeepFields = 0x80000;
constexpr std::uint32_t kLinkFields = 0x400;

// A copy of one mark entry with its strings already read, so it can be used after the imported
// document is gone.
struct Mark {
  std::uint16_t id = 0;
  std::uint8_t kind = 0;
  std::uint32_t value = 0;
  std::vector<std::u16string> strings;
};

struct Imported {
  std::u16string text;
  std::vector<Mark> marks;
  // The text of the runs that carry each mark id, and the kind they carry.
  std::u16string MarkedText(std::uint16_t id) const { return marked.size() > id ? marked[id] : u""; }
  // Needed beside MarkedText, which gives an empty string both for a mark on an empty run and for
  // one that no run carries. The bookmark test has to tell the two apart.
  bool Carried(std::uint16_t id) const { return carried.size() > id && carried[id]; }
  // Both lists are indexed by mark id and not by the position in `marks`. Index 0 stays unused
  // because id 0 means that a run has no mark.
  std::vector<std::u16string> marked;
  std::vector<bool> carried;
};

std::string P(std::string_view runs) { return "<w:p>" + std::string(runs) + "</w:p>"; }
// Blanks at the ends of the text are kept through xml:space, which "On " depends on. The text is
// put in as it is, so markup characters must be escaped by the caller.
std::string R(std::string_view text) { return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>"; }
// The instruction becomes an attribute value here, so quotation marks in it have to be written as
// &quot;. In Instr they are element text and can stand as they are, which is why the tests spell
// the same field in two ways.
std::string Simple(std::string_view instruction, std::string_view result) {
  return "<w:fldSimple w:instr=\"" + std::string(instruction) + "\">" + R(result) + "</w:fldSimple>";
}
// The children are the place for the w:ffData of a form field, which belongs to the begin
// character of the field.
std::string Begin(std::string_view children = "") {
  return "<w:r><w:fldChar w:fldCharType=\"begin\">" + std::string(children) + "</w:fldChar></w:r>";
}
std::string Instr(std::string_view text) {
  return "<w:r><w:instrText xml:space=\"preserve\">" + std::string(text) + "</w:instrText></w:r>";
}
std::string Separate() { return "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"; }
std::string End() { return "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"; }
// Builds the long form of a field from five runs: begin, instruction, separator, result and end.
// Tests that need a nested or unfinished field put the same pieces together themselves.
std::string Complex(std::string_view instruction, std::string_view result, std::string_view form = "") {
  return Begin(form) + Instr(instruction) + Separate() + R(result) + End();
}

Imported Read(const docxfx::Bytes& package, std::uint32_t options, const char16_t* keywords = nullptr) {
  ImportCall call;
  call.options = options;
  call.field_keywords = keywords;
  const auto document = ImportDocument(package, call);
  Imported out;
  // Only the first text block is read into the result. A document without blocks gives empty text
  // and no marks, so a check on the text fails without an access out of range.
  if (document->blocks.empty()) return out;
  const CFHostBlock& block = document->blocks[0];
  out.text = std::u16string(block.Text());
  for (const MARK_ENTRY<const std::uint8_t> entry : block.Marks()) {
    out.marks.push_back({entry.Id(), entry.Kind(), entry.Value(), ReadMarkStrings(entry)});
  }
  for (std::uint32_t i = 0; i < block.Count(kRunTable); ++i) {
    const auto run = block.Run(i);
    const std::uint16_t id = run.MarkId();
    if (id == 0) continue;
    // Ids can come in any order, so both lists grow up to the one just met. They are resized
    // together, which lets Carried and MarkedText each check the size of its own list.
    if (out.marked.size() <= id) {
      out.marked.resize(id + 1u);
      out.carried.resize(id + 1u);
    }
    out.carried[id] = true;
    // Run positions count from 1 and the string from 0, hence the subtraction. Text is appended
    // because a mark may spread over several runs, as in the nested field whose marked text is
    // "[d]".
    out.marked[id] += out.text.substr(static_cast<std::size_t>(run.Start()) - 1, static_cast<std::size_t>(run.Length()));
    EXPECT_NE(run.MarkKind(), 0) << "run " << i;
  }
  return out;
}

Imported ReadBody(std::string_view body, std::uint32_t options, const char16_t* keywords = nullptr) {
  return Read(docxfx::Docx(body), options, keywords);
}

// A package whose main document has one relationship rId1 of `type` with
// `target` and `mode` ("External" or "").
docxfx::Bytes WithRelationship(std::string_view body, std::string_view type, std::string_view target,
                               std::string_view mode) {
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The type is the last piece of the address begun above, for example "hyperlink" or "image".
  rels += std::string(type) + "\" Target=\"" + std::string(target) + "\"";
  // An empty mode leaves the attribute out altogether, which makes the target an internal one.
  if (!mode.empty()) rels += " TargetMode=\"" + std::string(mode) + "\"";
  rels += "/></Relationships>";
  return docxfx::ZipOf(docxfx::MinimalParts(docxfx::DocumentXml(body), {{"word/_rels/document.xml.rels", rels}}));
}

using Strings = std::vector<std::u16string>;

TEST(FieldImport, WithoutTheKeywordOptionNoFieldIsKept) {
  // The two forms must give the same result. Without the option no trace of the field is left in
  // the marks, yet the text shown for it stays in its place.
  for (const std::string& field : {Simple("DATE \\@ &quot;d.M.yyyy&quot;", "1.2.2003"),
                                   Complex(" DATE \\@ \"d.M.yyyy\" ", "1.2.2003")}) {
    const Imported imported = ReadBody(P(R("On ") + field), 0);
    EXPECT_EQ(imported.text, u"On 1.2.2003\n");
    EXPECT_TRUE(imported.marks.empty());
  }
}

TEST(FieldImport, KeptFieldsBecomeFieldMarksOverTheirResult) {
  // Without a keyword list every type is kept but a few: the simple and the
  // complex form give the same mark, and the result keeps its text.
  for (const std::string& field : {Simple("DATE \\@ &quot;d.M.yyyy&quot;", "1.2.2003"),
                                   Complex(" date \\@ \"d.M.yyyy\" ", "1.2.2003")}) {
    const Imported imported = ReadBody(P(R("On ") + field + R(".")), kKeepFields);
    EXPECT_EQ(imported.text, u"On 1.2.2003.\n");
    ASSERT_EQ(imported.marks.size(), 1u);
    const Mark& mark = imported.marks[0];
    // The strings of a field mark are the field type in capitals, then its arguments, then an
    // empty string that closes the list. The lower-case "date" of the complex form therefore gives
    // the same first string as the simple one.
    EXPECT_EQ(mark.kind, kMarkHostField);
    EXPECT_EQ(mark.strings, (Strings{u"DATE", u"\\@ \"d.M.yyyy\"", u""}));
    EXPECT_EQ(imported.MarkedText(mark.id), u"1.2.2003");
  }
  // PAGE is not among them: in the main text it imports its result.
  const Imported page = ReadBody(P(Simple("PAGE", "7")), kKeepFields);
  EXPECT_EQ(page.text, u"7\n");
  EXPECT_TRUE(page.marks.empty());
}

TEST(FieldImport, ArgumentsOfAFieldMark) {
  // A format switch and its argument form one string, as in \@ "d.M.yyyy", while a switch like \h
  // stands alone and "bm" is an argument of its own. Names of general formats are brought to one
  // spelling, also from German: "formatverbinden" becomes MERGEFORMAT and "ARABIC" becomes Arabic.
  // A name that is not known stays as written. An escaped quotation mark does not open a quoted
  // argument, and the escapes are kept.
  const struct {
    std::string instruction;
    Strings strings;
  } cases[] = {
      {"REF bm \\h \\* MERGEFORMAT", {u"REF", u"bm", u"\\h", u"\\* MERGEFORMAT", u""}},
      {"DATE \\@ \"d.M.yyyy\" \\* formatverbinden", {u"DATE", u"\\@ \"d.M.yyyy\"", u"\\* MERGEFORMAT", u""}},
      {"PAGEREF x \\* römisch", {u"PAGEREF", u"x", u"\\* roman", u""}},
      {"SEQ Figure \\* ARABIC \\* mergeformat", {u"SEQ", u"Figure", u"\\* Arabic", u"\\* MERGEFORMAT", u""}},
      {"SEQ Figure \\* Unknown", {u"SEQ", u"Figure", u"\\* Unknown", u""}},
      // Format switches without an argument say nothing; others stand alone.
      {"DATE \\@ \\# \\*", {u"DATE", u""}},
      {"INCLUDETEXT C:\\\\a\\\"b.doc \\!", {u"INCLUDETEXT", u"C:\\\\a\\\"b.doc", u"\\!", u""}},
      {"TOC \\o \"1-3\" \\hz", {u"TOC", u"\\o \"1-3\"", u"\\hz", u""}},
      {"= 2 + 3", {u"=", u"2", u"+", u"3", u""}},
      // A quoted argument keeps its blanks and tabs, not other controls.
      {"SET a \"x y\tz\"", {u"SET", u"a", u"\"x y\tz\"", u""}},
      // A bare bookmark name is a reference to it.
      {"Chapter1 \\h", {u"REF", u"Chapter1", u"\\h", u""}},
  };
  for (const auto& c : cases) {
    const Imported imported = ReadBody(P(Complex(c.instruction, "r")), kKeepFields);
    ASSERT_EQ(imported.marks.size(), 1u) << c.instruction;
    EXPECT_EQ(imported.marks[0].strings, c.strings) << c.instruction;
  }
}

TEST(FieldImport, SetAndAskDropTheirResult) {
  // The mark of SET is kept although no result text is left for it, so its data is not lost to the
  // host. In the text the neighbours "a" and "b" simply meet.
  const Imported kept = ReadBody(P(R("a") + Complex("SET x 1", "1") + R("b")), kKeepFields);
  EXPECT_EQ(kept.text, u"ab\n");
  ASSERT_EQ(kept.marks.size(), 1u);
  // ASK drops its result even when no field is kept, unlike DATE, which would leave its result as
  // plain text.
  const Imported plain = ReadBody(P(R("a") + Complex("ASK x \"Q?\"", "answer") + R("b")), 0);
  EXPECT_EQ(plain.text, u"ab\n");
  EXPECT_TRUE(plain.marks.empty());
}

TEST(FieldImport, TheHostKeywordListChoosesTheKeptTypes) {
  // Entries are trimmed and upper-cased; EMBED is never kept; the list ends
  // at the first empty entry.
  const char16_t list[] = u" date \0page\0EMBED\0  \0\0REF\0";
  // PAGE is in this list and is kept, although it is not when no list is given. REF stands behind
  // the end of the list, so it is imported as plain text like the refused EMBED, and the text is
  // "dper".
  const std::string body = P(Simple("DATE", "d") + Simple("PAGE", "p") + Simple("EMBED x", "e") + Simple("REF a", "r"));
  const Imported imported = ReadBody(body, kKeepFields, list);
  EXPECT_EQ(imported.text, u"dper\n");
  ASSERT_EQ(imported.marks.size(), 2u);
  EXPECT_EQ(imported.marks[0].strings.front(), u"DATE");
  EXPECT_EQ(imported.marks[1].strings.front(), u"PAGE");
  EXPECT_EQ(imported.MarkedText(imported.marks[1].id), u"p");
  // The list is only read with the option.
  EXPECT_TRUE(ReadBody(body, 0, list).marks.empty());
}

TEST(FieldImport, NestedFields) {
  // A field in another's instruction is neither analysed nor imported.
  const std::string in_instruction =
      Begin() + Instr("IF ") + Complex("DATE", "inner") + Instr(" = 1 \"yes\" \"no\"") + Separate() + R("yes") + End();
  // The result "inner" of the inner field must not reach the text, since it only feeds the
  // condition of the IF. The outer field is recognised although its instruction is interrupted by
  // the inner one.
  EXPECT_EQ(ReadBody(P(in_instruction), 0).text, u"yes\n");
  const Imported kept = ReadBody(P(in_instruction), kKeepFields);
  EXPECT_EQ(kept.text, u"yes\n");
  ASSERT_EQ(kept.marks.size(), 1u);
  EXPECT_EQ(kept.marks[0].strings.front(), u"IF");

  // A field in a kept field's result is imported as its text, inside the
  // outer mark.
  const std::string in_result = Begin() + Instr("REF a") + Separate() + R("[") + Complex("DATE", "d") + R("]") + End();
  // Only the outermost kept field gets a mark. A run carries a single mark id, so the DATE inside
  // cannot have one of its own and its "d" belongs to the mark of the REF.
  const Imported nested = ReadBody(P(in_result), kKeepFields);
  EXPECT_EQ(nested.text, u"[d]\n");
  ASSERT_EQ(nested.marks.size(), 1u);
  EXPECT_EQ(nested.marks[0].strings.front(), u"REF");
  EXPECT_EQ(nested.MarkedText(nested.marks[0].id), u"[d]");
}

TEST(FieldImport, SymbolFieldsInsertTheirCharacter) {
  // Both spellings name the same character: 61548 is 0xF06C. Its low byte 0x6C is the letter l,
  // which is what the text shows between "a" and "b". The font name is accepted with and without
  // quotation marks.
  for (const char* instruction : {"SYMBOL 61548 \\f \"Wingdings\" \\s 10", "SYMBOL 0xF06C \\f Wingdings \\s 10"}) {
    ImportCall call;
    // The result, which shows the symbol once more, is not imported.
    const auto document = ImportDocument(docxfx::Docx(P(R("a") + Complex(instruction, "l") + R("b"))), call);
    const CFHostBlock& block = document->blocks.at(0);
    EXPECT_EQ(block.Text(), u"alb\n") << instruction;
    // The symbol needs a run of its own because its font differs from that of its neighbours. If
    // the result "l" were imported too, the text would be "allb".
    ASSERT_EQ(block.Count(kRunTable), 3u) << instruction;
    const auto run = block.Run(1);
    EXPECT_EQ(run.Length(), 1);
    // The character format of a run counts from 1 and the font table from 0. The height is
    // negative and in twentieths of a point, so the 10 points of \s give -200.
    const FONT_ENTRY font = block.Font(run.CharFormat() - 1u);
    EXPECT_EQ(font.Format().Height(), -200) << instruction;  // 20 half points
  }
  // Without a character nothing is inserted, and the result is the text.
  EXPECT_EQ(ReadBody(P(R("a") + Complex("SYMBOL 0 \\f Arial", "r") + Complex("SYMBOL x", "s")), 0).text, u"ars\n");
}

// ---- Hyperlinks -----------------------------------------------------------------------------

TEST(HyperlinkImport, ExternalLinksAndAnchors) {
  const std::string body = P(R("see ") + "<w:hyperlink r:id=\"rId1\" w:tooltip=\"tip\">" + R("site") + "</w:hyperlink>" +
                             "<w:hyperlink w:anchor=\"_Toc123\">" + R("toc") + "</w:hyperlink>" +
                             "<w:hyperlink w:anchor=\"Intro\">" + R("intro") + "</w:hyperlink>");
  const Imported imported = Read(WithRelationship(body, "hyperlink", "http://example.org/a", "External"), 0);
  EXPECT_EQ(imported.text, u"see sitetocintro\n");
  // Three links give two marks: the anchor "_Toc123" leaves only its text. The external target
  // becomes a hyperlink mark and the plain anchor a local link; the tooltip does not appear in the
  // mark.
  ASSERT_EQ(imported.marks.size(), 2u);
  EXPECT_EQ(imported.marks[0].kind, kMarkHyperlink);
  EXPECT_EQ(imported.marks[0].strings, (Strings{u"http://example.org/a"}));
  EXPECT_EQ(imported.MarkedText(imported.marks[0].id), u"site");
  EXPECT_EQ(imported.marks[1].kind, kMarkLocalLink);
  EXPECT_EQ(imported.marks[1].strings, (Strings{u"Intro"}));
  EXPECT_EQ(imported.MarkedText(imported.marks[1].id), u"intro");
}

TEST(HyperlinkImport, RelationshipsThatGiveNoLink) {
  // The link has an anchor as well, and it must not serve as a replacement. When the relationship
  // is internal, of another type or missing, the whole link falls back to its text and no local
  // link to "Intro" is made.
  const std::string body = P("<w:hyperlink r:id=\"rId1\" w:anchor=\"Intro\">" + R("text") + "</w:hyperlink>");
  const struct {
    const char* type;
    const char* mode;
  } cases[] = {{"hyperlink", ""}, {"image", "External"}};
  for (const auto& c : cases) {
    const Imported imported = Read(WithRelationship(body, c.type, "http://example.org/", c.mode), 0);
    EXPECT_EQ(imported.text, u"text\n") << c.type;
    EXPECT_TRUE(imported.marks.empty()) << c.type;
  }
  const Imported missing = ReadBody(body, 0);
  EXPECT_EQ(missing.text, u"text\n");
  EXPECT_TRUE(missing.marks.empty());
}

TEST(HyperlinkImport, KeptAsHostField) {
  const std::string body = P("<w:hyperlink r:id=\"rId1\" w:anchor=\"sec\" w:tooltip=\"a \\ tip\">" + R("doc") +
                             "</w:hyperlink>" + "<w:hyperlink w:anchor=\"x\" w:history=\"1\"/>");
  const char16_t list[] = u"HYPERLINK\0\0";
  const Imported imported = Read(WithRelationship(body, "hyperlink", "C:\\a.doc", "External"), kKeepFields, list);
  ASSERT_EQ(imported.marks.size(), 2u);
  EXPECT_EQ(imported.marks[0].kind, kMarkHostField);
  // The attributes are turned into the instruction of a HYPERLINK field: the target comes first,
  // then the anchor as \l and the tooltip as \o. Backslashes in quoted arguments are doubled, so
  // C:\a.doc becomes "C:\\a.doc" in the field.
  EXPECT_EQ(imported.marks[0].strings,
            (Strings{u"HYPERLINK", u"\"C:\\\\a.doc\"", u"\\l \"sec\"", u"\\o \"a \\\\ tip\"", u"\\h", u""}));
  EXPECT_EQ(imported.MarkedText(imported.marks[0].id), u"doc");
  // An empty result gets a blank that carries the mark.
  EXPECT_EQ(imported.marks[1].strings, (Strings{u"HYPERLINK", u"\"\"", u"\\l \"x\"", u""}));
  EXPECT_EQ(imported.MarkedText(imported.marks[1].id), u" ");
  EXPECT_EQ(imported.text, u"doc \n");
}

TEST(HyperlinkImport, HyperlinkFieldInstructions) {
  // Target and \l of one field are joined with "#", and \l alone gives a local link. The third
  // field has only a tooltip and so nothing to lead to; its text stays without a mark.
  const std::string body =
      P(Complex("HYPERLINK \"http://example.org/p\" \\o \"tip\" \\l \"part\"", "web") + Complex("HYPERLINK \\l Intro", "in") +
        Complex("HYPERLINK \\o tip", "none"));
  const Imported imported = ReadBody(body, kLinkFields);
  EXPECT_EQ(imported.text, u"webinnone\n");
  ASSERT_EQ(imported.marks.size(), 2u);
  EXPECT_EQ(imported.marks[0].kind, kMarkHyperlink);
  EXPECT_EQ(imported.marks[0].strings, (Strings{u"http://example.org/p#part"}));
  EXPECT_EQ(imported.MarkedText(imported.marks[0].id), u"web");
  EXPECT_EQ(imported.marks[1].kind, kMarkLocalLink);
  EXPECT_EQ(imported.marks[1].strings, (Strings{u"Intro"}));
  // Without the link option, and at a field end without a separator, no link.
  EXPECT_TRUE(ReadBody(body, 0).marks.empty());
  EXPECT_TRUE(ReadBody(P(Begin() + Instr("HYPERLINK \\l Intro") + End()), kLinkFields).marks.empty());
}

// ---- Bookmarks ------------------------------------------------------------------------------

TEST(BookmarkImport, MarksAtTheStartOnly) {
  // Of the eight starts three are accepted. The name "_Toc1", a missing id and an empty name are
  // refused. So are a name and an id that were used before, even though the first "Across" with id
  // 2 is already closed in the second paragraph.
  const std::string body = P("<w:bookmarkStart w:id=\"1\" w:name=\"Start\"/>" + R("ab") +
                             "<w:bookmarkStart w:id=\"2\" w:name=\"Across\"/>" + R("cd")) +
                           P(R("ef") + "<w:bookmarkEnd w:id=\"2\"/>" + "<w:bookmarkEnd w:id=\"1\"/>") +
                           P(std::string("<w:bookmarkStart w:id=\"3\" w:name=\"_Toc1\"/>") +
                             "<w:bookmarkStart w:id=\"4\" w:name=\"Across\"/>" +  // the same name
                             "<w:bookmarkStart w:id=\"2\" w:name=\"Other\"/>" +   // the same id
                             "<w:bookmarkStart w:name=\"NoId\"/><w:bookmarkStart w:id=\"5\" w:name=\"\"/>" + R("g") +
                             "<w:bookmarkStart w:id=\"6\" w:name=\"Open\"/>");  // never closed
  const Imported imported = ReadBody(body, 0);
  EXPECT_EQ(imported.text, u"abcd\nef\ng\n");
  // "Open" has no end but is accepted, since the mark depends on the start alone.
  ASSERT_EQ(imported.marks.size(), 3u);
  const Strings names[] = {{u"Start"}, {u"Across"}, {u"Open"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(imported.marks[i].kind, kMarkBookmark);
    EXPECT_EQ(imported.marks[i].strings, names[i]);
    // The mark sits on an empty run at its start.
    EXPECT_TRUE(imported.Carried(imported.marks[i].id)) << i;
    // The marked text is empty even for "Start", which spans two paragraphs. The extent of a
    // bookmark is not kept, just the place where it begins.
    EXPECT_EQ(imported.MarkedText(imported.marks[i].id), u"") << i;
  }
}

TEST(BookmarkImport, MarksGoWithTheBlockThatHoldsThem) {
  // A story of more than one text block: each mark is in the block of its
  // runs, with ids from 1 in each block.
  const std::string filler = P(R(std::string(999, 'x')));
  std::string body = P("<w:bookmarkStart w:id=\"1\" w:name=\"First\"/>" + R("a"));
  // Forty paragraphs of 999 characters and a paragraph end make 40000 characters, enough to push
  // the last paragraph into another block.
  for (int i = 0; i < 40; ++i) body += filler;
  body += P("<w:bookmarkStart w:id=\"2\" w:name=\"Late\"/>" + R("b") + "<w:bookmarkEnd w:id=\"1\"/>" +
            Simple("DATE", "d"));
  ImportCall call;
  call.options = kKeepFields;
  const auto document = ImportDocument(docxfx::Docx(body), call);
  // With a single block front() and back() would be the same one and the checks below would say
  // nothing about the split.
  ASSERT_GE(document->blocks.size(), 2u);
  const auto strings_of = [](const CFHostBlock& block) {
    std::vector<Strings> all;
    for (const MARK_ENTRY<const std::uint8_t> entry : block.Marks()) {
      EXPECT_GE(entry.Id(), 1u);
      all.push_back(ReadMarkStrings(entry));
    }
    return all;
  };
  EXPECT_EQ(strings_of(document->blocks.front()), (std::vector<Strings>{{u"First"}}));
  // The bookmark "First" ends in this last paragraph, but its mark stays in the block of its start
  // and is not repeated here.
  EXPECT_EQ(strings_of(document->blocks.back()), (std::vector<Strings>{{u"Late"}, {u"DATE", u""}}));
}

// ---- Form fields ----------------------------------------------------------------------------

std::string CheckBox() {
  // The box has a default of 0 and a w:checked without a value, which means true. The tests expect
  // the checked state in the mark data and no default beside it.
  return "<w:ffData><w:name w:val=\"Check1\"/><w:enabled/><w:calcOnExit w:val=\"0\"/>"
         "<w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/><w:checked/></w:checkBox></w:ffData>";
}

TEST(FormFieldImport, CheckBoxTextInputAndDropDown) {
  // The properties are written in a fixed order, not in that of the source: the entries of a list
  // come before w:result even though the form has them after it. w:enabled and w:calcOnExit are
  // written even when the form omits them, as true and false. A size makes w:sizeAuto false, an
  // unknown text type becomes "regular", and quotation marks and ampersands are escaped again.
  const struct {
    std::string instruction;
    std::string form;
    Strings strings;
  } cases[] = {
      {"FORMCHECKBOX", CheckBox(),
       {u"FORMCHECKBOX", u"w:name w:val=\"Check1\"", u"w:enabled w:val=\"true\"", u"w:calcOnExit w:val=\"false\"",
        u"w:checked w:val=\"true\"", u"w:sizeAuto w:val=\"true\"", u""}},
      {"FORMCHECKBOX", "<w:ffData><w:checkBox><w:size w:val=\"24\"/><w:default/></w:checkBox></w:ffData>",
       {u"FORMCHECKBOX", u"w:enabled w:val=\"true\"", u"w:calcOnExit w:val=\"false\"", u"w:default w:val=\"true\"",
        u"w:size w:val=\"24\"", u"w:sizeAuto w:val=\"false\"", u""}},
      {"FORMTEXT",
       "<w:ffData><w:enabled w:val=\"false\"/><w:calcOnExit/><w:entryMacro w:val=\"In\"/>"
       "<w:helpText w:type=\"autoText\" w:val=\"Help\"/><w:statusText w:val=\"Stat\"/>"
       "<w:textInput><w:default w:val=\"a&quot;b&amp;c\"/><w:maxLength w:val=\"12\"/>"
       "<w:type w:val=\"odd\"/></w:textInput></w:ffData>",
       {u"FORMTEXT", u"w:enabled w:val=\"false\"", u"w:calcOnExit w:val=\"true\"", u"w:entryMacro w:val=\"In\"",
        u"w:helpText w:type=\"autotext\" w:val=\"Help\"", u"w:statusText w:val=\"Stat\"",
        u"w:default w:val=\"a&quot;b&amp;c\"", u"w:maxLength w:val=\"12\"", u"w:type w:val=\"regular\"", u""}},
      {"FORMTEXT", "<w:ffData><w:textInput><w:type w:val=\"currentDate\"/><w:format w:val=\"d\"/></w:textInput></w:ffData>",
       {u"FORMTEXT", u"w:enabled w:val=\"true\"", u"w:calcOnExit w:val=\"false\"", u"w:format w:val=\"d\"",
        u"w:type w:val=\"currentDate\"", u""}},
      {"FORMDROPDOWN",
       "<w:ffData><w:ddList><w:result w:val=\"2\"/><w:default w:val=\"0\"/><w:listEntry w:val=\"one\"/>"
       "<w:listEntry w:val=\"two\"/><w:listEntry w:val=\"three\"/></w:ddList></w:ffData>",
       {u"FORMDROPDOWN", u"w:enabled w:val=\"true\"", u"w:calcOnExit w:val=\"false\"", u"w:listEntry w:val=\"one\"",
        u"w:listEntry w:val=\"two\"", u"w:listEntry w:val=\"three\"", u"w:result w:val=\"2\"", u""}},
  };
  for (const auto& c : cases) {
    const Imported imported = ReadBody(P(Complex(c.instruction, "r", c.form)), kKeepFields);
    ASSERT_EQ(imported.marks.size(), 1u) << c.instruction;
    // In the drop-down case w:result is kept and w:default is left out, just as w:checked wins
    // over w:default in the check box.
    EXPECT_EQ(imported.marks[0].strings, c.strings) << c.instruction;
    EXPECT_EQ(imported.MarkedText(imported.marks[0].id), u"r");
    // Not kept, the field is its result text.
    const Imported plain = ReadBody(P(Complex(c.instruction, "r", c.form)), 0);
    EXPECT_EQ(plain.text, u"r\n");
    EXPECT_TRUE(plain.marks.empty());
  }
}

TEST(FormFieldImport, AFieldWithoutFormDataTakesNoEarlierProperties) {
  // The second check box has no w:ffData. Its strings must be the defaults alone; the name and the
  // checked state of the first would show that the properties were not reset between the two
  // fields.
  const Imported imported =
      ReadBody(P(Complex("FORMCHECKBOX", "a", CheckBox()) + Complex("FORMCHECKBOX", "b")), kKeepFields);
  ASSERT_EQ(imported.marks.size(), 2u);
  EXPECT_EQ(imported.marks[0].strings[1], u"w:name w:val=\"Check1\"");
  EXPECT_EQ(imported.marks[1].strings, (Strings{u"FORMCHECKBOX", u"w:enabled w:val=\"true\"",
                                                u"w:calcOnExit w:val=\"false\"", u"w:sizeAuto w:val=\"true\"", u""}));
}

TEST(FormFieldImport, TheMarkDataReadsBackAsTheProperties) {
  const Imported imported = ReadBody(P(Complex("FORMCHECKBOX", "", CheckBox())), kKeepFields);
  ASSERT_EQ(imported.marks.size(), 1u);
  // An empty result gets a blank that carries the mark.
  EXPECT_EQ(imported.text, u" \n");
  EXPECT_EQ(imported.MarkedText(imported.marks[0].id), u" ");
  std::u16string data;
  // Each string gets a zero behind it. As the last string of the mark is empty, the data ends in
  // two zeros, and the parser of the export is given this form to read.
  for (const auto& s : imported.marks[0].strings) data += s + u'\0';
  FORM_FIELD_PROPS props;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  // The data is UTF-16, so its end lies two bytes per character behind the start.
  ParseFormFieldProps(props, FT_FORMCHECKBOX, bytes, bytes + 2 * data.size());
  EXPECT_EQ(props.name, u"Check1");
  EXPECT_EQ(props.value, 1);
  // The mask picks the three flags in question. w:calcOnExit is 0 in CheckBox, so its flag is the
  // one expected to be missing.
  EXPECT_EQ(props.flags & (kFormFieldEnabled | kFormFieldCalculateOnExit | kFormFieldAutoCheckBoxSize),
            kFormFieldEnabled | kFormFieldAutoCheckBoxSize);
}

TEST(FormFieldImport, TheFieldNameReplacesABookmarkOfTheSameName) {
  // The bookmark is spelled "check1" and the field "Check1", so the names are compared without
  // regard to case. The bookmark gives way although it came first, and its end, which follows
  // later, then belongs to no mark. "Kept" stands at the same place and shows that the other
  // bookmark is not touched.
  const std::string body = P("<w:bookmarkStart w:id=\"0\" w:name=\"check1\"/><w:bookmarkStart w:id=\"1\" w:name=\"Kept\"/>" +
                             Complex("FORMCHECKBOX", "x", CheckBox()) + "<w:bookmarkEnd w:id=\"0\"/>");
  const Imported imported = ReadBody(body, kKeepFields);
  ASSERT_EQ(imported.marks.size(), 2u);
  EXPECT_EQ(imported.marks[0].kind, kMarkBookmark);
  EXPECT_EQ(imported.marks[0].strings, (Strings{u"Kept"}));
  EXPECT_EQ(imported.marks[1].kind, kMarkHostField);
  EXPECT_EQ(imported.marks[1].strings[1], u"w:name w:val=\"Check1\"");
  EXPECT_EQ(imported.text, u"x\n");
}

// ---- Round trip ----------------------------------------------------------------------------

TEST(FieldImport, MarksOfAnExportedBlockComeBack) {
  // A host block with a field, a hyperlink, a bookmark and a check box is
  // exported; the import gives the same marks over the same text.
  exportfx::TestBlock block;
  // The id ties a run to the entry that AddMark makes with the same id below, and the kind has to
  // be the same in both places.
  const auto marked = [](std::u16string text, std::uint16_t id, std::uint8_t kind) {
    exportfx::TestRun run{std::move(text)};
    run.mark_id = id;
    run.mark_kind = kind;
    return run;
  };
  block.AddRuns({exportfx::TestRun{u"On "}, marked(u"1.2.2003", 1, kMarkHostField), exportfx::TestRun{u", "},
                 marked(u"site", 2, kMarkHyperlink), exportfx::TestRun{u" "}, marked(u"here", 3, kMarkBookmark),
                 exportfx::TestRun{u" "}, marked(u"X", 4, kMarkHostField)});
  block.AddMark(1, kMarkHostField, 0, {u"DATE", u"\\@ \"d.M.yyyy\"", u""});
  block.AddMark(2, kMarkHyperlink, 0, {u"http://example.com/a"});
  block.AddMark(3, kMarkBookmark, 0, {u"Place"});
  block.AddMark(4, kMarkHostField, 0, {u"FORMCHECKBOX", u"w:name w:val=\"Box\"", u"w:checked w:val=\"true\"", u""});
  exportfx::TestDocument document;
  document.AddBlock(block);
  document.AddPageFormat();
  const exportfx::ExportResult exported = exportfx::Export(document.Build());
  ASSERT_EQ(exported.code, 0);

  // Both options are needed for all four marks: the fields come back as host fields, while the
  // link comes back as a hyperlink mark and not as a field.
  const Imported imported = Read(exported.package, kKeepFields | kLinkFields);
  // A check box is written without its result: it comes back as a blank
  // that carries the mark.
  EXPECT_EQ(imported.text, u"On 1.2.2003, site here  \n");
  ASSERT_EQ(imported.marks.size(), 4u);
  EXPECT_EQ(imported.marks[0].strings, (Strings{u"DATE", u"\\@ \"d.M.yyyy\"", u""}));
  EXPECT_EQ(imported.MarkedText(imported.marks[0].id), u"1.2.2003");
  EXPECT_EQ(imported.marks[1].kind, kMarkHyperlink);
  EXPECT_EQ(imported.marks[1].strings, (Strings{u"http://example.com/a"}));
  EXPECT_EQ(imported.MarkedText(imported.marks[1].id), u"site");
  // The text of this mark is not compared with "here". An imported bookmark sits on an empty run
  // at its start, so the extent does not survive the round trip.
  EXPECT_EQ(imported.marks[2].kind, kMarkBookmark);
  EXPECT_EQ(imported.marks[2].strings, (Strings{u"Place"}));
  EXPECT_EQ(imported.marks[3].kind, kMarkHostField);
  // The block named just the box and its state. The other three properties are the defaults that
  // the import writes out, so the data that comes back is longer but says the same.
  EXPECT_EQ(imported.marks[3].strings,
            (Strings{u"FORMCHECKBOX", u"w:name w:val=\"Box\"", u"w:enabled w:val=\"true\"",
                     u"w:calcOnExit w:val=\"false\"", u"w:checked w:val=\"true\"", u"w:sizeAuto w:val=\"true\"", u""}));
  EXPECT_EQ(imported.MarkedText(imported.marks[3].id), u" ");
}

// ---- Hostile field markup ---------------------------------------------------------------------

TEST(FieldImport, UnbalancedAndHostileFieldMarkup) {
  // Five thousand fields are opened inside each other without any end. The single separator that
  // follows reaches the result of the innermost one only. All the others are still in their
  // instruction, so "z" must not appear, and the depth must not break the import.
  const std::string deep_begin = [] {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += Begin() + Instr("REF a ");
    return s;
  }();
  // A little over a million characters, used once as an argument and once as the field type
  // itself.
  const std::string huge(1 << 20, 'A');
  // Separators and ends without a field are ignored. What counts for an unfinished field is
  // whether it reached its separator: before it, the following text and even later paragraphs are
  // part of the instruction; after it, they are ordinary text. An empty instruction or one of
  // backslashes alone still leaves its result.
  const struct {
    std::string body;
    std::u16string text;
  } cases[] = {
      {P(End() + Separate() + R("a") + End()), u"a\n"},
      // Never ended: the instruction takes the rest of the story.
      {P(R("a") + Begin() + Instr("DATE") + R("x")) + P(R("y")), u"a\n"},
      {P(Begin() + Instr("DATE") + Separate() + R("x")) + P(R("y")), u"x\ny\n"},
      {P(R("a")) + P(deep_begin + Separate() + R("z")), u"a\n"},
      {P(Complex("REF " + huge, "h")), u"h\n"},
      {P(Complex(huge, "k")), u"k\n"},
      {P(Simple("", "s") + Simple("\\", "t") + Complex("\\\\", "u")), u"stu\n"},
  };
  for (const auto& c : cases) {
    // Only the text is compared, because it has to be the same with and without kept fields; which
    // marks arise depends on the options.
    for (const std::uint32_t options : {0u, kKeepFields | kLinkFields}) {
      const Imported imported = ReadBody(c.body, options);
      // The bodies can be over a million characters long, so the message is limited to the first
      // 80.
      EXPECT_EQ(imported.text, c.text) << c.body.substr(0, 80);
    }
  }
}

}  // namespace
