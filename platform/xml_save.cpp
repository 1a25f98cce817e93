// Saving an XmlDocument: one pass over the tree, without recursion, writing
// UTF-8 straight into the output.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/xml_dom.h"
#include "platform/xml_dom_records.h"
#include "platform/com.h"
#include "platform/xml_text_encoding.h"

namespace platform {

// The stretch of memory that the saver writes into; Refill makes room.
class XmlOutput {
 public:
  std::uint8_t* cur = nullptr;
  std::uint8_t* end = nullptr;

  void Reserve(std::size_t bytes) {
    if (static_cast<std::size_t>(end - cur) < bytes) Refill(bytes);
  }
  // Afterwards at least `bytes` bytes of room follow cur.
  virtual void Refill(std::size_t bytes) = 0;
  virtual void Finish() = 0;

 protected:
  ~XmlOutput() = default;
};

// Writes into the memory of an XmlBuffer, which grows by doubling.
class XmlBufferOutput final : public XmlOutput {
 public:
  explicit XmlBufferOutput(XmlBuffer& buffer) : buffer_(buffer) {
    buffer_.size_ = 0;
    cur = buffer_.data_;
    end = buffer_.data_ + buffer_.capacity_;
  }
  void Refill(std::size_t bytes) override {
    const auto used = static_cast<std::size_t>(cur - buffer_.data_);
    if (bytes > (static_cast<std::size_t>(-1) >> 2) - used) throw std::bad_alloc();
    const std::size_t capacity = std::max({buffer_.capacity_ * 2, used + bytes, kFirstCapacity});
    void* grown = std::realloc(buffer_.data_, capacity);
    if (!grown) throw std::bad_alloc();
    buffer_.data_ = static_cast<std::uint8_t*>(grown);
    buffer_.capacity_ = capacity;
    cur = buffer_.data_ + used;
    end = buffer_.data_ + capacity;
  }
  void Finish() override { buffer_.size_ = static_cast<std::size_t>(cur - buffer_.data_); }

 private:
  static constexpr std::size_t kFirstCapacity = 16 * 1024;
  XmlBuffer& buffer_;
};

// Collects the output in a staging block and hands each full block to a sink.
class XmlSinkOutput final : public XmlOutput {
 public:
  explicit XmlSinkOutput(XmlSink& sink) : sink_(sink) { Allocate(kBlock); }
  void Refill(std::size_t bytes) override {
    Flush();
    if (bytes > capacity_) Allocate(bytes);
  }
  void Finish() override { Flush(); }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;
  void Allocate(std::size_t capacity) {
    block_.reset(new std::uint8_t[capacity]);
    capacity_ = capacity;
    cur = block_.get();
    end = cur + capacity;
  }
  void Flush() {
    const auto used = static_cast<std::size_t>(cur - block_.get());
    if (used) sink_.Write(block_.get(), used);
    cur = block_.get();
  }
  XmlSink& sink_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t capacity_ = 0;
};

class XmlSaver {
 public:
  XmlSaver(const XmlDocument& document, XmlOutput& out)
      : document_(document), out_(out), binding_(document.prefix_count_, nullptr) {}

  void Run() {
    for (const XmlNode* node = document_.FirstChild(); node; node = node->NextSibling()) {
      WriteTree(node);
      Put("\r\n");
    }
    out_.Finish();
  }

  // The pieces of a streamed save (XmlDocument::StreamState).
  // An element's indentation and start tag, with its children to follow.
  void Open(const XmlElement* element) {
    PutIndent(element->indent_before_);
    StartTag(element);
    Put(">");
  }
  // The end tag of an element opened with Open, and what follows it.
  void Close(const XmlElement* element) {
    EndTag(element);
    PutIndent(element->indent_after_);
  }
  void EndTag(const XmlElement* element) {
    const XmlSymbol* name = element->name_->name;
    out_.Reserve(name->utf8_length + 3);
    *out_.cur++ = '<';
    *out_.cur++ = '/';
    PutRaw(name->utf8, name->utf8_length);
    *out_.cur++ = '>';
    EndScope(element);
  }
  void PutIndent(std::uint8_t mark) {
    if (mark == 0) return;
    out_.Reserve(mark);
    *out_.cur++ = '\n';
    std::memset(out_.cur, '\t', mark - 1u);
    out_.cur += mark - 1u;
  }
  void Put(std::string_view text) {
    out_.Reserve(text.size());
    std::memcpy(out_.cur, text.data(), text.size());
    out_.cur += text.size();
  }

  // Writes `root` and everything below it, in document order: down through
  // first children, across through siblings, up through parents. The line
  // break after `root` itself is left out unless `with_after`.
  void WriteTree(const XmlNode* root, bool with_after = true) {
    const XmlNode* node = root;
    open_.clear();
    for (;;) {
      PutIndent(node->indent_before_);
      if (node->Kind() == XmlNodeKind::kElement) {
        const auto* element = static_cast<const XmlElement*>(node);
        StartTag(element);
        if (element->FirstChild()) {
          Put(">");
          open_.push_back(element);
          node = element->FirstChild();
          continue;
        }
        Put("/>");
        EndScope(element);
      } else if (node->Kind() == XmlNodeKind::kText) {
        PutEncoded(static_cast<const XmlText*>(node)->Text(), XmlEscape::kText);
      } else if (node->Kind() == XmlNodeKind::kProcessingInstruction) {
        ProcessingInstruction(static_cast<const XmlProcessingInstruction*>(node));
      }
      if (node != root || with_after) PutIndent(node->indent_after_);
      while (node != root && !node->NextSibling()) {
        node = open_.back();
        open_.pop_back();
        EndTag(static_cast<const XmlElement*>(node));
        if (node != root || with_after) PutIndent(node->indent_after_);
      }
      if (node == root) return;
      node = node->NextSibling();
    }
  }

 private:
  // A namespace binding to restore when `owner` ends.
  struct Undo {
    const XmlElement* owner;
    std::uint32_t slot;
    const XmlSymbol* previous;
  };

  void PutRaw(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) return;
    std::memcpy(out_.cur, bytes, size);
    out_.cur += size;
  }
  void PutEncoded(std::u16string_view text, XmlEscape mode) {
    constexpr std::size_t kChunk = 4096;
    while (!text.empty()) {
      std::size_t units = std::min(text.size(), kChunk);
      if (units < text.size() && text[units - 1] >= 0xD800 && text[units - 1] < 0xDC00) ++units;  // keep pairs whole
      out_.Reserve(units * kXmlBytesPerUnit);
      out_.cur = EncodeXml(text.substr(0, units), mode, out_.cur);
      text.remove_prefix(units);
    }
  }

  // The declaration's pseudo-attributes are written in double quotes, as a
  // DOM writes them whichever quotes they were given in; data that does not
  // read as pseudo-attributes, and that of other instructions, is written as
  // given.
  void ProcessingInstruction(const XmlProcessingInstruction* pi) {
    Put("<?");
    PutEncoded(pi->Target(), XmlEscape::kName);
    const auto ignore = [](std::u16string_view, std::u16string_view) {};
    const auto write = [this](std::u16string_view name, std::u16string_view value) {
      Put(" ");
      PutEncoded(name, XmlEscape::kName);
      Put("=\"");
      PutEncoded(value, XmlEscape::kName);
      Put("\"");
    };
    if (pi->Target() == u"xml" && ForEachPseudoAttribute(pi->Data(), ignore)) {
      ForEachPseudoAttribute(pi->Data(), write);
    } else if (!pi->Data().empty()) {
      Put(" ");
      PutEncoded(pi->Data(), XmlEscape::kName);
    }
    Put("?>");
  }

  // Calls `visit` (name, value) for each name='value' or name="value" of
  // `data`; false when `data` is not a list of them (or a value holds a
  // double quote).
  template <class Visit>
  static bool ForEachPseudoAttribute(std::u16string_view data, const Visit& visit) {
    const auto is_space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    std::size_t i = 0;
    const auto skip_space = [&] {
      while (i < data.size() && is_space(data[i])) ++i;
    };
    skip_space();
    while (i < data.size()) {
      const std::size_t name_start = i;
      while (i < data.size() && data[i] != u'=' && !is_space(data[i])) ++i;
      const std::u16string_view name = data.substr(name_start, i - name_start);
      skip_space();
      if (name.empty() || i == data.size() || data[i] != u'=') return false;
      ++i;
      skip_space();
      if (i == data.size() || (data[i] != u'\'' && data[i] != u'"')) return false;
      const std::size_t close = data.find(data[i], i + 1);
      if (close == std::u16string_view::npos) return false;
      const std::u16string_view value = data.substr(i + 1, close - i - 1);
      if (value.find(u'"') != std::u16string_view::npos) return false;
      visit(name, value);
      i = close + 1;
      if (i < data.size() && !is_space(data[i])) return false;
      skip_space();
    }
    return true;
  }

  void Bind(const XmlElement* owner, std::uint32_t slot, const XmlSymbol* uri) {
    undo_.push_back({owner, slot, Binding(slot)});
    binding_[slot] = uri;
  }

  // The URI bound to a prefix slot; a streamed save meets prefixes made
  // after it began.
  const XmlSymbol*& Binding(std::uint32_t slot) {
    if (slot >= binding_.size()) binding_.resize(slot + 1, nullptr);
    return binding_[slot];
  }

  void EndScope(const XmlElement* element) {
    while (!undo_.empty() && undo_.back().owner == element) {
      binding_[undo_.back().slot] = undo_.back().previous;
      undo_.pop_back();
    }
  }

  // Whether the element can carry a declaration of its own namespace: an
  // unprefixed one always can (xmlns="" when it has none), a prefixed one only
  // with a URI.
  static bool CanDeclare(const XmlElement* element) {
    return element->name_->uri || element->name_->name->prefix_slot == 0;
  }

  // An xmlns attribute that would rebind the element's own prefix elsewhere.
  static bool Overruled(const XmlElement* element, const XmlAttribute* attribute) {
    return attribute->name->declares == static_cast<std::int32_t>(element->name_->name->prefix_slot) &&
           attribute->uri != element->name_->uri && CanDeclare(element);
  }

  void StartTag(const XmlElement* element) {
    const XmlSymbol* name = element->name_->name;
    out_.Reserve(name->utf8_length + 1);
    *out_.cur++ = '<';
    PutRaw(name->utf8, name->utf8_length);

    for (const XmlAttribute* a = element->first_attribute_; a; a = a->next)
      if (a->name->declares >= 0 && !Overruled(element, a))
        Bind(element, static_cast<std::uint32_t>(a->name->declares), a->uri);

    const std::uint32_t slot = name->prefix_slot;
    if (Binding(slot) != element->name_->uri && CanDeclare(element)) {
      const XmlSymbol* uri = element->name_->uri;
      const std::size_t uri_length = uri ? uri->utf8_length : 0;
      out_.Reserve(name->prefix_utf8_length + uri_length + 10);
      PutRaw(reinterpret_cast<const std::uint8_t*>(" xmlns"), 6);
      if (slot) {
        *out_.cur++ = ':';
        PutRaw(name->utf8, name->prefix_utf8_length);
      }
      PutRaw(reinterpret_cast<const std::uint8_t*>("=\""), 2);
      if (uri) PutRaw(uri->utf8, uri_length);
      *out_.cur++ = '"';
      Bind(element, slot, uri);
    }

    for (const XmlAttribute* a = element->first_attribute_; a; a = a->next)
      if (a->name->declares < 0 || !Overruled(element, a)) Attribute(a);
  }

  void Attribute(const XmlAttribute* attribute) {
    const XmlSymbol* name = attribute->name;
    out_.Reserve(name->utf8_length + 3 + kXmlNumberRoom);
    *out_.cur++ = ' ';
    PutRaw(name->utf8, name->utf8_length);
    *out_.cur++ = '=';
    *out_.cur++ = '"';
    switch (attribute->kind) {
      case XmlValueKind::kString:
        PutEncoded({attribute->text, attribute->length}, XmlEscape::kAttribute);
        break;
      case XmlValueKind::kInt:
        out_.cur += FormatXmlInt(attribute->int_value, reinterpret_cast<char*>(out_.cur));
        break;
      case XmlValueKind::kFloat:
        out_.cur += FormatXmlFloat(attribute->float_value, reinterpret_cast<char*>(out_.cur));
        break;
      case XmlValueKind::kNamespace:
        if (attribute->uri) {
          out_.Reserve(attribute->uri->utf8_length);
          PutRaw(attribute->uri->utf8, attribute->uri->utf8_length);
        }
        break;
    }
    Put("\"");
  }

  const XmlDocument& document_;
  XmlOutput& out_;
  std::vector<const XmlSymbol*> binding_;  // the URI bound to each prefix slot; null for none
  std::vector<Undo> undo_;
  std::vector<const XmlElement*> open_;  // the elements whose end tags are due, outermost first
};

XmlBuffer::~XmlBuffer() { std::free(data_); }

XmlBuffer::XmlBuffer(XmlBuffer&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

XmlBuffer& XmlBuffer::operator=(XmlBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

void XmlDocument::Save(XmlBuffer& out) const {
  if (stream_) throw ComError(E_FAIL);
  XmlBufferOutput output(out);
  XmlSaver(*this, output).Run();
}

void XmlDocument::Save(XmlSink& sink) const {
  if (stream_) throw ComError(E_FAIL);
  XmlSinkOutput output(sink);
  XmlSaver(*this, output).Run();
}

// ---- Streaming -------------------------------------------------------------

// One saver and one output for the whole stream, so that namespace scopes
// and the staging block carry over from one StreamChildren to the next.
struct XmlDocument::StreamState {
  StreamState(const XmlDocument& document, XmlSink& sink, XmlElement* root_element, XmlElement* container_element)
      : output(sink), saver(document, output), root(root_element), container(container_element) {}
  XmlSinkOutput output;
  XmlSaver saver;
  XmlElement* root;
  XmlElement* container;
  std::vector<const XmlElement*> path;  // root .. container, opened
  bool opened = false;
  // The line break after the last child written, which a later child
  // would have taken away.
  std::uint8_t held_after = 0;
  // The container's last child while it is streamed row by row.
  const XmlElement* open_child = nullptr;
};

void XmlDocument::StreamStateDelete::operator()(StreamState* state) const noexcept { delete state; }

namespace {

// The elements from `top` down to `target` (both included); empty when
// `target` is not below `top`.
std::vector<const XmlElement*> PathTo(const XmlElement* top, const XmlElement* target) {
  std::vector<const XmlElement*> path{top};
  std::vector<const XmlNode*> next{top->FirstChild()};  // the child to look at on each level
  while (!path.empty()) {
    if (path.back() == target) return path;
    const XmlNode*& at = next.back();
    while (at && at->Kind() != XmlNodeKind::kElement) at = at->NextSibling();
    if (!at) {
      path.pop_back();
      next.pop_back();
      continue;
    }
    const auto* element = static_cast<const XmlElement*>(at);
    at = at->NextSibling();
    path.push_back(element);
    next.push_back(element->FirstChild());
  }
  return path;
}

}  // namespace

void XmlDocument::StartStream(XmlSink& sink, XmlElement* root, XmlElement* container) {
  if (!root || !container) throw ComError(E_INVALIDARG);
  if (stream_ || (root_ && root_ != root) || PathTo(root, container).empty()) throw ComError(E_FAIL);
  stream_.reset(new StreamState(*this, sink, root, container));
  nodes_ = &stream_arena_;
}

// What comes before the container, the first time: the document's children
// before the root, then on each level the elements before the path and the
// path's start tag.
void XmlDocument::OpenStream() {
  StreamState& s = *stream_;
  if (s.opened) return;
  XmlSaver& saver = s.saver;
  for (const XmlNode* node = FirstChild(); node && node != s.root; node = node->NextSibling()) {
    saver.WriteTree(node);
    saver.Put("\r\n");
  }
  s.path = PathTo(s.root, s.container);
  if (s.path.empty()) throw ComError(E_FAIL);
  for (std::size_t level = 0; level < s.path.size(); ++level) {
    if (level > 0) {
      for (const XmlNode* node = s.path[level - 1]->FirstChild(); node != s.path[level]; node = node->NextSibling())
        saver.WriteTree(node);
    }
    saver.Open(s.path[level]);
  }
  s.opened = true;
}

void XmlDocument::StreamChildren() {
  if (!stream_) throw ComError(E_FAIL);
  StreamState& s = *stream_;
  XmlElement* container = s.container;
  if (!container->FirstChild()) return;
  OpenStream();
  XmlSaver& saver = s.saver;
  const XmlNode* node = CloseOpenChild();
  // A child made after those written took their last one's line break.
  if (node) s.held_after = 0;
  for (; node; node = node->NextSibling()) {
    const bool last = !node->NextSibling();
    saver.WriteTree(node, !last);
    if (last) s.held_after = node->indent_after_;
  }
  container->first_child_ = container->last_child_ = nullptr;
  stream_arena_.Reset();
  row_arenas_.clear();
  row_floor_ = 0;
  nodes_ = &stream_arena_;
}

// Finishes the container's child that was streamed row by row, if any: its
// last rows and its end tag; its line break is held like any written
// child's. Returns the container's first child not yet written.
const XmlNode* XmlDocument::CloseOpenChild() {
  StreamState& s = *stream_;
  if (!s.open_child) return s.container->FirstChild();
  const XmlElement* table = s.open_child;
  for (const XmlNode* child = table->FirstChild(); child; child = child->NextSibling()) s.saver.WriteTree(child);
  s.saver.EndTag(table);
  s.held_after = table->indent_after_;
  s.open_child = nullptr;
  return table->NextSibling();
}

void XmlDocument::BeginStreamedRow() {
  if (!stream_) throw ComError(E_FAIL);
  row_arenas_.push_back(std::make_unique<Arena>());
  nodes_ = row_arenas_.back().get();
}

void XmlDocument::StreamRows(XmlElement* table) {
  if (!stream_) throw ComError(E_FAIL);
  StreamState& s = *stream_;
  XmlElement* container = s.container;
  if (!table || table != container->LastChild() || !table->FirstChild()) throw ComError(E_FAIL);
  OpenStream();
  XmlSaver& saver = s.saver;
  if (s.open_child != table) {
    // The children before the table (a table before it finished first),
    // and its start tag.
    const XmlNode* node = CloseOpenChild();
    if (node != table) s.held_after = 0;
    for (; node != table; node = node->NextSibling()) saver.WriteTree(node);
    saver.Open(table);
    s.open_child = table;
    container->first_child_ = table;
    // The table itself, and what came before it, may lie in the rows'
    // memory made so far: only the rows made from here on are given back.
    row_floor_ = row_arenas_.empty() ? 0 : row_arenas_.size() - 1;
  }
  // Every child but the last, whose line breaks the next ones took.
  XmlNode* last = table->last_child_;
  for (const XmlNode* child = table->FirstChild(); child != last; child = child->NextSibling()) saver.WriteTree(child);
  table->first_child_ = last;
  // The table's rows before the newest are written whole.
  if (row_arenas_.size() > row_floor_ + 1) {
    row_arenas_.erase(row_arenas_.begin() + static_cast<std::ptrdiff_t>(row_floor_), row_arenas_.end() - 1);
  }
}

void XmlDocument::FinishStream() {
  if (!stream_) throw ComError(E_FAIL);
  if (!root_ || root_ != stream_->root) throw ComError(E_FAIL);
  StreamState& s = *stream_;
  if (!s.opened) {
    // Nothing was written ahead: the document as Save writes it.
    s.saver.Run();
  } else {
    XmlSaver& saver = s.saver;
    // What the container holds now, as StreamChildren writes it; then the
    // line break of its last child.
    StreamChildren();
    saver.PutIndent(s.held_after);
    // Up the path: each end tag, then the rest of its parent's children.
    for (std::size_t level = s.path.size(); level-- > 0;) {
      saver.Close(s.path[level]);
      if (level > 0) {
        for (const XmlNode* node = s.path[level]->NextSibling(); node; node = node->NextSibling())
          saver.WriteTree(node);
      }
    }
    saver.Put("\r\n");
    bool after_root = false;
    for (const XmlNode* node = FirstChild(); node; node = node->NextSibling()) {
      if (after_root) {
        saver.WriteTree(node);
        saver.Put("\r\n");
      }
      after_root |= node == root_;
    }
    s.output.Finish();
  }
  stream_.reset();
  row_arenas_.clear();
  nodes_ = &arena_;
}

}  // namespace platform
