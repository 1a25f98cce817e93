/*
 * Builds small XML trees through XmlDocument, saves them and compares the bytes with text worked
 * out by hand. Part lays down the declaration and a root, the tests hang elements and text below
 * it, and Body saves the document and strips the declaration and the closing line break before the
 * comparison. HrOf turns a thrown ComError into its HRESULT, so that refused calls can be checked
 * like return values. Where two ways of building a tree should write the same, both trees are
 * built by the same steps and their output is compared. The last test hands the saved bytes to
 * libxml2 and, when it is installed, to xmllint.
 */
#include "platform/xml_dom.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/unicode.h"
#include "support/test_support.h"
#include "support/test_system.h"

namespace {

using platform::XmlBuffer;
using platform::XmlDocument;
using platform::XmlElement;
using platform::XmlNode;

// Single-quoted, unlike kDeclaration below: saving rewrites the quotes, so the comparison in Body
// checks that step too.
constexpr std::u16string_view kDeclarationData = u"version='1.0' encoding='UTF-8' standalone='yes'";
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr std::u16string_view kW = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::u16string_view kR = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::u16string_view kWp = u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::u16string_view kTypes = u"http://schemas.openxmlformats.org/package/2006/content-types";

std::string Saved(const XmlDocument& document) {
  // The buffer ends with this function, so the result is a copy of what it holds.
  XmlBuffer buffer;
  document.Save(buffer);
  return std::string(buffer.View());
}

// A document with the declaration and a root, as the part writers begin one.
struct Part {
  // An empty root_uri makes a root in no namespace. The declaration goes in ahead of the root
  // because XML allows it only at the very start of a document.
  explicit Part(std::u16string_view root_name, std::u16string_view root_uri = {}) {
    doc.AppendChild(doc.CreateProcessingInstruction(u"xml", kDeclarationData));
    root = doc.CreateElement(root_name, root_uri);
    doc.AppendChild(root);
  }
  // The child is attached while still empty; tests give it attributes and content afterwards
  // through the returned pointer.
  XmlElement* Add(XmlElement* parent, std::u16string_view name, std::u16string_view uri) {
    XmlElement* child = doc.CreateElement(name, uri);
    doc.AppendChild(parent, child);
    return child;
  }
  void Text(XmlElement* parent, std::u16string_view text) { doc.AppendChild(parent, doc.CreateTextNode(text)); }
  std::string Body() const {
    // kDeclaration includes its own CR LF, 57 bytes in all. With a root written as <r/>, 57 + 4 +
    // 2 = 63 bytes are saved and 63 - 57 - 2 = 4 are returned. The checks are EXPECT because the
    // ASSERT macros need a function that returns void.
    const std::string saved = Saved(doc);
    EXPECT_EQ(saved.substr(0, kDeclaration.size()), kDeclaration);
    EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
    return saved.substr(kDeclaration.size(), saved.size() - kDeclaration.size() - 2);
  }
  XmlDocument doc;
  XmlElement* root;
};

// A main document whose root declares its namespaces, as the part writers
// make one.
struct WordPart : Part {
  // The order of the two declarations is the order kWordRoot spells them in; swapping them breaks
  // the comparisons that use it.
  WordPart() : Part(u"w:document", kW) {
    doc.SetAttribute(root, u"xmlns:w", kW);
    doc.SetAttribute(root, u"xmlns:r", kR);
  }
};
// The HRESULT of the ComError that `call` throws; S_OK when it returns.
HRESULT HrOf(const std::function<void()>& call) {
  // Only ComError is caught. An exception of another type leaves this function instead of passing
  // for an HRESULT.
  try {
    call();
  } catch (const platform::ComError& e) {
    return e.Error();
  }
  return S_OK;
}

// Left open after the last attribute, so that a test can add "/>" for an empty root or ">" for one
// with content.
const std::string kWordRoot =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

TEST(XmlDom, WritesTheDeclarationThenTheRoot) {
  WordPart part;
  EXPECT_EQ(Saved(part.doc),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + kWordRoot + "/>\r\n");

  // Only the declaration's own form is rewritten in double quotes.
  struct Case {
    // In the first case the tab, the outer spaces and the spaces around the equals sign are
    // normalised along with the quotes. "odd" has no value, so that data stays as given, and so
    // does a value that itself holds a double quote. Empty data leaves no space after the target,
    // and a target other than xml is not rewritten.
    std::u16string_view target, data;
    std::string_view saved;
  } cases[] = {
      {u"xml", u" version=\"1.0\"\tencoding = 'UTF-8' ", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {u"xml", u"version='1.0' odd", "<?xml version='1.0' odd?>"},
      {u"xml", u"v='\"'", "<?xml v='\"'?>"},
      {u"xml", u"", "<?xml?>"},
      {u"pi", u"a='1'", "<?pi a='1'?>"},
  };
  for (const Case& c : cases) {
    // These documents have no root at all: saving still writes the instruction and the closing
    // line break.
    XmlDocument doc;
    doc.AppendChild(doc.CreateProcessingInstruction(c.target, c.data));
    EXPECT_EQ(Saved(doc), std::string(c.saved) + "\r\n");
  }
}

TEST(XmlDom, KeepsIndentationAndTextAsGiven) {
  WordPart part;
  // White space is written only where a text node supplies it. The w:p and w:t below get none
  // between them, so they stay on one line.
  part.Text(part.root, u"\n\t");
  XmlElement* body = part.Add(part.root, u"w:body", kW);
  part.Text(part.root, u"\n");
  part.Text(body, u"\n\t\t");
  XmlElement* t = part.Add(part.Add(body, u"w:p", kW), u"w:t", kW);
  part.Text(body, u"\n\t");
  // The xml prefix is bound by the XML namespace rules themselves, so no declaration for it
  // appears in the output.
  part.doc.SetAttribute(t, u"xml:space", u"preserve");
  part.doc.SetText(t, u"  two  spaces \n");
  EXPECT_EQ(part.Body(),
            kWordRoot + ">\n"
            "\t<w:body>\n"
            "\t\t<w:p><w:t xml:space=\"preserve\">  two  spaces \n</w:t></w:p>\n"
            "\t</w:body>\n"
            "</w:document>");
}

TEST(XmlDom, DeclaresNamespacesWhereTheyAreNotInScope) {
  WordPart part;
  // An element carries its URI and gets a declaration when its prefix is not bound to that URI at
  // that point. The root binds w and r only, so wp has to be declared below it, and the binding
  // ends with the element that declares it.
  XmlElement* drawing = part.Add(part.root, u"w:drawing", kW);
  XmlElement* inline_ = part.Add(drawing, u"wp:inline", kWp);
  part.Add(inline_, u"wp:extent", kWp);                   // bound by its parent
  XmlElement* anchor = part.Add(drawing, u"wp:anchor", kWp);  // a sibling: declared again
  XmlElement* other = part.Add(anchor, u"w:x", u"urn:other");  // the same prefix rebound
  part.Add(other, u"w:y", kW);                                   // and bound back
  XmlElement* link = part.Add(part.root, u"w:hyperlink", kW);
  part.doc.SetAttribute(link, u"r:id", u"rId00001");            // relies on the root
  XmlElement* graphic = part.Add(part.root, u"a:graphic", u"urn:a");
  // Set before the declaration to show that a declaration made as an attribute keeps its place
  // among the attributes: b comes first in the output.
  part.doc.SetAttribute(graphic, u"b", u"1");
  part.doc.SetAttribute(graphic, u"xmlns:a", u"urn:a");         // declared by its own attribute
  EXPECT_EQ(part.Body(),
            kWordRoot + ">"
            "<w:drawing>"
            "<wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
            "<wp:extent/></wp:inline>"
            "<wp:anchor xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
            "<w:x xmlns:w=\"urn:other\">"
            "<w:y xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"
            "</w:x></wp:anchor></w:drawing>"
            "<w:hyperlink r:id=\"rId00001\"/>"
            "<a:graphic b=\"1\" xmlns:a=\"urn:a\"/>"
            "</w:document>");
}

TEST(XmlDom, HandlesTheDefaultNamespace) {
  Part part(u"Types", kTypes);
  part.Add(part.root, u"Default", kTypes);
  // Inner inherits the cancelled default and needs no declaration, but Back returns to the first
  // URI and must declare it again.
  XmlElement* none = part.Add(part.root, u"Other", u"");  // must not take the default
  XmlElement* inner = part.Add(none, u"Inner", u"");
  part.Add(inner, u"Back", kTypes);
  part.Add(part.root, u"p:q", u"");  // a prefix cannot be unbound: written as it is
  // The attribute already binds the default namespace to the element's URI, so xmlns is written
  // once, not twice.
  XmlElement* own = part.Add(part.root, u"Own", u"urn:own");
  part.doc.SetAttribute(own, u"xmlns", u"urn:own");
  EXPECT_EQ(part.Body(),
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default/>"
            "<Other xmlns=\"\"><Inner>"
            "<Back xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"
            "</Inner></Other>"
            "<p:q/>"
            "<Own xmlns=\"urn:own\"/>"
            "</Types>");

  // With no default namespace in scope there is nothing to cancel, so an empty URI writes no
  // xmlns="" here, unlike Other above.
  Part bare(u"root");
  bare.Add(bare.root, u"child", u"");
  EXPECT_EQ(bare.Body(), "<root><child/></root>");
}

TEST(XmlDom, KeepsAnElementsNamespaceOverAnAttributeThatRebindsItsPrefix) {
  Part part(u"w:document", kW);
  // The URI given when the element was made wins and takes the place of this value. Writing both
  // would repeat an attribute, which is not well-formed XML. The child x shows the same for the
  // default namespace.
  part.doc.SetAttribute(part.root, u"xmlns:w", u"urn:wrong");
  part.doc.SetAttribute(part.root, u"xmlns:r", kR);
  XmlElement* child = part.Add(part.root, u"x", u"urn:x");
  part.doc.SetAttribute(child, u"xmlns", u"urn:y");
  EXPECT_EQ(part.Body(),
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<x xmlns=\"urn:x\"/></w:document>");
}

TEST(XmlDom, EscapesTextAndAttributeValues) {
  Part part(u"r");
  // The same characters go through both escaping rules. An attribute value escapes the double
  // quote and writes tab, LF and CR as references, because a parser would otherwise turn them into
  // spaces; it leaves > alone. Text escapes > and leaves quotes and white space as they are.
  const std::u16string_view value = u"a&b<c>d\"e'f\tg\nh\ri";
  part.doc.SetAttribute(part.root, u"v", value);
  part.Text(part.root, value);
  // The URI ends up in an xmlns attribute that the writer adds, so its & and quotes must be
  // escaped as in an attribute value.
  XmlElement* ns = part.Add(part.root, u"n:e", u"urn:x?a=1&b=\"2\"");
  (void)ns;
  EXPECT_EQ(part.Body(),
            "<r v=\"a&amp;b&lt;c>d&quot;e'f&#9;g&#10;h&#13;i\">a&amp;b&lt;c&gt;d\"e'f\tg\nh\ri"
            "<n:e xmlns:n=\"urn:x?a=1&amp;b=&quot;2&quot;\"/></r>");
}

TEST(XmlDom, DropsForbiddenCharactersEverywhere) {
  // 0x01, 0x1F, 0xFFFE and 0xFFFF vanish. 0xD800 is followed by b and 0xDC00 by another high
  // surrogate, so both are unpaired and become U+FFFD. 0xD83D and 0xDE00 form a pair and become
  // one four-byte character. 0x7F is allowed and stays.
  const std::u16string hostile{u'a', 0x01, 0x1F, 0xFFFE, 0xFFFF, char16_t(0xD800), u'b', char16_t(0xDC00),
                               char16_t(0xD83D), char16_t(0xDE00), 0x7F};
  // The literal is split before b because b is a hexadecimal digit and would be read as part of
  // the escape \xBD.
  const std::string clean = "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xF0\x9F\x98\x80\x7F";
  // Names and URIs are filtered as well as values: the root is written as r, the attribute as v
  // and the URI of x as urn:x.
  Part part(u"r\u0001\uFFFF");
  part.doc.SetAttribute(part.root, u"v\u0002", hostile);
  part.Text(part.root, hostile);
  part.doc.SetText(part.Add(part.root, u"x", u"urn:\u0003x"), hostile);
  EXPECT_EQ(part.Body(), "<r v=\"" + clean + "\">" + clean + "<x xmlns=\"urn:x\">" + clean + "</x></r>");
}

TEST(XmlDom, WritesNumbers) {
  Part part(u"r");
  part.doc.SetAttributeInt(part.root, u"zero", 0);
  // INT32_MIN has no positive counterpart in 32 bits, so a conversion that negates first and
  // prints the digits afterwards would overflow here.
  part.doc.SetAttributeInt(part.root, u"min", INT32_MIN);
  part.doc.SetAttributeInt(part.root, u"max", INT32_MAX);
  // Floats are written with up to seven significant digits: 0.49803921... becomes 0.4980392. A
  // float holds 12345678 exactly, so the 12345680 expected below comes from that rounding, not
  // from the type.
  part.doc.SetAttributeFloat(part.root, u"opacity", 127 / 255.f);
  part.doc.SetAttributeFloat(part.root, u"one", 1.f);
  part.doc.SetAttributeFloat(part.root, u"big", 12345678.f);
  EXPECT_EQ(part.Body(),
            "<r zero=\"0\" min=\"-2147483648\" max=\"2147483647\" opacity=\"0.4980392\" one=\"1\" big=\"12345680\"/>");
}

TEST(XmlDom, ReplacesAnAttributeInItsPlace) {
  Part part(u"r");
  part.doc.SetAttribute(part.root, u"a", u"1");
  part.doc.SetAttributeInt(part.root, u"b", 2);
  // An attribute is found by its name, whichever setter wrote it first. The order in the output is
  // therefore that of the first calls: a, b, c, xmlns:p.
  part.doc.SetAttributeFloat(part.root, u"a", 0.5f);
  part.doc.SetAttribute(part.root, u"c", u"3");
  part.doc.SetAttribute(part.root, u"b", u"two");
  part.doc.SetAttribute(part.root, u"xmlns:p", u"urn:1");
  part.doc.SetAttributeInt(part.root, u"xmlns:p", 7);
  EXPECT_EQ(part.Body(), "<r a=\"0.5\" b=\"two\" c=\"3\" xmlns:p=\"7\"/>");
}

// Names passed by handle behave as their text does, declarations included.
TEST(XmlDom, NameHandlesStandForTheirNames) {
  Part part(u"r");
  const XmlDocument::Name child = part.doc.InternName(u"w:c");
  const XmlDocument::Name value = part.doc.InternName(u"w:val");
  const XmlDocument::Name declaration = part.doc.InternName(u"xmlns:w");
  // Interning the same text again gives an equal handle, so handles can be compared in place of
  // names.
  EXPECT_EQ(part.doc.InternName(u"w:c"), child);
  part.doc.SetAttribute(part.root, declaration, kW);
  for (int i = 0; i < 2; ++i) {
    XmlElement* c = part.doc.CreateElement(child, kW);
    part.doc.AppendChild(part.root, c);
    part.doc.SetAttribute(c, value, u"x");
    part.doc.SetAttributeInt(c, value, i);  // replaces it in its place
    part.doc.SetAttribute(c, u"w:other", u"y");
  }
  EXPECT_EQ(part.Body(), "<r xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                         "<w:c w:val=\"0\" w:other=\"y\"/><w:c w:val=\"1\" w:other=\"y\"/></r>");
  // A declaration set by number keeps the number as its URI text.
  part.doc.SetAttributeInt(part.root, declaration, 7);
  // Only the changed declaration is looked for; what the w:c elements write under it is not
  // compared.
  EXPECT_NE(part.Body().find("xmlns:w=\"7\""), std::string::npos);

  EXPECT_EQ(HrOf([&] { part.doc.InternName(u""); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { part.doc.CreateElement(XmlDocument::Name{}, kW); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { part.doc.SetAttribute(part.root, XmlDocument::Name{}, u"x"); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { part.doc.SetAttributeInt(nullptr, value, 1); }), E_INVALIDARG);
}

// Indentation marks write what text nodes in their places would.
TEST(XmlDom, IndentationMarksWriteWhatTextNodesWould) {
  auto indent = [](std::uint32_t tabs) {
    // What a mark for this depth must write: a line break, then the tabs, cut off at
    // kMaxIndentTabs. A depth of 2 gives a break and two tabs.
    return u"\n" + std::u16string(std::min<std::uint32_t>(tabs, XmlDocument::kMaxIndentTabs), u'\t');
  };
  Part marked(u"r");
  Part texts(u"r");
  for (Part* part : {&marked, &texts}) {
    const bool marks = part == &marked;
    XmlDocument& doc = part->doc;
    auto add = [&](XmlElement* parent, XmlNode* child, std::uint32_t tabs) {
      if (marks) return doc.AppendIndented(parent, child, tabs);
      doc.AppendChild(parent, doc.CreateTextNode(indent(tabs)));
      doc.AppendChild(parent, child);
    };
    // The node must be its parent's last child at this moment: the text variant appends at the end
    // of the parent, and only then do both put the break in the same place.
    auto after = [&](XmlElement* parent, XmlNode* node, std::uint32_t tabs) {
      if (marks) return doc.SetIndentAfter(node, tabs);
      doc.AppendChild(parent, doc.CreateTextNode(indent(tabs)));
    };
    XmlElement* a = doc.CreateElement(u"a", u"");
    add(part->root, a, 1);
    XmlElement* leaf = doc.CreateElement(u"leaf", u"");
    add(a, leaf, 2);
    after(a, leaf, 1);
    add(a, doc.CreateTextNode(u"text"), 300);  // beyond the cap
    XmlElement* b = doc.CreateElement(u"b", u"");
    add(part->root, b, 1);
    after(part->root, b, 0);
    add(part->root, doc.CreateElement(u"c", u""), 0);  // after the closing break, as a text node would be
  }
  EXPECT_EQ(marked.Body(), texts.Body());
  // Comparing the two trees alone would miss a mistake they share, so the start is also checked
  // against literal text. Searching backwards from position 0 can match only at the start.
  EXPECT_EQ(marked.Body().rfind("<r>\n\t<a>\n\t\t<leaf/>\n\t", 0), 0u) << marked.Body();

  // Marks go with a node that SetText detaches, and plain appending clears them.
  Part part(u"r");
  XmlElement* holder = part.Add(part.root, u"h", u"");
  XmlElement* moved = part.doc.CreateElement(u"m", u"");
  // The mark before the element and the one after it are both set, so white space around m in the
  // output would show that either had survived the move.
  part.doc.AppendIndented(holder, moved, 3);
  part.doc.SetIndentAfter(moved, 2);
  part.doc.SetText(holder, u"t");
  part.doc.AppendChild(part.root, moved);
  EXPECT_EQ(part.Body(), "<r><h>t</h><m/></r>");
  // An element that has not been appended anywhere cannot take a mark after it.
  EXPECT_EQ(HrOf([&] { part.doc.SetIndentAfter(part.doc.CreateElement(u"x", u""), 1); }), E_INVALIDARG);
}

// Elements made by kind and appended as new write what the same elements
// appended with indentation marks do (the export's writers make them so).
TEST(XmlDom, NewElementsOfAKindWriteAsIndentedOnes) {
  Part marked(u"w:r", kW);
  Part fresh(u"w:r", kW);
  for (Part* part : {&marked, &fresh}) {
    XmlDocument& doc = part->doc;
    const XmlDocument::Name tab = doc.InternName(u"w:tab");
    // A kind joins a name with a namespace URI, so the same name under urn:x below needs a kind of
    // its own.
    const XmlDocument::ElementKind kind = doc.InternElementKind(tab, kW);
    EXPECT_EQ(doc.InternElementKind(tab, kW), kind);
    auto add = [&](XmlElement* parent, std::uint32_t depth, bool other_namespace) {
      if (part == &marked) {
        XmlElement* element = doc.CreateElement(tab, other_namespace ? u"urn:x" : kW);
        // Must be read before the append; afterwards the last child is the new element itself.
        XmlNode* previous = parent->LastChild();
        doc.AppendIndented(parent, element, depth + 1);
        // The closing indentation belongs after the last child only. Left on the previous one, it
        // would be written in addition to the indentation before the new element.
        if (previous) doc.ClearIndentAfter(previous);
        doc.SetIndentAfter(element, depth);
        return element;
      }
      XmlElement* element =
          doc.CreateElement(other_namespace ? doc.InternElementKind(tab, u"urn:x") : kind);
      // Does in one call what the three steps above do: the first depth indents the element, the
      // second the closing tag that follows while it is the last child.
      doc.AppendNewElement(parent, element, depth + 1, depth);
      return element;
    };
    XmlElement* tabs = add(part->root, 0, false);
    // The middle of the three elements gets the other namespace and the position 720 * 1, which is
    // the element searched for below.
    for (int i = 0; i < 3; ++i) doc.SetAttributeInt(add(tabs, 1, i == 1), doc.InternName(u"w:pos"), 720 * i);
    add(part->root, 0, false);
  }
  EXPECT_EQ(fresh.Body(), marked.Body());
  EXPECT_NE(fresh.Body().find("<w:tab xmlns:w=\"urn:x\" w:pos=\"720\"/>"), std::string::npos) << fresh.Body();

  XmlDocument& doc = fresh.doc;
  XmlElement* attached = fresh.root;
  EXPECT_EQ(HrOf([&] { doc.AppendNewElement(fresh.root, attached, 1, 0); }), E_FAIL);
  EXPECT_EQ(HrOf([&] { doc.AppendNewElement(nullptr, doc.CreateElement(u"x", u""), 1, 0); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { doc.CreateElement(XmlDocument::ElementKind{}); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { doc.InternElementKind(XmlDocument::Name{}, kW); }), E_INVALIDARG);
}

TEST(XmlDom, WritesEmptyElementsShortAndSetTextReplacesChildren) {
  Part part(u"r");
  XmlElement* empty = part.Add(part.root, u"e", u"");
  // Setting empty text adds no child, so e keeps the short form. An empty text node appended by
  // hand, as in z at the end, does count as a child and gives separate opening and closing tags.
  part.doc.SetText(empty, u"");
  XmlElement* emptied = part.Add(part.root, u"t", u"");
  XmlElement* moved = part.Add(emptied, u"m", u"");
  part.Text(emptied, u"old");
  part.doc.SetText(emptied, u"new");
  part.doc.AppendChild(part.root, moved);  // detached by SetText, free to go elsewhere
  part.Text(part.Add(part.root, u"z", u""), u"");
  EXPECT_EQ(part.Body(), "<r><e/><t>new</t><m/><z></z></r>");
  EXPECT_TRUE(moved->IsAttached());
}

TEST(XmlDom, RefusesTreesThatCannotBeWritten) {
  Part part(u"r");
  XmlDocument& doc = part.doc;
  XmlElement* a = doc.CreateElement(u"a", u"");
  XmlElement* b = doc.CreateElement(u"b", u"");
  doc.AppendChild(a, b);
  // The calls below must fail without side effects, so the output is kept for comparison. Requests
  // that break the shape of the tree give E_FAIL; null pointers and empty names give E_INVALIDARG.
  const std::string before = Saved(doc);
  EXPECT_EQ(HrOf([&] { doc.AppendChild(b, a); }), E_FAIL);  // a cycle
  EXPECT_EQ(HrOf([&] { doc.AppendChild(a, a); }), E_FAIL);
  EXPECT_EQ(HrOf([&] { doc.AppendChild(part.root, b); }), E_FAIL);  // attached already
  EXPECT_EQ(HrOf([&] { doc.AppendChild(a); }), E_FAIL);             // a second root
  EXPECT_EQ(HrOf([&] { doc.AppendChild(doc.CreateTextNode(u"x")); }), E_FAIL);
  EXPECT_EQ(HrOf([&] { doc.AppendChild(doc.CreateProcessingInstruction(u"xml", kDeclarationData)); }), E_FAIL);
  // A processing instruction is accepted by the document but not as a child of an element.
  EXPECT_EQ(HrOf([&] { doc.AppendChild(a, doc.CreateProcessingInstruction(u"pi", u"")); }), E_FAIL);
  EXPECT_EQ(HrOf([&] { doc.CreateElement(u"", u"urn:x"); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { doc.SetAttribute(a, u"", u"v"); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { doc.SetAttributeInt(nullptr, u"n", 1); }), E_INVALIDARG);
  EXPECT_EQ(HrOf([&] { doc.AppendChild(nullptr, b); }), E_INVALIDARG);
  EXPECT_EQ(Saved(doc), before);

  // The refused calls left a and b as they were: a still holds b and can still be attached.
  doc.AppendChild(part.root, a);
  EXPECT_EQ(part.Body(), "<r><a><b/></a></r>");
}

TEST(XmlDom, AnswersItsTreeAndNamespaces) {
  Part part(u"w:document", kW);
  XmlElement* child = part.Add(part.root, u"w:body", part.root->NamespaceUri());
  EXPECT_EQ(child->QualifiedName(), u"w:body");
  EXPECT_EQ(child->NamespaceUri(), kW);
  EXPECT_EQ(part.doc.CreateElement(u"x", u"")->NamespaceUri(), u"");
  EXPECT_EQ(part.doc.Root(), part.root);
  EXPECT_EQ(part.root->FirstChild(), child);
  EXPECT_EQ(part.doc.FirstChild()->Kind(), platform::XmlNodeKind::kProcessingInstruction);
  EXPECT_EQ(part.doc.FirstChild()->NextSibling(), part.root);
}

TEST(XmlDom, StoresEachNameAndUriOnce) {
  XmlDocument doc;
  XmlElement* root = doc.CreateElement(u"w:document", kW);
  doc.AppendChild(root);
  constexpr int kCount = 20000;
  std::u16string name = u"w:p";
  for (int i = 0; i < kCount; ++i) {
    XmlElement* p = doc.CreateElement(name, std::u16string(kW));  // fresh strings every time
    doc.SetAttributeInt(p, u"w:val", i);
    doc.AppendChild(root, p);
  }
  // An element (64 bytes) and an attribute record (32 bytes) each, with room
  // for the arena's last half-used block.
  EXPECT_LT(doc.ArenaBytes(), kCount * 96 + 1024 * 1024);
}

TEST(XmlDom, SavesDeepTreesWithoutRecursion) {
  XmlDocument doc;
  XmlElement* parent = doc.CreateElement(u"d", u"");
  doc.AppendChild(parent);
  constexpr int kDepth = 300000;
  for (int i = 1; i < kDepth; ++i) {
    XmlElement* child = doc.CreateElement(u"d", u"");
    doc.AppendChild(parent, child);
    parent = child;
  }
  const std::string saved = Saved(doc);
  // Each of the 299999 outer elements takes 3 bytes to open and 4 to close, the innermost <d/>
  // takes 4 and the line break 2: 2099999 in all. The innermost element therefore starts at 299999
  // * 3 = 899997.
  EXPECT_EQ(saved.size(), (kDepth - 1) * 7u + 4 + 2);
  EXPECT_EQ(saved.substr((kDepth - 1) * 3u, 12), "<d/></d></d>");
  EXPECT_EQ(saved.substr(saved.size() - 6), "</d>\r\n");
}

// A sink that keeps every piece.
class Collect final : public platform::XmlSink {
 public:
  void Write(const std::uint8_t* data, std::size_t size) override {
    // The largest piece is recorded so that a test can check how much is handed over at once.
    largest = std::max(largest, size);
    text.append(reinterpret_cast<const char*>(data), size);
  }
  std::string text;
  std::size_t largest = 0;
};

TEST(XmlDom, WritesTheSameBytesIntoASinkAndABuffer) {
  Part part(u"r");
  // A long text with a surrogate pair across every place a chunk could end.
  std::u16string text;
  // An emoji takes 4 bytes and "<&x" takes 10 once escaped, so the text comes to 319996 bytes and
  // needs at least five pieces of 64 KB.
  for (int i = 0; i < 40000; ++i) text += (i % 3 == 0) ? std::u16string(u"\U0001F600") : std::u16string(u"<&x");
  part.Text(part.root, text);
  // Twenty units end after "<&", not inside a surrogate pair. A cut pair would write U+FFFD and
  // break the check for it below.
  for (int i = 0; i < 3000; ++i) part.doc.SetAttribute(part.Add(part.root, u"e", u"urn:e"), u"v", text.substr(0, 20));

  Collect sink;
  part.doc.Save(sink);
  const std::string saved = Saved(part.doc);
  EXPECT_EQ(sink.text, saved);
  EXPECT_LE(sink.largest, 64u * 1024);
  EXPECT_EQ(saved.find("\xEF\xBF\xBD"), std::string::npos);  // no pair was split

  XmlBuffer reused;
  // Saving again into the same buffer must replace its content, not add to it.
  part.doc.Save(reused);
  part.doc.Save(reused);
  EXPECT_EQ(reused.View(), saved);
}

// Every UTF-16 unit, lone surrogates and all, in text, attribute values and
// namespace URIs; the saved part must parse and give back the text cleaned
// of what XML cannot hold.
TEST(XmlDom, SavedHostileTextParsesAndReadsBack) {
  std::u16string hostile;
  // In ascending order exactly one pair arises, 0xDBFF followed by 0xDC00; the other surrogates
  // stay alone. The tail adds a second pair, the sequence ]]> that text may not contain unescaped,
  // and both forms of line ending with CR.
  for (std::uint32_t c = 0; c <= 0xFFFF; ++c) hostile += static_cast<char16_t>(c);
  hostile += u"\U0010FFFF]]>\r\n\r";
  std::u16string clean;  // what a reader must see in an attribute value
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const char16_t c = hostile[i];
    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < hostile.size() && hostile[i + 1] >= 0xDC00 &&
                      hostile[i + 1] < 0xE000;
    if (pair) {
      clean += c;
      // Steps over the low half, which would otherwise be met again as a lone surrogate and add a
      // U+FFFD.
      clean += hostile[++i];
    } else if (c >= 0xD800 && c < 0xE000) {
      clean += u'\uFFFD';
    } else if ((c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && c != 0xFFFE && c != 0xFFFF) {
      clean += c;
    }
  }
  std::string clean_text = platform::ToUtf8(clean);  // in text a reader turns CR LF and CR into LF
  // CR LF pairs must go first. Turning single CRs into LF beforehand would make two line breaks
  // out of one pair.
  for (std::size_t at; (at = clean_text.find("\r\n")) != std::string::npos;) clean_text.erase(at, 1);
  for (char& c : clean_text)
    if (c == '\r') c = '\n';

  WordPart part;
  part.doc.SetAttribute(part.root, u"w:val", hostile);
  // Added before x:y because the check below reads the root's first child as this text.
  part.Text(part.root, hostile);
  part.Add(part.root, u"x:y", u"urn:\u0001a\uFFFE&b");
  XmlBuffer buffer;
  part.doc.Save(buffer);

  testsupport::TempFile file("hostile.xml");
  testsupport::WriteBinaryFile(file.Path(), std::vector<std::uint8_t>(buffer.Data(), buffer.Data() + buffer.Size()));

  xmlDocPtr parsed = xmlReadMemory(reinterpret_cast<const char*>(buffer.Data()), static_cast<int>(buffer.Size()),
                                   nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  ASSERT_NE(parsed, nullptr);
  xmlNodePtr root = xmlDocGetRootElement(parsed);
  // Looked up by namespace URI, not by prefix, so the declaration on the root is tested as well.
  // The returned string is a copy that has to be released with xmlFree.
  xmlChar* value = xmlGetNsProp(root, BAD_CAST "val", BAD_CAST "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(platform::ToUtf8(clean) == reinterpret_cast<const char*>(value));
  xmlFree(value);
  ASSERT_NE(root->children, nullptr);
  EXPECT_TRUE(clean_text == reinterpret_cast<const char*>(root->children->content));
  xmlFreeDoc(parsed);

  // The checks with libxml2 have already run by now; without the tool only the second opinion on
  // the file is skipped.
  if (!testsupport::HaveTool("/usr/bin/xmllint")) GTEST_SKIP() << "xmllint is not installed";
  std::string output;
  // Error output is merged into the captured text, so the check for empty output also catches a
  // warning that leaves the exit code at 0.
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/xmllint --noout '" + file.Path() + "' 2>&1", &output), 0);
  EXPECT_EQ(output, "");
}

}  // namespace
