/*
 * Builds a compound file in memory: a tree of storages and streams is collected first and then
 * laid out as one image of 512-byte sectors. The tree is a flat list of nodes in which node 0 is
 * the root, and a node's index is both the handle given to callers and its entry number in the
 * directory. Adding checks names against the siblings, and removing blanks nodes in place so that
 * other handles stay valid. Write leaves the tree unchanged: it orders siblings, measures every
 * region, settles the size of the sector table, and only then allocates and fills the image.
 */
#include "platform/compound_file_writer.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kSector = 512;
constexpr std::size_t kMiniSector = 64;
constexpr std::size_t kMiniCutoff = 4096;
constexpr std::size_t kEntryBytes = 128;
constexpr std::uint32_t kIdsPerSector = kSector / 4;
// The header's sector list starts at byte 76, and (512 - 76) / 4 = 109 numbers fill it to its end.
constexpr std::uint32_t kHeaderTableEntries = 109;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kTableSector = 0xFFFFFFFDu;
constexpr std::uint32_t kExtensionSector = 0xFFFFFFFCu;
// The same value as kFreeSector, but used for directory links, not in the tables.
constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
// Keeps real sector numbers below the markers above, which start at 0xFFFFFFFC.
constexpr std::uint64_t kMaxSectors = 0xFFFFFFF0u;
constexpr std::uint8_t kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5;
constexpr std::uint8_t kRed = 0, kBlack = 1;

// Folds the ASCII letters only; every other unit is compared as it is.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Writes the low byte first by shifting, whatever the byte order of the machine.
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rounds up: 0 bytes need no sector, 512 need one and 513 need two.
std::uint64_t SectorsFor(std::uint64_t bytes, std::uint64_t unit) { return (bytes + unit - 1) / unit; }

// Directory links of one entry.
struct Links {
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint8_t color = kBlack;
  // First sector of the content. It counts mini sectors for a stream below kMiniCutoff and
  // ordinary sectors otherwise; an entry without content keeps the end mark.
  std::uint32_t start = kEndOfChain;
};

// Links `sorted` as a balanced tree and returns its root. Nodes on the
// deepest level of an incomplete tree are red, the others black, which keeps
// the black height of every path the same.
std::uint32_t LinkBalanced(const std::vector<std::uint32_t>& sorted, std::size_t first, std::size_t last,
                           std::size_t depth, std::size_t deepest, std::vector<Links>& links) {
  if (first >= last) return kNoStream;
  // Taking the middle keeps both halves within one node of each other, so every level above the
  // deepest is full. With four names the node at index 2 is the root, 1 and 3 are its children,
  // and 0 is alone on the deepest level and red.
  const std::size_t middle = first + (last - first) / 2;
  const std::uint32_t node = sorted[middle];
  // Sets the colour and the sibling links but not `child`, which Write fills in for storages
  // separately. A tree of one node stays black.
  links[node].color = depth == deepest && depth > 0 ? kRed : kBlack;
  links[node].left = LinkBalanced(sorted, first, middle, depth + 1, deepest, links);
  links[node].right = LinkBalanced(sorted, middle + 1, last, depth + 1, deepest, links);
  return node;
}

}  // namespace

bool CompoundNameEqual(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

// The order of siblings in the directory: the shorter name first, then by folded units, so "b"
// comes before "aa". It folds as CompoundNameEqual does, so two names that Add accepts side by
// side never tie.
bool CompoundNameLess(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return Upper(a[i]) < Upper(b[i]);
  }
  return false;
}

CompoundFileWriter::CompoundFileWriter() {
  nodes_.emplace_back();
  nodes_[0].name = u"Root Entry";
  nodes_[0].type = kTypeRoot;
}

void CompoundFileWriter::SetRootProperties(const std::uint8_t* properties) {
  // Null leaves the root's properties as they were; otherwise kPropertyBytes bytes are read.
  if (properties) std::memcpy(nodes_[0].properties, properties, kPropertyBytes);
}

// Appends a node below `parent` and returns its index, or kNoEntry with the tree unchanged: for an
// unknown parent, a stream as parent, an empty or too long name, or a name that a sibling already
// has in any ASCII case.
std::uint32_t CompoundFileWriter::Add(std::uint32_t parent, std::u16string_view name, std::uint8_t type,
                                      const std::uint8_t* properties) {
  if (parent >= nodes_.size() || nodes_[parent].type == kTypeStream || name.empty() || name.size() > kMaxNameLength)
    return kNoEntry;
  for (const std::uint32_t child : nodes_[parent].children) {
    if (CompoundNameEqual(nodes_[child].name, name)) return kNoEntry;
  }
  const std::uint32_t index = static_cast<std::uint32_t>(nodes_.size());
  nodes_[parent].children.push_back(index);
  Node& node = nodes_.emplace_back();
  node.name.assign(name);
  node.type = type;
  if (properties) std::memcpy(node.properties, properties, kPropertyBytes);
  return index;
}

std::uint32_t CompoundFileWriter::AddStorage(std::uint32_t parent, std::u16string_view name,
                                             const std::uint8_t* properties) {
  return Add(parent, name, kTypeStorage, properties);
}

std::uint32_t CompoundFileWriter::AddStream(std::uint32_t parent, std::u16string_view name,
                                            std::vector<std::uint8_t> bytes, const std::uint8_t* properties) {
  const std::uint32_t index = Add(parent, name, kTypeStream, properties);
  // An empty vector is accepted: the stream then gets a directory entry but no sectors.
  if (index != kNoEntry) nodes_[index].bytes = std::move(bytes);
  return index;
}

// Looks at direct children only, not at deeper levels.
std::uint32_t CompoundFileWriter::Find(std::uint32_t parent, std::u16string_view name) const {
  if (parent >= nodes_.size()) return kNoEntry;
  for (const std::uint32_t child : nodes_[parent].children) {
    if (CompoundNameEqual(nodes_[child].name, name)) return child;
  }
  return kNoEntry;
}

const std::vector<std::uint8_t>* CompoundFileWriter::StreamBytes(std::uint32_t entry) const {
  return entry < nodes_.size() && nodes_[entry].type == kTypeStream ? &nodes_[entry].bytes : nullptr;
}

// The names come in the order in which they were added, not in directory order; an unknown parent
// gives an empty list.
std::vector<std::u16string> CompoundFileWriter::ChildNames(std::uint32_t parent) const {
  std::vector<std::u16string> names;
  if (parent < nodes_.size()) {
    for (const std::uint32_t child : nodes_[parent].children) names.push_back(nodes_[child].name);
  }
  return names;
}

bool CompoundFileWriter::Remove(std::uint32_t parent, std::u16string_view name) {
  const std::uint32_t found = Find(parent, name);
  if (found == kNoEntry) return false;
  // Unlinks the entry from its parent first, then walks everything below it with a work list
  // instead of recursion.
  std::erase(nodes_[parent].children, found);
  std::vector<std::uint32_t> pending{found};
  while (!pending.empty()) {
    Node& node = nodes_[pending.back()];
    pending.pop_back();
    // The children must be queued before the node is reset, which drops its list of them.
    pending.insert(pending.end(), node.children.begin(), node.children.end());
    node = Node{};
  }
  return true;
}

// False when the content needs more sectors than can be numbered. Each such return comes before
// the image is allocated, so `out` is then empty.
bool CompoundFileWriter::Write(std::vector<std::uint8_t>& out) const {
  out.clear();
  const std::size_t count = nodes_.size();
  std::vector<Links> links(count);

  // The children of each storage as a tree.
  for (std::uint32_t i = 0; i < count; ++i) {
    // Sorts a copy, so the children keep the order in which they were added.
    std::vector<std::uint32_t> sorted = nodes_[i].children;
    if (sorted.empty()) continue;
    std::sort(sorted.begin(), sorted.end(),
              [this](std::uint32_t a, std::uint32_t b) { return CompoundNameLess(nodes_[a].name, nodes_[b].name); });
    // Finds the depth of the lowest level: a tree down to depth d holds 2^(d+1) - 1 nodes, so
    // three names give 1 and four give 2.
    std::size_t deepest = 0;
    while ((std::size_t{2} << deepest) - 1 < sorted.size()) ++deepest;
    links[i].child = LinkBalanced(sorted, 0, sorted.size(), 0, deepest, links);
  }

  // Where each stream goes: the small ones into the mini stream, the
  // others into sectors after the directory, mini table and mini stream.
  std::uint64_t mini_sectors = 0, big_sectors = 0;
  for (std::uint32_t i = 1; i < count; ++i) {
    const Node& n = nodes_[i];
    if (n.type != kTypeStream || n.bytes.empty()) continue;
    // A stream of 4095 bytes takes 64 mini sectors, one of 4096 takes 8 ordinary ones. The pass
    // that copies the content repeats these tests and must agree with them.
    if (n.bytes.size() < kMiniCutoff) {
      links[i].start = static_cast<std::uint32_t>(mini_sectors);
      mini_sectors += SectorsFor(n.bytes.size(), kMiniSector);
    } else {
      links[i].start = static_cast<std::uint32_t>(big_sectors);  // relative for now
      big_sectors += SectorsFor(n.bytes.size(), kSector);
    }
    // Checked after each stream, so the next start still fits in 32 bits.
    if (mini_sectors > kMaxSectors || big_sectors > kMaxSectors) return false;
  }
  const std::uint64_t mini_stream_bytes = mini_sectors * kMiniSector;
  const std::uint64_t directory_sectors = SectorsFor(count * kEntryBytes, kSector);
  const std::uint64_t mini_table_sectors = SectorsFor(mini_sectors * 4, kSector);
  const std::uint64_t mini_stream_sectors = SectorsFor(mini_stream_bytes, kSector);
  const std::uint64_t content = directory_sectors + mini_table_sectors + mini_stream_sectors + big_sectors;

  // The sector table covers itself and its extension sectors as well.
  std::uint64_t table_sectors = 0, extension_sectors = 0;
  // Table sectors need table entries themselves, so the sizes are recomputed until they stop
  // changing. With 128 content sectors `need` goes 1, 2, 2: one table sector makes 129 in all, two
  // make 130, and two tables cover those.
  for (;;) {
    const std::uint64_t total = content + table_sectors + extension_sectors;
    const std::uint64_t need = SectorsFor(total, kIdsPerSector);
    // An extension sector lists 127 table sectors and keeps its last number for the link to the
    // next one: 110 table sectors need one extension, 237 need two.
    const std::uint64_t extensions =
        need > kHeaderTableEntries ? SectorsFor(need - kHeaderTableEntries, kIdsPerSector - 1) : 0;
    if (need == table_sectors && extensions == extension_sectors) break;
    table_sectors = need, extension_sectors = extensions;
    if (table_sectors > kMaxSectors) return false;
  }
  const std::uint64_t total = content + table_sectors + extension_sectors;
  if (total > kMaxSectors) return false;

  // The regions follow each other without gaps: table, extensions, directory, mini table, mini
  // stream, large streams.
  const std::uint32_t table_at = 0;
  const std::uint32_t extension_at = static_cast<std::uint32_t>(table_sectors);
  const std::uint32_t directory_at = static_cast<std::uint32_t>(extension_at + extension_sectors);
  const std::uint32_t mini_table_at = static_cast<std::uint32_t>(directory_at + directory_sectors);
  const std::uint32_t mini_stream_at = static_cast<std::uint32_t>(mini_table_at + mini_table_sectors);
  const std::uint32_t big_at = static_cast<std::uint32_t>(mini_stream_at + mini_stream_sectors);

  // The header takes the space of one sector, hence the + 1 here and in `sector`: sector 0 starts
  // at byte 512. The zero fill also supplies the padding after each stream.
  out.assign(static_cast<std::size_t>((total + 1) * kSector), 0);
  auto sector = [&out](std::uint64_t s) { return out.data() + (s + 1) * kSector; };
  std::vector<std::uint32_t> fat(static_cast<std::size_t>(table_sectors * kIdsPerSector), kFreeSector);
  // Links `n` consecutive sectors: from 5 with n = 3, entry 5 holds 6, 6 holds 7, and 7 holds the
  // end mark. With n = 0 nothing is written.
  auto chain = [](std::vector<std::uint32_t>& table, std::uint64_t first, std::uint64_t n) {
    for (std::uint64_t k = 0; k < n; ++k)
      table[static_cast<std::size_t>(first + k)] = k + 1 < n ? static_cast<std::uint32_t>(first + k + 1) : kEndOfChain;
  };
  // Table and extension sectors get markers instead of chains; readers find them through the
  // header.
  for (std::uint64_t k = 0; k < table_sectors; ++k) fat[static_cast<std::size_t>(table_at + k)] = kTableSector;
  for (std::uint64_t k = 0; k < extension_sectors; ++k) fat[static_cast<std::size_t>(extension_at + k)] = kExtensionSector;
  chain(fat, directory_at, directory_sectors);
  chain(fat, mini_table_at, mini_table_sectors);
  chain(fat, mini_stream_at, mini_stream_sectors);

  // Stream content and the mini table.
  std::vector<std::uint32_t> mini_fat(static_cast<std::size_t>(mini_table_sectors * kIdsPerSector), kFreeSector);
  for (std::uint32_t i = 1; i < count; ++i) {
    const Node& n = nodes_[i];
    if (n.type != kTypeStream || n.bytes.empty()) continue;
    if (n.bytes.size() < kMiniCutoff) {
      // The sectors of the mini stream are consecutive, so a plain byte offset reaches any mini
      // sector.
      const std::uint64_t at = static_cast<std::uint64_t>(links[i].start) * kMiniSector;
      std::uint8_t* base = sector(mini_stream_at);
      std::memcpy(base + at, n.bytes.data(), n.bytes.size());
      chain(mini_fat, links[i].start, SectorsFor(n.bytes.size(), kMiniSector));
    } else {
      // Turns the relative start into a real sector number; both uses below need the final value.
      links[i].start += big_at;
      std::memcpy(sector(links[i].start), n.bytes.data(), n.bytes.size());
      chain(fat, links[i].start, SectorsFor(n.bytes.size(), kSector));
    }
  }
  // The root entry stands for the mini stream: its start is set here and its size when the
  // directory is written.
  if (mini_sectors) links[0].start = mini_stream_at;
  for (std::size_t k = 0; k < mini_fat.size(); ++k) Put32(sector(mini_table_at) + 4 * k, mini_fat[k]);

  // The directory.
  for (std::uint32_t i = 0; i < directory_sectors * (kSector / kEntryBytes); ++i) {
    std::uint8_t* p = sector(directory_at) + static_cast<std::size_t>(i) * kEntryBytes;
    if (i >= count || nodes_[i].type == 0) {  // an unused entry
      Put32(p + 68, kNoStream), Put32(p + 72, kNoStream), Put32(p + 76, kNoStream);
      continue;
    }
    const Node& n = nodes_[i];
    for (std::size_t k = 0; k < n.name.size(); ++k) Put16(p + 2 * k, n.name[k]);
    // The length is in bytes and includes the terminator, which the zero fill provides: "Root
    // Entry" has 10 units and gives 22.
    Put16(p + 64, static_cast<std::uint16_t>((n.name.size() + 1) * 2));
    p[66] = n.type;
    p[67] = i == 0 ? kBlack : links[i].color;
    Put32(p + 68, links[i].left);
    Put32(p + 72, links[i].right);
    Put32(p + 76, links[i].child);
    std::memcpy(p + 80, n.properties, kPropertyBytes);
    const std::uint64_t size = i == 0 ? mini_stream_bytes : n.bytes.size();
    // Without content a storage has 0 here, while an empty stream, or a root with no mini stream,
    // has the end mark.
    Put32(p + 116, size ? links[i].start : (n.type == kTypeStorage ? 0 : kEndOfChain));
    Put32(p + 120, static_cast<std::uint32_t>(size));
  }

  // The sector table, the header's part of its sector list and the
  // extension sectors with the rest.
  for (std::size_t k = 0; k < fat.size(); ++k) Put32(sector(table_at) + 4 * k, fat[k]);
  std::uint8_t* h = out.data();
  std::memcpy(h, kSignature, sizeof kSignature);
  Put16(h + 24, 0x3E);
  Put16(h + 26, 3);
  Put16(h + 28, 0xFFFE);
  // This 9 and the 6 below are the base-2 logarithms of kSector and kMiniSector and must change
  // with them.
  Put16(h + 30, 9);
  Put16(h + 32, 6);
  Put32(h + 44, static_cast<std::uint32_t>(table_sectors));
  Put32(h + 48, directory_at);
  Put32(h + 56, kMiniCutoff);
  Put32(h + 60, mini_table_sectors ? mini_table_at : kEndOfChain);
  Put32(h + 64, static_cast<std::uint32_t>(mini_table_sectors));
  Put32(h + 68, extension_sectors ? extension_at : kEndOfChain);
  Put32(h + 72, static_cast<std::uint32_t>(extension_sectors));
  // Runs on from the header's list into the extension sectors, whose first number is therefore
  // that of table sector 109. Unused places are marked free.
  std::uint64_t listed = 0;
  for (; listed < kHeaderTableEntries; ++listed)
    Put32(h + 76 + 4 * listed, listed < table_sectors ? static_cast<std::uint32_t>(table_at + listed) : kFreeSector);
  for (std::uint64_t e = 0; e < extension_sectors; ++e) {
    std::uint8_t* p = sector(extension_at + e);
    for (std::uint32_t k = 0; k < kIdsPerSector - 1; ++k, ++listed)
      Put32(p + 4 * k, listed < table_sectors ? static_cast<std::uint32_t>(table_at + listed) : kFreeSector);
    Put32(p + 4 * (kIdsPerSector - 1), e + 1 < extension_sectors ? static_cast<std::uint32_t>(extension_at + e + 1)
                                                                  : kEndOfChain);
  }
  return true;
}

}  // namespace platform
