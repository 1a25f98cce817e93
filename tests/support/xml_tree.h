// A small element tree of a parsed XML part, for assertions by path
// ("w:body/w:p[2]/w:r/w:t") instead of comparisons of whole files. Names
// are qualified names as written; the tree is read with the filter's own
// event reader.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct XmlNode {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // the character data directly inside the element
  std::vector<std::unique_ptr<XmlNode>> children;
  const XmlNode* parent = nullptr;

  // The value of an attribute, empty when it is not there.
  std::string Attr(const std::string& attribute) const;
  bool HasAttr(const std::string& attribute) const { return attributes.count(attribute) != 0; }
  // The names of the child elements in order, joined by blanks.
  std::string ChildNames() const;
  // The position of this element among its parent's children, 0-based.
  std::size_t Index() const;
};

// Parses `xml`; the result is the root element, null when it does not parse.
std::unique_ptr<XmlNode> ParseXmlTree(std::string_view xml);

// The elements at `path` below `from`: steps separated by "/", each a
// qualified name or "*", optionally followed by "[n]" (1-based among the
// matching children). A leading "//" searches all descendants for the
// first step.
std::vector<const XmlNode*> Select(const XmlNode& from, std::string_view path);
const XmlNode* First(const XmlNode& from, std::string_view path);
std::size_t Count(const XmlNode& from, std::string_view path);

// The attribute `name` of each element at `path`, in order.
std::vector<std::string> AttrOfEach(const XmlNode& from, std::string_view path, const std::string& name);

// The text of every w:t below `node`, in document order.
std::string RunText(const XmlNode& node);

}  // namespace testsupport
