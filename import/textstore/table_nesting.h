// CFTableNesting: the tracker of the tables of a story inside its text store:
// the outermost table of the current nest, the table being read and the
// depth of open tables.
//
// The table model itself (CTbl, its rows and cells, and opening and closing
// tables on the tracker) comes with the table import; until then the tracker
// is only constructed, bound to its store and reset, and no table is ever
// open when the store deletes text.
#pragma once

#include <cstdint>
#include <memory>

class CFTextStore;
class CFTextStoreOwner;
class CTbl;

class CFTableNesting {
 public:
  // Flag of the nest that makes the end-of-table strategy run: some cell
  // continues a vertical merge.
  static constexpr unsigned kNestVerticalMerge = 0x8;

  CFTableNesting() = default;
  CFTableNesting(const CFTableNesting&) = delete;
  CFTableNesting& operator=(const CFTableNesting&) = delete;

  void Bind(CFTextStoreOwner* owner, CFTextStore* store) {
    owner_ = owner;
    store_ = store;
  }
  // Releases the top table and clears the current table, depth and flags.
  void Reset() {
    top_.reset();
    current_ = nullptr;
    depth_ = 0;
    flags_ = 0;
  }

  // Called by CFTextStore::DeleteRange after positions first..last (1-based,
  // inclusive) were removed from the text: the positions held by the open
  // tables follow. Nothing without a top table; the table model brings the
  // shifting of its tables, rows and cells. A deletion may remove rows and
  // cells (and release the nest), so code that walks them while it deletes
  // walks by index and reads again after each deletion.
  void ShiftPositions(std::uint32_t first, std::uint32_t last);

  CFTextStoreOwner* Owner() const { return owner_; }
  CFTextStore* Store() const { return store_; }
  const std::shared_ptr<CTbl>& TopTable() const { return top_; }
  CTbl* CurrentTable() const { return current_; }
  int Depth() const { return depth_; }
  unsigned Flags() const { return flags_; }

 private:
  CFTextStoreOwner* owner_ = nullptr;
  CFTextStore* store_ = nullptr;
  std::shared_ptr<CTbl> top_;  // the outermost table of the nest, empty between tables
  CTbl* current_ = nullptr;    // the innermost open table, not owned
  int depth_ = 0;              // open tables
  unsigned flags_ = 0;         // OR of the flags of the nest's closed tables
};
