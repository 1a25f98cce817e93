// Fields, hyperlinks, bookmarks and form fields as the export writes them
// from the marks of a text block: the complex-field runs, the instructions,
// the bookmark ids and the form-field data.
#include <gtest/gtest.h>

#include <string>

#include "foundation/hostblock/doc_info.h"
#include "platform/unicode.h"
#include "support/export_fixtures.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::Count;
using testsupport::First;
using testsupport::XmlNode;

// The paragraph's content in short: "<begin>", "<sep>", "<end>",
// "[instruction]", "{bs id name}", "{be id}" and run text.
std::string Describe(const XmlNode& p) {
  // Looks only at the paragraph's direct children, in document order, and skips what it does not
  // know, such as run properties or the form data inside a w:fldChar. An element missing from the
  // short form may therefore still be in the document.
  std::string out;
  for (const auto& child : p.children) {
    if (child->name == "w:bookmarkStart") {
      out += "{bs " + child->Attr("w:id") + " " + child->Attr("w:name") + "}";
    } else if (child->name == "w:bookmarkEnd") {
      out += "{be " + child->Attr("w:id") + "}";
    } else if (child->name == "w:r") {
      for (const auto& part : child->children) {
        if (part->name == "w:fldChar") {
          const std::string type = part->Attr("w:fldCharType");
          out += "<" + (type == "separate" ? std::string("sep") : type) + ">";
        } else if (part->name == "w:instrText") {
          out += "[" + part->text + "]";
        } else if (part->name == "w:t") {
          out += part->text;
        }
      }
    }
  }
  return out;
}

// One paragraph "A " + the marked run + " B", the mark's entry added by
// `add`, exported with `path` as the document's path.
template <class AddMark>
std::unique_ptr<XmlNode> ExportMarked(std::uint8_t kind, AddMark add, std::u16string_view marked = u"link",
                                      std::u16string_view path = {}) {
  TestBlock block;
  // The marked run refers to mark 1 of the given kind, so `add` has to register an entry with that
  // same id and kind. Otherwise the run names a mark that is missing or of another kind, which
  // HostileMarksAreBounded covers.
  TestRun run{std::u16string(marked)};
  run.mark_id = 1;
  run.mark_kind = kind;
  block.AddRuns({TestRun{u"A "}, run, TestRun{u" B"}});
  add(block);
  TestDocument doc;
  // Without a path the document info keeps what the fixture put there, so links have no folder to
  // be made relative to.
  if (!path.empty()) SetDocInfoPath(doc.Info(), path);
  doc.AddBlock(block);
  doc.AddPageFormat();
  return ExportedDocument(doc.Build());
}

// Failures come back as text in parentheses, so a comparison reports them as an ordinary mismatch
// and the loop over a table of cases goes on to the next one.
std::string MarkedParagraph(std::uint8_t kind, std::u16string payload, std::uint32_t value = 0,
                            std::u16string_view path = {}, std::u16string_view marked = u"link") {
  // The payload is captured by reference; that holds because ExportMarked calls the lambda before
  // it returns.
  const auto root = ExportMarked(
      kind, [&](TestBlock& b) { b.AddMark(1, kind, value, {payload}); }, marked, path);
  if (!root) return "(no document)";
  const XmlNode* p = First(*root, "w:body/w:p");
  return p ? Describe(*p) : "(no paragraph)";
}

// Low byte first and no terminator added: "DATE" gives 8 bytes, 44 00 41 00 54 00 45 00. Tests
// that need a NUL or an odd length have to add it themselves.
Bytes Utf16Bytes(std::u16string_view text) {
  Bytes bytes;
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

// A kind 1 target is split at '#' into an address and a place after \l, and an empty part is left
// out. A kind 2 target is a place as a whole. Backslashes are doubled within the quotes, so the
// four characters of a\\b in the raw string stand for a target with a single backslash.
TEST(FieldExport, HyperlinkTargets) {
  struct Case {
    std::uint8_t kind;
    std::u16string target;
    std::u16string path;  // the document's
    std::string instruction;
  };
  const Case cases[] = {
      {1, u"http://example.com/a", u"", R"( HYPERLINK "http://example.com/a" )"},
      {1, u"#Place", u"", R"( HYPERLINK \l "Place" )"},
      {2, u"Place", u"", R"( HYPERLINK \l "Place" )"},
      {2, u"a\\b", u"", R"( HYPERLINK \l "a\\b" )"},
      {1, u"http://example.com/a#part", u"", R"( HYPERLINK "http://example.com/a" \l "part" )"},
      {1, u"http://example.com/a#", u"", R"( HYPERLINK "http://example.com/a" )"},
      // Relative to the document's folder.
      {1, u"C:\\docs\\sub\\x.doc", u"C:\\docs\\", R"( HYPERLINK "sub\\x.doc" )"},
      {1, u"c:\\DOCS\\x.doc", u"C:\\docs", R"( HYPERLINK "x.doc" )"},
      {1, u"C:\\x.doc", u"C:\\docs\\", R"( HYPERLINK "..\\x.doc" )"},
      {1, u"C:\\docs\\x.doc#p", u"C:\\docs\\", R"( HYPERLINK "x.doc" \l "p" )"},
      {1, u"D:\\x.doc", u"C:\\docs\\", R"( HYPERLINK "D:\\x.doc" )"},
      {1, u"file:///C:/docs/a%20b.doc", u"C:\\docs\\", R"( HYPERLINK "a b.doc" )"},
      {1, u"file:///D:/a%20b.doc", u"C:\\docs\\", R"( HYPERLINK "D:\\a b.doc" )"},
      {1, u"\\\\srv\\share\\x.doc", u"\\\\SRV\\share\\docs\\", R"( HYPERLINK "..\\x.doc" )"},
      {1, u"\\\\other\\share\\x.doc", u"\\\\srv\\share\\", R"( HYPERLINK "\\\\other\\share\\x.doc" )"},
      {1, u"file://///srv/share/d/x.doc", u"\\\\srv\\share\\", R"( HYPERLINK "d\\x.doc" )"},
      {1, u"sub/x.doc", u"C:\\docs\\", R"( HYPERLINK "sub\\x.doc" )"},
      {1, u"sub/x.doc", u"http://h/docs/", R"( HYPERLINK "sub/x.doc" )"},
      {1, u"http://H/docs/a/b.html?q=1#f", u"http://h/docs/", R"( HYPERLINK "a/b.html?q=1" \l "f" )"},
      {1, u"http://h/other/b.html", u"http://h/docs/", R"( HYPERLINK "../other/b.html" )"},
      {1, u"http://h/Docs/b.html", u"http://h/docs/", R"( HYPERLINK "../Docs/b.html" )"},
      {1, u"http://elsewhere/docs/b.html", u"http://h/docs/", R"( HYPERLINK "http://elsewhere/docs/b.html" )"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MarkedParagraph(c.kind, c.target, 0, c.path), "A <begin>[" + c.instruction + "]<sep>link<end> B")
        << platform::ToUtf8(c.target) << " from " << platform::ToUtf8(c.path);
  }
}

// With neither address nor place there is nothing to point at, so no field run is written at all,
// not even begin and end. "#" belongs here because both of its parts are empty.
TEST(FieldExport, LinksWithoutATargetKeepOnlyTheirText) {
  for (const std::u16string target : {u"", u"#"}) {
    EXPECT_EQ(MarkedParagraph(1, target), "A link B") << platform::ToUtf8(target);
  }
  EXPECT_EQ(MarkedParagraph(2, u""), "A link B");
  // No data at all, and an odd byte alone.
  for (const Bytes& data : {Bytes{}, Bytes{0x41}}) {
    // AddRawMark takes the bytes as given, which allows data that no string could produce: here
    // none, or half of a UTF-16 unit.
    const auto root = ExportMarked(1, [&](TestBlock& b) { b.AddRawMark(1, 1, 0, data); });
    ASSERT_TRUE(root);
    EXPECT_EQ(Describe(*First(*root, "w:body/w:p")), "A link B");
  }
}

TEST(FieldExport, EachPartOfAFieldIsARunWithTheCurrentFormat) {
  TestBlock block;
  FONT_ENTRY italic = fixtures::Font("Arial", -200);
  italic.Format().SetItalic(1);
  const std::uint16_t font = block.AddFont(italic);
  // The values after the text are font, mark id and mark kind. The italic font is set on the link
  // alone, so its format can be told from that of the text before it.
  TestRun run{u"link", font, 1, 1};
  block.AddRuns({TestRun{u"A "}, run});
  block.AddMark(1, 1, 0, {u"http://example.com/"});
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  const auto root = ExportedDocument(doc.Build());
  ASSERT_TRUE(root);
  const XmlNode* p = First(*root, "w:body/w:p");
  // One run for "A " and five for the field: begin, instruction, separator, result, end.
  EXPECT_EQ(Count(*p, "w:r"), 6u);
  std::string italic_runs;
  for (const XmlNode* i : testsupport::Select(*p, "w:r/w:rPr/w:i")) italic_runs += i->Attr("w:val") + " ";
  // The first "off" belongs to "A ". Each of the five field runs has to repeat the italic format,
  // not just the one with visible text.
  EXPECT_EQ(italic_runs, "off on on on on on ") << "begin, instruction, separate, result and end";
  // The third run is the instruction, after "A " and begin. Its text starts and ends with a space,
  // which XML consumers may drop without this attribute.
  EXPECT_EQ(First(*p, "w:r[3]/w:instrText")->Attr("xml:space"), "preserve");
}

// A link whose text goes on into the next text block is one field: each
// block numbers its marks anew, and the next block's first mark is the
// same link when its kind, value and data are the same.
TEST(FieldExport, AFieldAcrossTextBlocksIsWrittenOnce) {
  struct Case {
    const char16_t* second_target;
    const char* expected;
  };
  const Case cases[] = {
      {u"http://example.com/", "{bs 0 Mark}x{be 0}A <begin>[ HYPERLINK \"http://example.com/\" ]<sep>first | "
                               "second<end> B"},
      {u"http://example.org/", "{bs 0 Mark}x{be 0}A <begin>[ HYPERLINK \"http://example.com/\" ]<sep>first<end> | "
                               "<begin>[ HYPERLINK \"http://example.org/\" ]<sep>second<end> B"},
  };
  for (const Case& c : cases) {
    TestBlock first;
    // The bookmark in front makes the link mark 2 in this block, while the same link is mark 1 in
    // the next one. Comparing ids would therefore fail to join them; kind, value and data have to
    // decide.
    first.AddRuns({TestRun{u"x", 1, 1, 4}, TestRun{u"A "}, TestRun{u"first", 1, 2, 1}});
    first.AddMark(1, 4, 0, {u"Mark"});
    first.AddMark(2, 1, 0, {u"http://example.com/"});
    // Even so, each block gives a w:p of its own. In the first case the field begins in one
    // paragraph and ends in the next, with no second begin or instruction; in the other case the
    // first field is closed before its paragraph ends.
    first.SetContinued(true);
    TestBlock second;
    second.AddRuns({TestRun{u"second", 1, 1, 1}, TestRun{u" B"}});
    second.AddMark(1, 1, 0, {c.second_target});
    TestDocument doc;
    doc.AddBlock(first);
    doc.AddBlock(second);
    doc.AddPageFormat();
    const auto root = ExportedDocument(doc.Build());
    ASSERT_TRUE(root);
    std::string described;
    for (const XmlNode* p : testsupport::Select(*root, "w:body/w:p"))
      described += (described.empty() ? "" : " | ") + Describe(*p);
    EXPECT_EQ(described, c.expected);
  }
}

// Ids count up from 0 in the order of the marks, and each end repeats the id of its start. For
// adjacent bookmarks the first is closed before the second opens, so "one" and "two" do not
// overlap.
TEST(FieldExport, BookmarksShareTheirIdsWithTheirEnds) {
  TestBlock block;
  TestRun first{u"one", 1, 1, 4};
  TestRun second{u"two", 1, 2, 4};
  TestRun bad{u"three", 1, 3, 4};
  block.AddRuns({first, second, TestRun{u" "}, bad, TestRun{u"."}});
  block.AddMark(1, 4, 0, {u"First"});
  block.AddMark(2, 4, 0, {u"Second"});
  block.AddMark(3, 4, 0, {u"Third", u"x"});  // more than the name
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  const auto root = ExportedDocument(doc.Build());
  ASSERT_TRUE(root);
  // The third mark's data hold more than a name, so no start is written, yet the mark still takes
  // id 2 and its end appears after "three".
  EXPECT_EQ(Describe(*First(*root, "w:body/w:p")),
            "{bs 0 First}one{be 0}{bs 1 Second}two{be 1} three{be 2}.");
}

// The upper 16 bits of the value choose the number format and the marked text stays as the field's
// result.
TEST(FieldExport, PageNumbers) {
  struct Case {
    std::uint32_t value;
    std::string expected;
  };
  // An upper half without a format of its own falls back to Arabic: 0xFFFF0000 has 0xFFFF there,
  // and the value 1 has 0. Only a value that is zero as a whole drops the field, which is why 1
  // and 0 are both listed.
  const Case cases[] = {
      {6u << 16 | 1, R"(A <begin>[ PAGE \* ROMAN \* MERGEFORMAT ]<sep>link<end> B)"},
      {7u << 16, R"(A <begin>[ PAGE \* roman \* MERGEFORMAT ]<sep>link<end> B)"},
      {4u << 16, R"(A <begin>[ PAGE \* alphabetic \* MERGEFORMAT ]<sep>link<end> B)"},
      {5u << 16, R"(A <begin>[ PAGE \* ALPHABETIC \* MERGEFORMAT ]<sep>link<end> B)"},
      {1, R"(A <begin>[ PAGE \* Arabic \* MERGEFORMAT ]<sep>link<end> B)"},
      {0xFFFF0000u, R"(A <begin>[ PAGE \* Arabic \* MERGEFORMAT ]<sep>link<end> B)"},
      {0, "A link B"},
  };
  for (const Case& c : cases) {
    // This kind takes everything from the value, so the entry carries no strings.
    const auto root = ExportMarked(3, [&](TestBlock& b) { b.AddMark(1, 3, c.value, {}); });
    ASSERT_TRUE(root);
    EXPECT_EQ(Describe(*First(*root, "w:body/w:p")), c.expected) << c.value;
  }
}

TEST(FieldExport, RawInstructions) {
  // The instruction is passed through with one space added on each side. Unlike in a hyperlink
  // target, its backslash is not doubled.
  EXPECT_EQ(MarkedParagraph(8, u"DATE \\@ \"d.M.yyyy\""), R"(A <begin>[ DATE \@ "d.M.yyyy" ]<sep>link<end> B)");
  // An odd length opens the field without an instruction.
  const auto odd = ExportMarked(8, [&](TestBlock& b) { b.AddRawMark(1, 8, 0, Utf16Bytes(u"DATE")); });
  ASSERT_TRUE(odd);  // 8 bytes: even
  // Eight bytes of text plus one make nine, which is not a whole number of UTF-16 units. The field
  // still opens and closes around the text, but both the instruction and the separator are
  // missing.
  const auto root = ExportMarked(8, [&](TestBlock& b) {
    Bytes data = Utf16Bytes(u"DATE");
    data.push_back(0);
    b.AddRawMark(1, 8, 0, data);
  });
  ASSERT_TRUE(root);
  EXPECT_EQ(Describe(*First(*root, "w:body/w:p")), "A <begin>link<end> B");
  // No NUL within the data: the instruction ends with the data.
  EXPECT_EQ(Describe(*First(*odd, "w:body/w:p")), "A <begin>[ DATE ]<sep>link<end> B");
}

TEST(FieldExport, AnInstructionThatCannotBeWrittenFailsTheExport) {
  // A raw instruction that is empty, and a form field of a type the data
  // writer does not know are the only failures; the first is reachable.
  TestBlock block;
  // An empty raw instruction stops the whole export, whereas an empty link target, or general
  // field data without a keyword, merely leaves plain text.
  TestRun run{u"x", 1, 1, 8};
  block.AddRuns({run});
  block.AddMark(1, 8, 0, {u""});
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  // Export is called directly because the result code is what matters; the other tests go through
  // ExportedDocument and look at the XML.
  EXPECT_EQ(Export(doc.Build()).code, 9);
}

// The first string is the keyword, the following ones its arguments, and an empty string closes
// the list. The keyword is matched without regard to case but written as it came, so "page" stays
// in lower case.
TEST(FieldExport, GeneralFieldsByKeyword) {
  struct Case {
    std::vector<std::u16string> strings;
    std::string expected;
  };
  // Three outcomes are covered. PAGE gets a separator and keeps the marked text as its result. XE,
  // TC and PRIVATE have no result, so no separator is written and the text simply follows the
  // instruction. EMBED, SHAPE and keywords that are unknown, too long or too short give no field,
  // only the text. Arguments are joined with single spaces.
  const Case cases[] = {
      {{u"PAGE", u"\\* roman", u""}, R"(A <begin>[ PAGE \* roman ]<sep>link<end> B)"},
      {{u"page", u""}, R"(A <begin>[ page ]<sep>link<end> B)"},
      {{u"XE", u"\"entry\"", u""}, R"(A <begin>[ XE "entry" ]link<end> B)"},
      {{u"TC", u"\"t\"", u""}, R"(A <begin>[ TC "t" ]link<end> B)"},
      {{u"PRIVATE", u""}, R"(A <begin>[ PRIVATE ]link<end> B)"},
      {{u"EMBED", u"Package", u""}, "A link B"},
      {{u"SHAPE", u""}, "A link B"},
      {{u"NOSUCHFIELD", u""}, "A link B"},
      {{u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", u""}, "A link B"},
      {{u"PA", u""}, "A link B"},  // too short
  };
  for (const Case& c : cases) {
    const auto root = ExportMarked(7, [&](TestBlock& b) {
      // The views borrow from the case's strings, which outlive the export call.
      std::vector<std::u16string_view> views(c.strings.begin(), c.strings.end());
      b.AddMark(1, 7, 0, views);
    });
    ASSERT_TRUE(root);
    EXPECT_EQ(Describe(*First(*root, "w:body/w:p")), c.expected) << platform::ToUtf8(c.strings[0]);
  }
  // Data that begin with a NUL write nothing.
  const auto root = ExportMarked(7, [&](TestBlock& b) { b.AddRawMark(1, 7, 0, Utf16Bytes(std::u16string(u"\0PAGE\0\0", 7))); });
  ASSERT_TRUE(root);
  // The explicit length of 7 in the raw data is needed because a string built from the bare
  // literal would stop at its leading NUL and be empty.
  EXPECT_EQ(Describe(*First(*root, "w:body/w:p")), "A link B");
}

// The w:ffData of the paragraph's form field, with the paragraph in short.
struct FormField {
  // Owns the tree that `data` points into, so the two have to stay together: `data` is valid only
  // as long as this root lives.
  std::unique_ptr<XmlNode> root;
  const XmlNode* data = nullptr;
  std::string paragraph;
};

// The marked text is "result", so the short form shows whether the field kept or dropped it. If
// the export gives no document, `data` stays null and the caller's ASSERT_TRUE stops the test
// before anything is read through it.
FormField ExportFormField(std::vector<std::u16string> strings) {
  FormField f;
  f.root = ExportMarked(
      7,
      [&](TestBlock& b) {
        std::vector<std::u16string_view> views(strings.begin(), strings.end());
        b.AddMark(1, 7, 0, views);
      },
      u"result");
  if (!f.root) return f;
  const XmlNode* p = First(*f.root, "w:body/w:p");
  f.data = First(*p, "w:r/w:fldChar/w:ffData");
  f.paragraph = Describe(*p);
  return f;
}

// Neither the separator nor the marked text is written for these two, because the state lives in
// the form data. Options are accepted in two spellings, a backslash switch with a value and a w:
// element with w:val, and a bare word such as "checked" works as well.
TEST(FieldExport, CheckBoxesAndDropDownsSkipTheirResults) {
  const FormField box = ExportFormField({u"FORMCHECKBOX", u"checked", u""});
  ASSERT_TRUE(box.data);
  EXPECT_EQ(box.paragraph, "A <begin>[ FORMCHECKBOX ]<end> B");
  EXPECT_EQ(box.data->ChildNames(), "w:name w:enabled w:calcOnExit w:checkBox");
  // An on/off element without w:val means on, so enabled is on by presence alone, while calcOnExit
  // has to say 0 to be off. The bare "checked" below is written the same way.
  EXPECT_EQ(First(*box.data, "w:enabled")->attributes.size(), 0u);
  EXPECT_EQ(First(*box.data, "w:calcOnExit")->Attr("w:val"), "0");
  const XmlNode* check = First(*box.data, "w:checkBox");
  EXPECT_EQ(check->ChildNames(), "w:sizeAuto w:default w:checked");
  EXPECT_FALSE(First(*check, "w:checked")->HasAttr("w:val"));
  EXPECT_EQ(First(*check, "w:default")->Attr("w:val"), "0");

  // "on" is normalized to 1, and an explicit 0 for checked is kept as a value rather than dropping
  // the element.
  const FormField sized = ExportFormField({u"FORMCHECKBOX", u"\\size 24", u"\\default on", u"\\checked 0", u""});
  ASSERT_TRUE(sized.data);
  const XmlNode* sized_box = First(*sized.data, "w:checkBox");
  EXPECT_EQ(sized_box->ChildNames(), "w:size w:default w:checked") << "a size, or the automatic size";
  EXPECT_EQ(First(*sized_box, "w:size")->Attr("w:val"), "24");
  EXPECT_EQ(First(*sized_box, "w:default")->Attr("w:val"), "1");
  EXPECT_EQ(First(*sized_box, "w:checked")->Attr("w:val"), "0");

  const FormField list = ExportFormField({u"FORMDROPDOWN", u"w:listEntry w:val=\"One\"", u"w:listEntry w:val=\"Two\"",
                                          u"w:result w:val=\"1\"", u"w:name w:val=\"A&amp;B&bogus;\"",
                                          u"\\default 1", u""});
  ASSERT_TRUE(list.data);
  EXPECT_EQ(list.paragraph, "A <begin>[ FORMDROPDOWN ]<end> B");
  // Attr gives the value after XML parsing. The known entity &amp; was decoded from the input,
  // while &bogus; is not an entity and survives as literal text.
  EXPECT_EQ(First(*list.data, "w:name")->Attr("w:val"), "A&B&bogus;");
  const XmlNode* dd = First(*list.data, "w:ddList");
  // The output order is fixed and does not follow the input, where the entries come before the
  // result and the default.
  EXPECT_EQ(dd->ChildNames(), "w:result w:default w:listEntry w:listEntry");
  EXPECT_EQ(First(*dd, "w:default")->Attr("w:val"), "1");
  EXPECT_EQ(First(*dd, "w:listEntry[2]")->Attr("w:val"), "Two");
  EXPECT_EQ(First(*dd, "w:result")->Attr("w:val"), "1");
}

// Unlike the check box and the list, a text input has a separator and keeps the marked text, since
// that text is its content.
TEST(FieldExport, TextInputsKeepTheirResult) {
  const FormField text = ExportFormField({u"FORMTEXT", u"\\type date", u"\\default \"1 May\"", u"\\maxLength 10",
                                          u"\\format \"d MMM\"", u"\\name Birthday", u"\\calcOnExit", u"\\enabled off",
                                          u""});
  ASSERT_TRUE(text.data);
  EXPECT_EQ(text.paragraph, "A <begin>[ FORMTEXT ]<sep>result<end> B");
  EXPECT_EQ(First(*text.data, "w:name")->Attr("w:val"), "Birthday");
  EXPECT_EQ(First(*text.data, "w:enabled")->Attr("w:val"), "0");
  EXPECT_EQ(First(*text.data, "w:calcOnExit")->attributes.size(), 0u);
  const XmlNode* input = First(*text.data, "w:textInput");
  // Again an order of the writer's own: the input also has name, calcOnExit and enabled after the
  // format, and those go outside w:textInput. Quotes around a value are removed, so "1 May" keeps
  // its space but loses the quotes, and an unquoted 10 is taken as it is.
  EXPECT_EQ(input->ChildNames(), "w:type w:default w:maxLength w:format");
  EXPECT_EQ(First(*input, "w:default")->Attr("w:val"), "1 May");
  EXPECT_EQ(First(*input, "w:format")->Attr("w:val"), "d MMM");
  EXPECT_EQ(First(*input, "w:maxLength")->Attr("w:val"), "10");
  EXPECT_EQ(First(*input, "w:type")->Attr("w:val"), "date");

  const FormField plain = ExportFormField({u"FORMTEXT", u""});
  ASSERT_TRUE(plain.data);
  // Without options the name element is still written, with an empty value, and w:textInput is
  // there but has no children.
  EXPECT_EQ(First(*plain.data, "w:name")->Attr("w:val"), "");
  EXPECT_EQ(First(*plain.data, "w:textInput")->children.size(), 0u);
}

TEST(FieldExport, HostileMarksAreBounded) {
  // Marks that no run names, runs whose mark is missing or of another kind,
  // marks of unknown kinds and many marks of one id.
  TestBlock block;
  // Run a names mark 9, which has no entry. Run b asks for mark 2 as kind 4, but the entry is kind
  // 1, so only an end with id 0 appears. Run c finds its entry, but kind 99 is unknown. All three
  // keep their text.
  block.AddRuns({TestRun{u"a", 1, 9, 1}, TestRun{u"b", 1, 2, 4}, TestRun{u"c", 1, 3, 99}, TestRun{u"d", 1, 65535, 1}});
  block.AddMark(2, 1, 0, {u"http://wrong.kind/"});
  block.AddMark(3, 99, 0, {u"x"});
  // 65535 is the largest 16-bit value, and 2000 entries share it. The single run that names it has
  // to yield exactly one field.
  for (int i = 0; i < 2000; ++i) block.AddMark(65535, 1, 0, {u"http://h/"});
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  const auto root = ExportedDocument(doc.Build());
  ASSERT_TRUE(root);
  EXPECT_EQ(Describe(*First(*root, "w:body/w:p")), R"(ab{be 0}c<begin>[ HYPERLINK "http://h/" ]<sep>d<end>)");
}

TEST(FieldExport, AFieldOverTwoParagraphsEndsInTheSecond) {
  struct Case {
    std::uint8_t kind;
    std::vector<std::u16string> data;
    std::string first, second;
  };
  const Case cases[] = {
      {1, {u"http://h/"}, R"(<begin>[ HYPERLINK "http://h/" ]<sep>one)", "two<end> three"},
      {4, {u"Both"}, "{bs 0 Both}one", "two{be 0} three"},
      {7, {u"FORMCHECKBOX", u"checked", u""}, "<begin>[ FORMCHECKBOX ]", "<end> three"},
  };
  for (const Case& c : cases) {
    TestBlock block;
    // Each AddRuns call makes a paragraph of its own. Both name mark 1, so the field stays open
    // over the paragraph break and is closed only when the unmarked " three" begins.
    block.AddRuns({TestRun{u"one", 1, 1, c.kind}});
    block.AddRuns({TestRun{u"two", 1, 1, c.kind}, TestRun{u" three"}});
    std::vector<std::u16string_view> views(c.data.begin(), c.data.end());
    block.AddMark(1, c.kind, 0, views);
    TestDocument doc;
    doc.AddBlock(block);
    doc.AddPageFormat();
    const auto root = ExportedDocument(doc.Build());
    ASSERT_TRUE(root);
    // For the check box both "one" and "two" are dropped, so skipping the result has to carry on
    // into the second paragraph until the end is written. The cast prints the kind as a number,
    // since a std::uint8_t would be streamed as a character.
    EXPECT_EQ(Describe(*First(*root, "w:body/w:p[1]")), c.first) << int(c.kind);
    EXPECT_EQ(Describe(*First(*root, "w:body/w:p[2]")), c.second) << int(c.kind);
  }
}

}  // namespace
}  // namespace exportfx
