// The element record's declaration map and the attribute cursor.
#include "foundation/xml/attribute_cursor.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

// Sets the URI of a declared name. A name already present keeps its entry and only its URI is
// replaced, so names stay distinct, which BuildIndex relies on. Small maps are searched in order;
// once indexed, Slot gives either the name's slot or the free one a new name will take.
void CFDeclarationMap::Set(std::u16string_view name, std::u16string_view uri) {
  std::size_t slot = 0;
  if (indexed_) {
    slot = Slot(name);
    if (slots_[slot] != 0) {
      entries_[slots_[slot] - 1].uri.assign(uri);
      return;
    }
  } else {
    for (std::size_t i = 0; i < count_; ++i) {
      if (entries_[i].name == name) {
        entries_[i].uri.assign(uri);
        return;
      }
    }
  }
  // The live entries are the first count_, and entries_ may be longer; a leftover entry is
  // overwritten instead of a new one being added.
  if (count_ == entries_.size()) entries_.emplace_back();
  Entry& entry = entries_[count_];
  entry.name.assign(name);
  entry.uri.assign(uri);
  ++count_;
  // Slots hold entry number plus one, as 0 marks a free slot. At most half may be in use: with 64
  // slots the 32nd entry still goes in directly, while the 33rd (66 > 64) makes BuildIndex move to
  // 256.
  if (indexed_ && 2 * count_ <= slots_.size()) {
    slots_[slot] = static_cast<std::uint32_t>(count_);
  } else if (count_ >= kIndexFrom) {
    BuildIndex();
  }
}

// Null means the name was not declared; a name declared with an empty URI gives a pointer to an
// empty string.
const std::u16string* CFDeclarationMap::Find(std::u16string_view name) const {
  if (indexed_) {
    const std::uint32_t at = slots_[Slot(name)];
    return at != 0 ? &entries_[at - 1].uri : nullptr;
  }
  for (const Entry& entry : *this) {
    if (entry.name == name) return &entry.uri;
  }
  return nullptr;
}

// Linear probing from the hash, wrapping at the end. The mask needs a power-of-two slot count, and
// the loop ends only because free slots remain.
std::size_t CFDeclarationMap::Slot(std::u16string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = std::hash<std::u16string_view>{}(name) & mask;
  while (slots_[slot] != 0 && entries_[slots_[slot] - 1].name != name) slot = (slot + 1) & mask;
  return slot;
}

void CFDeclarationMap::BuildIndex() {
  // An element's attributes are counted in an int, so the entries fit the
  // slots' 32 bits.
  if (count_ > 0x7FFFFFFF) throw std::bad_alloc();
  std::size_t size = 2 * kIndexFrom;
  while (size < 4 * count_) size *= 2;
  slots_.assign(size, 0);
  indexed_ = true;
  for (std::size_t i = 0; i < count_; ++i) slots_[Slot(entries_[i].name)] = static_cast<std::uint32_t>(i + 1);
}

// Tries the last hit, then every entry, then replaces entries in turn. A miss leaves last_ alone;
// the next request for that URI finds it by the scan, which then moves last_.
NAMESPACE_ID CFNamespaceCache::Find(std::u16string_view uri) {
  // memcmp rather than the string's own comparison, which goes unit by unit.
  const auto matches = [uri](const Entry& entry) {
    return entry.used && entry.uri.size() == uri.size() &&
           std::memcmp(entry.uri.data(), uri.data(), uri.size() * sizeof(char16_t)) == 0;
  };
  // Runs of elements and attributes mostly share one namespace.
  if (matches(entries_[last_])) return entries_[last_].id;
  for (int i = 0; i < kEntries; ++i) {
    if (matches(entries_[i])) {
      last_ = i;
      return entries_[i].id;
    }
  }
  Entry& entry = entries_[next_];
  next_ = (next_ + 1) % kEntries;
  entry.uri.assign(uri);
  entry.id = FindNamespaceId(uri);
  entry.used = true;
  return entry.id;
}

int CFNameIdCache::Find(std::u16string_view name) {
  const std::size_t n = name.size();
  // An empty name has no units to hash, and a long one does not fit the slot's text.
  if (n == 0 || n > kMaxUnits) return lookup_(name);
  // The bucket number times kWays is the index of its first slot. For "id" the sum is 62 + 735 +
  // 300 + 100 = 1197, before the remainder is taken.
  Slot* bucket = &slots_[(n * 31u + name[0] * 7u + name[n / 2] * 3u + name[n - 1]) % kBuckets * kWays];
  const auto holds = [&](const Slot& slot) {
    return slot.length == n && std::memcmp(slot.text, name.data(), n * sizeof(char16_t)) == 0;
  };
  if (holds(bucket[0])) return bucket[0].id;
  if (holds(bucket[1])) return bucket[1].id;
  const int id = lookup_(name);
  // The newer name goes first and the older of the two is dropped. Hits do not reorder them, so
  // age counts, not use.
  bucket[1] = bucket[0];
  std::memcpy(bucket[0].text, name.data(), n * sizeof(char16_t));
  bucket[0].length = static_cast<std::uint8_t>(n);
  bucket[0].id = id;
  return id;
}

// Raising the generation makes all stored ids stale without touching them. Generation 0 is kept
// for entries that hold nothing, such as those Grow adds.
void CFNameTokenCache::Forget(std::uint64_t space) {
  space_ = space;
  if (++generation_ != 0) return;
  // After 2^32 spaces the generations start again; no entry may match.
  for (Ids& ids : entries_) ids.generation = 0;
  generation_ = 1;
}

void CFNameTokenCache::Grow(std::uint32_t token) {
  // The token is an index, so the size must exceed it: token 256 needs 512 entries. The cap at
  // kSlots leaves larger tokens without an entry.
  std::size_t size = entries_.empty() ? 256 : entries_.size();
  while (size <= token) size *= 2;
  entries_.resize(std::min(size, kSlots), Ids{0, 0, 0, 0});
}

void CFAttributeIterator::IdentifyNewElement(std::uint32_t token, std::u16string_view uri,
                                             std::u16string_view local_name, ELEMENT_ID* id,
                                             NAMESPACE_ID* namespace_id) {
  *id = element_ids_.Find(local_name);
  *namespace_id = uri.empty() ? kNoNamespace : namespaces_.Find(uri);
  element_tokens_.Keep(token, *id, *namespace_id);
}

void CFAttributeIterator::Bind(ELEMENT_RECORD* record, const platform::SaxAttributes* attributes) {
  attributes_ = attributes;
  record_ = record;
  element_namespace_id_ = record->namespace_id;
  index_ = -1;
  scanned_ = false;
  failed_ = false;
  count_ = attributes != nullptr ? attributes->getLength() : 0;
  if (count_ < 0) count_ = 0;
  if (count_ > 0) attribute_tokens_.Use(attributes->NameTokenSpace());

  // The reader reports an element's declarations before its other
  // attributes. They are collected here, so that every element that reaches
  // a handler has its declarations in its record, whether or not the handler
  // reads attributes (text-box capture relies on the declarations in scope).
  // The cursor then starts after them; declarations elsewhere are still
  // collected by the one-time scan of NextAttribute.
  while (index_ + 1 < count_) {
    try {
      // A known token is an ordinary attribute's; a new one is learnt, for
      // the elements to come, even when the handler reads no attribute.
      const std::uint32_t token = attributes_->getNameToken(index_ + 1);
      // Only a peek: index_ stays before this attribute, so the handler's first Next still
      // delivers it.
      if (attribute_tokens_.Find(token) != nullptr) break;
      if (!attributes_->getLocalName(index_ + 1).empty()) {
        if (token != platform::SaxAttributes::kNoNameToken) LearnToken(token, index_ + 1);
        break;
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      // Putting the index at the end makes later Next calls return false; only running out of
      // memory is passed on to the caller.
      index_ = count_;
      failed_ = true;
      break;
    }
    if (!Next()) break;
    if (declaration_) RecordDeclaration();  // an empty local name that declares nothing is passed over
  }
  ResetCurrent();
}

void CFAttributeIterator::LearnToken(std::uint32_t token, int index) {
  const std::u16string_view uri = attributes_->getURI(index);
  NAMESPACE_ID namespace_id = kNoNamespace;
  if (!uri.empty()) {
    namespace_id = namespaces_.Find(uri);
    // Not kept, because a known token makes Next skip the URI, and uri_ must be set for an unknown
    // namespace.
    if (namespace_id == kUnknownNamespace) return;
  }
  const std::u16string_view local_name = attributes_->getLocalName(index);
  if (!local_name.empty()) attribute_tokens_.Keep(token, attribute_ids_.Find(local_name), namespace_id);
}

// Steps to the next attribute of any kind, including ones in unknown namespaces or with unknown
// names; NextAttribute does the filtering. The value is fetched only for a known name or a
// declaration.
bool CFAttributeIterator::Next() {
  ResetCurrent();
  if (index_ + 1 >= count_) {
    index_ = count_;
    return false;
  }
  ++index_;
  try {
    const std::uint32_t token = attributes_->getNameToken(index_);
    if (const CFNameTokenCache::Ids* known = attribute_tokens_.Find(token)) {
      if (known->namespace_id != kNoNamespace) namespace_id_ = known->namespace_id;
      id_ = known->id;
      if (id_ != kNotInTable) value_ = attributes_->getValue(index_);
      return true;
    }
    const std::u16string_view uri = attributes_->getURI(index_);
    if (!uri.empty()) {
      namespace_id_ = namespaces_.Find(uri);
      if (namespace_id_ == kUnknownNamespace) uri_ = uri;
    }
    const std::u16string_view local_name = attributes_->getLocalName(index_);
    if (!local_name.empty()) {
      id_ = attribute_ids_.Find(local_name);
      if (uri.empty() || namespace_id_ != kUnknownNamespace)
        attribute_tokens_.Keep(token, id_, uri.empty() ? kNoNamespace : namespace_id_);
      if (id_ != kNotInTable) value_ = attributes_->getValue(index_);
    } else {
      const std::u16string_view qname = attributes_->getQName(index_);
      // Seven units means at least one after the colon: "xmlns:a" is a declaration, "xmlns:" alone
      // is not.
      if (qname == u"xmlns" || (qname.size() >= 7 && qname.starts_with(u"xmlns:"))) {
        id_ = AT_xmlns;
        declaration_ = true;
        qname_ = qname;
        value_ = attributes_->getValue(index_);
      }
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    ResetCurrent();
    index_ = count_;
    failed_ = true;
    return false;
  }
  return true;
}

// The key is the whole qualified name, "xmlns:a" rather than "a", so lookups in the map must use
// that form.
void CFAttributeIterator::RecordDeclaration() { record_->declarations.Set(qname_, value_); }

// Reads on to the end once, recording declarations, then steps back to the first usable ordinary
// attribute. If the special one is at 3, a declaration at 4 and an ordinary one at 5, index_
// becomes 4 and the caller's Next delivers 5. False means nothing is left or reading failed.
bool CFAttributeIterator::ScanSpecialAttributes() {
  scanned_ = true;
  // The current attribute has already been read, so the loop below would miss it.
  if (declaration_) RecordDeclaration();
  int resume = -1;
  while (Next()) {
    if (declaration_) {
      RecordDeclaration();
    } else if (resume < 0 && !IsSpecial() && namespace_id_ != kUnknownNamespace && id_ != kNoAttribute) {
      resume = index_;
    }
  }
  if (failed_ || resume < 0) return false;
  index_ = resume - 1;
  return true;
}

// The first special attribute triggers the scan; later ones are just passed over, as their
// declarations are already recorded.
bool CFAttributeIterator::NextAttribute() {
  while (Next()) {
    if (namespace_id_ == kUnknownNamespace || id_ == kNoAttribute) continue;
    if (!IsSpecial()) return true;
    if (!scanned_ && !ScanSpecialAttributes()) return false;
  }
  return false;
}

// Searches forward only and uses up what it passes, so attributes before the match are not seen
// again. Only the id is compared; the namespace is left to the caller.
bool CFAttributeIterator::FindAttribute(ATTRIBUTE_ID id) {
  while (NextAttribute()) {
    if (id_ == id) return true;
  }
  return false;
}
