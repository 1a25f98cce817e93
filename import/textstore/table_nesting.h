// CFTableNesting: the tracker of the tables of a story inside its text store:
// the outermost table of the current nest, the table being read and the
// depth of open tables.
//
// The element handlers open and close tables here (OpenTable, CloseTable);
// the rows and cells are opened on the current table (CTbl, table_model.h).
// When the outermost table closes, the whole nest is built, finished and
// written into the store, and released.
#pragma once

#include <cstdint>
#include <memory>

class CFImport;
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
  // The reader whose state the tables read and drive (the store's owner when
  // that is the import; null for a store of its own, as in the tests).
  CFImport* Reader() const;
  // Releases the top table and clears the current table, depth and flags.
  void Reset() {
    top_.reset();
    current_ = nullptr;
    depth_ = 0;
    flags_ = 0;
  }

  // At w:tbl start, with the text length: a new top table, or a child of the
  // current table, becomes the current table.
  void OpenTable(std::uint32_t length);
  // At w:tbl end, with the text length: the current table ends; the close of
  // the top table builds, finishes and emits the nest and releases it.
  void CloseTable(std::uint32_t position);

  // Called by CFTextStore::DeleteRange after positions first..last (1-based,
  // inclusive) were removed from the text: the positions held by the open
  // tables follow; a nest wholly inside the range is released. A deletion may remove rows and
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
