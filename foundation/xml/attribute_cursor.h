// The per-depth element record of the event dispatch and the attribute
// cursor that element handlers read the current element's attributes with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/vocabulary_types.h"
#include "platform/xml_sax_events.h"

// The namespace declarations of one element, by qualified declaration name
// ("xmlns:p", or "xmlns" for a default namespace) to namespace URI, in the
// order first met. Clear() keeps the storage of the entries, so that the map
// of an element without declarations costs nothing and a reused map does
// not allocate again for names and URIs that fit its old ones. A map of a
// few entries is searched in order; a larger one (an element may declare
// any number of prefixes) through a hash index of its entries, so that
// filling it takes time in proportion to its size.
class CFDeclarationMap {
 public:
  struct Entry {
    std::u16string name;
    std::u16string uri;
  };

  void Clear() {
    count_ = 0;
    indexed_ = false;
  }
  // A name already present takes the new URI.
  void Set(std::u16string_view name, std::u16string_view uri);
  // The URI declared under `name`, or null.
  const std::u16string* Find(std::u16string_view name) const;

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  const Entry* begin() const { return entries_.data(); }
  const Entry* end() const { return entries_.data() + count_; }

 private:
  // Maps of this many entries and more are indexed.
  static constexpr std::size_t kIndexFrom = 16;

  // The slot of `name` in the index: the one holding its entry, or the
  // empty slot where it would go.
  std::size_t Slot(std::u16string_view name) const;
  // Sizes the index for the entries and enters them all.
  void BuildIndex();

  std::vector<Entry> entries_;  // entries beyond count_ are kept for reuse
  std::size_t count_ = 0;
  // Open addressing: 0 an empty slot, else 1 + the entry's index. Its size
  // is a power of two, at least twice the count; valid while indexed_.
  std::vector<std::uint32_t> slots_;
  bool indexed_ = false;
};

// The namespace id of a URI (FindNamespaceId), remembering the last few URIs
// looked up: a document names few namespaces, and comparing a long URI with
// a remembered one is much cheaper than searching the table by it.
class CFNamespaceCache {
 public:
  NAMESPACE_ID Find(std::u16string_view uri);

 private:
  static constexpr int kEntries = 4;
  struct Entry {
    std::u16string uri;
    NAMESPACE_ID id = kUnknownNamespace;
    bool used = false;
  };
  Entry entries_[kEntries];
  int next_ = 0;  // the entry a new URI replaces
  int last_ = 0;  // the entry found last
};

// The table index of a local name (FindElementId or FindAttributeId),
// remembering the names looked up: a document uses a few dozen names over
// and over, and a remembered name costs a hash and one or two comparisons
// rather than a search of the table. Each hash bucket holds two names (a new
// name takes the first place and moves the first to the second), so that two
// names of one bucket used in turn, such as w:val and w:hAnsi, do not push
// each other out.
class CFNameIdCache {
 public:
  using Lookup = int (*)(std::u16string_view);
  explicit CFNameIdCache(Lookup lookup) : lookup_(lookup) {}

  int Find(std::u16string_view name);

 private:
  static constexpr std::size_t kBuckets = 256;
  static constexpr std::size_t kWays = 2;
  static constexpr std::size_t kMaxUnits = 24;
  static constexpr std::uint8_t kUnused = 0xFF;
  struct Slot {
    std::uint8_t length = kUnused;
    int id = 0;
    char16_t text[kMaxUnits];
  };
  Lookup lookup_;
  Slot slots_[kBuckets * kWays];
};

// Ids of names met before, by the name tokens of the parse that gives them
// (platform::SaxAttributes::NameTokenSpace): a name is then known by an
// array index rather than by hashing and comparing its text. Tokens of
// another parse stand for other names, so Use forgets every token when the
// space changes. Tokens from kSlots on are not held, which bounds the table
// whatever a document holds.
class CFNameTokenCache {
 public:
  struct Ids {
    int id;
    NAMESPACE_ID namespace_id;
    std::uint32_t generation;  // held when it is the cache's
    std::uint32_t unused;      // a power-of-two size makes the index cheap
  };

  void Use(std::uint64_t space) {
    if (space != space_) Forget(space);
  }
  // What Keep noted for `token` in the current space, or null.
  const Ids* Find(std::uint32_t token) const {
    if (token >= entries_.size()) return nullptr;
    const Ids& ids = entries_[token];
    return ids.generation == generation_ ? &ids : nullptr;
  }
  void Keep(std::uint32_t token, int id, NAMESPACE_ID namespace_id) {
    if (token >= kSlots || space_ == 0) return;
    if (token >= entries_.size()) Grow(token);
    entries_[token] = Ids{id, namespace_id, generation_, 0};
  }

 private:
  static constexpr std::size_t kSlots = 4096;
  void Forget(std::uint64_t space);
  void Grow(std::uint32_t token);

  std::vector<Ids> entries_;
  std::uint64_t space_ = 0;       // 0: tokens are not held
  std::uint32_t generation_ = 1;  // never 0, the generation of unused entries
};

// What the dispatch knows of the element at one depth. Record 0 belongs to
// the document level; the root element has depth 1.
struct ELEMENT_RECORD {
  ELEMENT_ID element_id = kNotInTable;       // -1: the local name is not in the table
  NAMESPACE_ID namespace_id = kUnknownNamespace;  // -2 no namespace URI, -1 not in the table
  std::u16string uri;                         // kept only for a URI not in the table
  CFDeclarationMap declarations;              // filled by the attribute cursor

  ELEMENT_KEY Key() const { return ElementKey(namespace_id, element_id); }
};

// Walks the attributes of the current element. Bound by the dispatch to the
// element before its start handler runs and unbound when it returns (end
// handlers see no attributes).
//
// NextAttribute returns, in document order, every attribute in a namespace
// of the table (an unprefixed attribute takes the element's namespace) with
// a local name: its id is its ATTRIBUTE_ID, or -1 for a name not in the
// table. Namespace declarations (xmlns:p and the default xmlns) and
// attributes of the markup-compatibility namespace are never returned: the
// declarations go into the element record's declaration map. The value is
// read only for names in the table (and for declarations).
//
// Views (value, URI, qualified name) are valid until the cursor moves.
class CFAttributeIterator {
 public:
  void Bind(ELEMENT_RECORD* record, const platform::SaxAttributes* attributes);
  void Unbind() {
    attributes_ = nullptr;
    record_ = nullptr;
    count_ = 0;
    index_ = -1;
    ResetCurrent();
  }

  // The next attribute worth reading; false at the end.
  bool NextAttribute();
  // NextAttribute until one with this id is current (its namespace is not
  // compared); false when none is left.
  bool FindAttribute(ATTRIBUTE_ID id);
  // One step, whatever the attribute; false at the end. Every exception of
  // the reading but an allocation failure ends the iteration.
  bool Next();

  ATTRIBUTE_ID id() const { return id_; }                // -2 none or an empty local name
  NAMESPACE_ID namespace_id() const { return namespace_id_; }  // -1 unknown URI
  std::u16string_view value() const { return value_; }
  std::u16string_view uri() const { return uri_; }      // set only for a URI not in the table
  std::u16string_view qname() const { return qname_; }  // set only for a declaration
  // A namespace declaration is current (id AT_xmlns).
  bool IsDeclaration() const { return declaration_; }
  // Namespace id shifted left by 16 bits, or-ed with the attribute id.
  ELEMENT_KEY Key() const { return ElementKey(namespace_id_, id_); }
  int index() const { return index_; }
  int count() const { return count_; }

  // The namespace id of a URI through the cursor's cache (element URIs are
  // looked up here too).
  NAMESPACE_ID FindNamespace(std::u16string_view uri) { return namespaces_.Find(uri); }
  // The element id of a local name (FindElementId) through the cursor's
  // cache of element names.
  ELEMENT_ID FindElement(std::u16string_view local_name) { return element_ids_.Find(local_name); }
  // The element id of `local_name` and the namespace id of `uri` (kNoNamespace
  // when it is empty), as FindElement and FindNamespace give them, known by
  // the element's name token where `attributes` (its attributes) give one.
  void IdentifyElement(const platform::SaxAttributes& attributes, std::u16string_view uri,
                       std::u16string_view local_name, ELEMENT_ID* id, NAMESPACE_ID* namespace_id) {
    element_tokens_.Use(attributes.NameTokenSpace());
    const std::uint32_t token = attributes.ElementNameToken();
    if (const CFNameTokenCache::Ids* known = element_tokens_.Find(token)) {
      *id = known->id;
      *namespace_id = known->namespace_id;
      return;
    }
    IdentifyNewElement(token, uri, local_name, id, namespace_id);
  }

 private:
  static constexpr ATTRIBUTE_ID kNoAttribute = -2;

  void IdentifyNewElement(std::uint32_t token, std::u16string_view uri, std::u16string_view local_name,
                          ELEMENT_ID* id, NAMESPACE_ID* namespace_id);
  void ResetCurrent() {
    id_ = kNoAttribute;
    namespace_id_ = element_namespace_id_;
    value_ = {};
    uri_ = {};
    qname_ = {};
    declaration_ = false;
  }
  // Notes the ids of attribute `index`'s name under its token, when it is
  // an ordinary attribute's.
  void LearnToken(std::uint32_t token, int index);
  bool IsSpecial() const { return declaration_ || id_ == AT_xmlns || namespace_id_ == NS_mc; }
  // Enters the current declaration into the record's map.
  void RecordDeclaration();
  // The one-time scan from the first special attribute on: collects the
  // declarations and moves back to before the first ordinary attribute that
  // followed; false when none did.
  bool ScanSpecialAttributes();

  CFNamespaceCache namespaces_;
  CFNameIdCache element_ids_{[](std::u16string_view name) { return FindElementId(name); }};
  CFNameIdCache attribute_ids_{[](std::u16string_view name) { return FindAttributeId(name); }};
  // By name token: elements' ids; ordinary attributes' ids (those with a
  // local name, and a URI of the table or none: then kNoNamespace).
  CFNameTokenCache element_tokens_;
  CFNameTokenCache attribute_tokens_;
  const platform::SaxAttributes* attributes_ = nullptr;
  ELEMENT_RECORD* record_ = nullptr;
  int count_ = 0;
  int index_ = -1;
  ATTRIBUTE_ID id_ = kNoAttribute;
  NAMESPACE_ID namespace_id_ = kUnknownNamespace;
  NAMESPACE_ID element_namespace_id_ = kUnknownNamespace;
  std::u16string_view value_;
  std::u16string_view uri_;
  std::u16string_view qname_;
  bool declaration_ = false;
  bool scanned_ = false;  // the one-time scan has run on this element
  bool failed_ = false;   // reading threw: the iteration has ended
};
