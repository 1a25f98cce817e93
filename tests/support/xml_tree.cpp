/*
 * Builds a tree of elements from the events of a SAX reader and selects nodes in it by simple
 * paths. ParseXmlTree runs a TreeBuilder over the bytes and hands its root to the caller; Select
 * walks the tree one path step at a time, and First, Count and AttrOfEach rest on it. Children are
 * owned by their parent, while parent links and selected nodes are plain pointers, so the root
 * must outlive them.
 */
#include "support/xml_tree.h"

#include <cstdint>
#include <functional>
#include <span>

#include "platform/unicode.h"
#include "platform/xml_sax_reader.h"

namespace testsupport {
namespace {

std::string U8(std::u16string_view text) { return platform::ToUtf8(text); }

// Keeps the innermost open element in current_: a start event hangs a new node below it and makes
// that one current, an end event goes back to the parent. Character data is added to the element
// open at that moment, so text before and after a child is joined in the parent's text.
class TreeBuilder final : public platform::SaxContentHandler {
 public:
  std::unique_ptr<XmlNode> root;

  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startElement(std::u16string_view, std::u16string_view, std::u16string_view qname,
                       const platform::SaxAttributes& attributes) override {
    auto node = std::make_unique<XmlNode>();
    node->name = U8(qname);
    for (int i = 0; i < attributes.getLength(); ++i)
      node->attributes[U8(attributes.getQName(i))] = U8(attributes.getValue(i));
    // Taken before the moves below, which leave `node` null; the element itself stays where it is.
    XmlNode* raw = node.get();
    if (current_) {
      node->parent = current_;
      current_->children.push_back(std::move(node));
    } else {
      root = std::move(node);
    }
    current_ = raw;
    return S_OK;
  }
  HRESULT endElement(std::u16string_view, std::u16string_view, std::u16string_view) override {
    // The parent link is const for users of the tree, but the builder still has to add children
    // and text to that node.
    current_ = const_cast<XmlNode*>(current_->parent);
    return S_OK;
  }
  HRESULT characters(std::u16string_view text) override {
    if (current_) current_->text += U8(text);
    return S_OK;
  }

 private:
  XmlNode* current_ = nullptr;
};

struct Step {
  std::string name;
  std::size_t index = 0;  // 1-based; 0 any
};

Step ParseStep(std::string_view text) {
  Step step;
  const std::size_t open = text.find('[');
  step.name = std::string(text.substr(0, open));
  // stoul stops at the closing bracket: "w:p[2]" gives the name "w:p" and the index 2.
  if (open != std::string_view::npos) step.index = std::stoul(std::string(text.substr(open + 1)));
  return step;
}

bool Matches(const XmlNode& node, const Step& step) { return step.name == "*" || node.name == step.name; }

void Descendants(const XmlNode& node, const Step& step, std::vector<const XmlNode*>& out) {
  std::size_t seen = 0;
  for (const auto& child : node.children) {
    // `seen` counts the matches below one parent, so "//w:p[2]" picks the second w:p of each
    // parent and not the second in the whole tree. A match is added before its own descendants,
    // which keeps document order.
    if (Matches(*child, step) && (step.index == 0 || ++seen == step.index)) out.push_back(child.get());
    Descendants(*child, step, out);
  }
}

}  // namespace

std::string XmlNode::Attr(const std::string& attribute) const {
  const auto it = attributes.find(attribute);
  return it == attributes.end() ? std::string() : it->second;
}

std::string XmlNode::ChildNames() const {
  std::string names;
  for (const auto& child : children) {
    if (!names.empty()) names += ' ';
    names += child->name;
  }
  return names;
}

std::size_t XmlNode::Index() const {
  // The root gives 0, the same as a first child.
  if (!parent) return 0;
  for (std::size_t i = 0; i < parent->children.size(); ++i) {
    if (parent->children[i].get() == this) return i;
  }
  return 0;
}

std::unique_ptr<XmlNode> ParseXmlTree(std::string_view xml) {
  TreeBuilder builder;
  platform::SaxReader reader(&builder, nullptr);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(xml.data());
  if (reader.ParseBytes(std::span<const std::uint8_t>(bytes, xml.size())) != S_OK) return nullptr;
  return std::move(builder.root);
}

std::vector<const XmlNode*> Select(const XmlNode& from, std::string_view path) {
  std::vector<const XmlNode*> current{&from};
  bool deep = false;
  if (path.substr(0, 2) == "//") {
    deep = true;
    path.remove_prefix(2);
  }
  // Each round cuts one step off the front: with "w:body/w:p[2]", `current` goes from `from` to
  // its w:body children, then to the second w:p of each. An empty path selects `from` itself.
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const Step step = ParseStep(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    std::vector<const XmlNode*> next;
    for (const XmlNode* node : current) {
      if (deep) {
        Descendants(*node, step, next);
        continue;
      }
      std::size_t seen = 0;
      for (const auto& child : node->children) {
        if (Matches(*child, step) && (step.index == 0 || ++seen == step.index)) next.push_back(child.get());
      }
    }
    deep = false;
    current = std::move(next);
  }
  return current;
}

const XmlNode* First(const XmlNode& from, std::string_view path) {
  const std::vector<const XmlNode*> found = Select(from, path);
  return found.empty() ? nullptr : found.front();
}

std::size_t Count(const XmlNode& from, std::string_view path) { return Select(from, path).size(); }

std::string RunText(const XmlNode& node) {
  std::string text;
  std::function<void(const XmlNode&)> walk = [&](const XmlNode& n) {
    if (n.name == "w:t") text += n.text;
    for (const auto& child : n.children) walk(*child);
  };
  walk(node);
  return text;
}

std::vector<std::string> AttrOfEach(const XmlNode& from, std::string_view path, const std::string& name) {
  std::vector<std::string> values;
  for (const XmlNode* node : Select(from, path)) values.push_back(node->Attr(name));
  return values;
}

}  // namespace testsupport
