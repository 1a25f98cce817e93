// Builds and saves a main document of about 50 MB the way the part writers
// do (detached elements, indentation text, string and number attributes,
// run text) and reports the time of each step and the memory it took.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/xml_dom.h"

namespace {

using platform::XmlDocument;
using platform::XmlElement;
using Clock = std::chrono::steady_clock;

constexpr std::u16string_view kW = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Adds elements with the line breaks and tabs of an indented file. One string is reused for all
// indentation, so that building it does not need a new buffer for each node.
class Builder {
 public:
  explicit Builder(XmlDocument& doc) : doc_(doc) {}

  // The child is created detached in its parent's namespace, then the indentation is appended,
  // then the child. This order puts the line break before the child's start tag.
  XmlElement* Child(XmlElement* parent, int depth, std::u16string_view name) {
    XmlElement* child = doc_.CreateElement(name, parent->NamespaceUri());
    Indent(parent, depth);
    doc_.AppendChild(parent, child);
    return child;
  }
  // Depth is the number of tabs after the line break: 2 gives a newline and two tabs. Called alone
  // after the last child, with the parent's own depth, it lines up the end tag.
  void Indent(XmlElement* parent, int depth) {
    indent_.assign(1, u'\n');
    indent_.append(static_cast<std::size_t>(depth), u'\t');
    doc_.AppendChild(parent, doc_.CreateTextNode(indent_));
  }

 private:
  XmlDocument& doc_;
  std::u16string indent_;
};

}  // namespace

int main() {
  const std::u16string text =
      u"The quick brown fox jumps over the lazy dog & runs <home> again, \u00E9t\u00E9 \u20AC 42.";
  constexpr int kParagraphs = 120000;

  XmlDocument doc;
  const Clock::time_point build = Clock::now();
  // The XML declaration is added as a processing instruction and has to be the document's first
  // node.
  doc.AppendChild(doc.CreateProcessingInstruction(u"xml", u"version='1.0' encoding='UTF-8' standalone='yes'"));
  XmlElement* root = doc.CreateElement(u"w:document", kW);
  // The prefix declaration is written as an ordinary attribute. The elements below get the same
  // URI from their parent through Child.
  doc.SetAttribute(root, u"xmlns:w", kW);
  doc.AppendChild(root);
  Builder b(doc);
  XmlElement* body = b.Child(root, 1, u"w:body");
  // One paragraph makes 14 elements: 4 for w:p and its properties and 5 for each of the two runs.
  // It also makes 20 indentation nodes, one before each element and 6 before end tags.
  for (int i = 0; i < kParagraphs; ++i) {
    XmlElement* p = b.Child(body, 2, u"w:p");
    XmlElement* ppr = b.Child(p, 3, u"w:pPr");
    doc.SetAttribute(b.Child(ppr, 4, u"w:pStyle"), u"w:val", u"Normal");
    XmlElement* spacing = b.Child(ppr, 4, u"w:spacing");
    doc.SetAttributeInt(spacing, u"w:before", 120);
    doc.SetAttributeInt(spacing, u"w:after", i);
    b.Indent(ppr, 3);
    for (int r = 0; r < 2; ++r) {
      XmlElement* run = b.Child(p, 3, u"w:r");
      XmlElement* rpr = b.Child(run, 4, u"w:rPr");
      doc.SetAttributeInt(b.Child(rpr, 5, u"w:sz"), u"w:val", 24);
      // The two runs get about 0.498 and 0.996, so the conversion of fractions is timed as well as
      // that of whole numbers.
      doc.SetAttributeFloat(b.Child(rpr, 5, u"w:w"), u"w:val", 0.4980392f * static_cast<float>(r + 1));
      b.Indent(rpr, 4);
      XmlElement* t = b.Child(run, 4, u"w:t");
      doc.SetAttribute(t, u"xml:space", u"preserve");
      doc.SetText(t, text);
      b.Indent(run, 3);
    }
    b.Indent(p, 2);
  }
  b.Indent(body, 1);
  b.Indent(root, 0);
  const double build_seconds = Seconds(build);

  platform::XmlBuffer out;
  const Clock::time_point save = Clock::now();
  doc.Save(out);
  const double save_seconds = Seconds(save);

  // The size of the saved output is the base of both rates, so the build rate too is in MiB of
  // finished markup and can only be worked out after Save.
  const double megabytes = static_cast<double>(out.Size()) / (1024.0 * 1024.0);
  std::printf("saved %.1f MiB; arena %.1f MiB\n", megabytes, static_cast<double>(doc.ArenaBytes()) / (1024.0 * 1024.0));
  std::printf("build %.3f s (%.0f MiB/s of output)\n", build_seconds, megabytes / build_seconds);
  std::printf("save  %.3f s (%.0f MiB/s)\n", save_seconds, megabytes / save_seconds);
  return 0;
}
