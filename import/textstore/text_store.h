// CFTextStore: one story of the import (the main text, a header or footer,
// or a text box) collected in the form a host text block needs: its text
// with the control characters, paragraph runs with interned paragraph
// formats, character runs with interned character formats (FONT_ENTRY), its
// pictures and anchors, its tables (descriptors, cells and interned cell
// formats) and two mark lists. When the story ends it is written as host
// text blocks and cleared for the next story.
//
// Positions are 1-based: position p is the p-th UTF-16 unit of the text. The
// text length is the number of units stored so far; a run or paragraph that
// ends "now" ends at the text length. In the text, 10 ends a paragraph, 11 is
// a line break and 0 terminates the story (CloseText appends it); the other
// control characters are the reader's and are carried like text.
//
// Invariants once the text is closed:
//  - paragraph runs cover the text in order without gap or overlap; the last
//    one ends on the terminating 0;
//  - character runs follow each other, each starting at the start plus the
//    length of the one before, up to the last flush of the character format
//    (the terminating 0 lies in no run); empty runs may lie anywhere;
//  - every format and cell format index lies within its pool, and pool
//    entries are unique.
//
// A story longer than a block can address is handed over in pieces
// (HandOver), a header or footer cut to fit one block (TruncateStory); the
// table model changes text already appended only through DeleteRange and
// ExtractRange, which keep every position of the store consistent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/char_format.h"
#include "foundation/hostblock/host_record.h"
#include "foundation/hostblock/para_format.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/util/byte_cursor.h"
#include "import/drawings/drawing_records.h"
#include "import/textstore/character_run.h"
#include "foundation/hostblock/intern_pool.h"
#include "import/textstore/mark_list.h"
#include "import/textstore/table_nesting.h"
#include "import/textstore/text_buffer.h"
#include "import/textstore/text_store_owner.h"

// Control characters the store relies on.
inline constexpr char16_t kStoryEnd = 0;
inline constexpr char16_t kParagraphEnd = 10;
inline constexpr char16_t kLineBreak = 11;

// Colours of runs (the host's own values).
inline constexpr std::uint32_t kRunAutoTextColour = 0x40000000;
inline constexpr std::uint32_t kRunNoBackground = 0x50000000;
inline constexpr std::uint32_t kRunWhiteText = 0x00FFFFFF;

// A paragraph format: the 62-byte HOST_PARA_FORMAT followed by its 32-byte
// extension, the HOST_LIST_DESCRIPTOR. In the store the two string ids of the
// descriptor are ids in the owner's object-name pool; the block writer turns
// them into ids of the block's string list.
class PARAGRAPH_FORMAT : public HostBytes<94> {
 public:
  static constexpr std::size_t kListOffset = 62;

  HOST_PARA_FORMAT<std::uint8_t> Format() { return HOST_PARA_FORMAT(RecordBytes()); }
  HOST_PARA_FORMAT<const std::uint8_t> Format() const { return HOST_PARA_FORMAT(RecordBytes()); }
  HOST_LIST_DESCRIPTOR<std::uint8_t> List() { return HOST_LIST_DESCRIPTOR(RecordBytes() + kListOffset); }
  HOST_LIST_DESCRIPTOR<const std::uint8_t> List() const { return HOST_LIST_DESCRIPTOR(RecordBytes() + kListOffset); }
};

// A paragraph of the story.
struct PARAGRAPH_RUN {
  std::uint32_t start = 0;   // first position
  std::uint32_t end = 0;     // last position, its paragraph end character
  std::uint32_t format = 0;  // 1-based into the paragraph formats (16 bits in a block)
  // The HOST_PARAGRAPH extension: the paragraph's host style number, then
  // 16 bytes that are always zero.
  std::uint16_t para_style = 0;
};

// A table record of the story, as the table model emits it.
struct TABLE_DESCRIPTOR {
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;     // cells per row
  std::uint32_t first_cell = 0;  // 0-based index of its first cell
  std::uint32_t cell_end = 0;    // cells in the store after its own and those of its nested tables
  std::uint32_t joined = 0;      // 1: covers several rows of a table, which the host keeps together
};

// A cell of a table record: the first fields of the table model's cell.
struct CELL_ENTRY {
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;  // the cell's closing paragraph end included
  std::int32_t left_edge = 0;
  std::int32_t width = 0;
  std::uint32_t format = 0;       // 1-based into the store's cell formats (16 bits in a block)
  std::uint16_t merge_flags = 0;  // HOST_CELL merge flags
  std::uint16_t reserved = 0;
};

// A place where a long story may be cut: the last position of the piece
// that a cut here would end, and its kind.
struct SPLIT_BOUNDARY {
  static constexpr std::uint32_t kParagraph = 0;  // before a table, or the story's end
  static constexpr std::uint32_t kTable = 1;      // the end of a table or of a table row

  std::uint32_t position = 0;
  std::uint32_t kind = kParagraph;
};

class CFTextStore {
 public:
  explicit CFTextStore(CFTextStoreOwner* owner);
  CFTextStore(const CFTextStore&) = delete;
  CFTextStore& operator=(const CFTextStore&) = delete;

  CFTextStoreOwner* Owner() const { return owner_; }
  CFTableNesting& TableNesting() { return nesting_; }

  // ---- Capacity -------------------------------------------------------------

  // Resets the table tracker and reserves room for an ordinary story (once,
  // at import start-up).
  void Reserve();
  // Resets the tracker and empties the text, every run, pool and list and
  // both mark lists; paragraph end and flush position become 0. The last
  // table end is kept. Capacities stay.
  void Clear();
  // Clear, and the room of the text and the runs goes back too (once the
  // last story has been handed over).
  void ReleaseMemory();

  // ---- Text -------------------------------------------------------------------

  std::u16string_view Text() const { return text_; }
  std::uint32_t TextLength() const { return static_cast<std::uint32_t>(text_.size()); }
  void AppendChar(char16_t c) { text_.push_back(c); }
  void AppendText(std::u16string_view text) { text_.append(text); }
  // Cuts the text back to `length` units (nothing when it is not longer).
  void TruncateText(std::uint32_t length) {
    if (length < text_.size()) text_.resize(length);
  }
  // Makes room for `units` of text at once, where a story's size can be
  // estimated beforehand (at most 16 Mi units are reserved so).
  void ReserveText(std::size_t units);
  // Room for this many character runs, made once rather than by doubling.
  void ReserveCharacterRuns(std::size_t runs);

  // ---- Runs and paragraphs ----------------------------------------------------

  // Closes the character run that ends at the text length. When the last run
  // has the same format bytes, it grows to end at the text length and its new
  // length is returned; otherwise `run` (its format bytes filled) is appended
  // after the last run, ending at the text length, and 0 is returned. A run
  // that starts beyond the text length is empty.
  std::uint32_t AppendCharRun(const CHARACTER_RUN& run);

  // Closes the paragraph that ends at the text length: `run` (its extension
  // filled) starts after the previous paragraph end and takes `format`,
  // interned among the paragraph formats.
  void EndParagraph(PARAGRAPH_RUN run, const PARAGRAPH_FORMAT& format);

  // Terminates the story: appends the 0 and closes a last paragraph made of
  // it, with the last paragraph's extension and format but without borders
  // and with list kind 1. False, the 0 appended, when the store has no
  // paragraph.
  bool CloseText();

  // After a field's result has been flushed once more: when the last two runs
  // carry the same mark id (not 0), they become one run with the last run's
  // format bytes.
  void JoinMarkedRuns();

  // At the story end, before the hand-over: of every two neighbouring empty
  // runs one goes (the second, unless only the second carries a mark), as
  // long as no mark is lost: a marked run goes only when a neighbour carries
  // its mark, so two empty runs with marks of their own both stay. A lone
  // empty run stays.
  void RemoveEmptyRuns();

  // Automatic text on no background between the positions `first` and
  // `last` becomes white (for the text of a cell with dark shading); runs are
  // split where the range cuts them and merged where they now agree.
  void SetAutoTextWhite(std::uint32_t first, std::uint32_t last);

  const std::vector<CHARACTER_RUN>& CharacterRuns() const { return char_runs_; }
  const std::vector<PARAGRAPH_RUN>& ParagraphRuns() const { return para_runs_; }

  // ---- Pools --------------------------------------------------------------------

  // The 1-based index of the character format, added when new.
  // CFError 9 when the pool outgrows 16-bit indexes.
  std::uint32_t AddCharacterFormat(const FONT_ENTRY& font);
  const CFInternPool<FONT_ENTRY>& CharacterFormats() const { return char_formats_; }
  const CFInternPool<PARAGRAPH_FORMAT>& ParagraphFormats() const { return para_formats_; }

  // Remove one entry when no run refers to it; higher indexes of the runs
  // move down by one. CFError 9 for an index beyond the pool; 0 does nothing.
  void DropFontEntry(std::uint32_t index);
  void DropParagraphFormat(std::uint32_t index);
  // Remove every entry that no run uses and renumber the rest in pool order.
  void CompactFontEntries();
  void CompactParagraphFormats();

  // ---- Tables ---------------------------------------------------------------------

  // Appends a table record with its first cell at the current number of
  // cells and returns its 1-based number; 0, nothing added, for a record
  // without columns.
  std::uint32_t AddTable(TABLE_DESCRIPTOR table);
  // The record's cell end index becomes the current number of cells (after
  // its own cells and those of the tables nested in it); 0 does nothing,
  // CFError 9 for a number beyond the records.
  void SetTableEnd(std::uint32_t number);
  // The table model appends cells and cell formats directly.
  std::vector<TABLE_DESCRIPTOR>& Tables() { return tables_; }
  const std::vector<TABLE_DESCRIPTOR>& Tables() const { return tables_; }
  std::vector<CELL_ENTRY>& Cells() { return cells_; }
  const std::vector<CELL_ENTRY>& Cells() const { return cells_; }
  CFInternPool<HOST_CELL_FORMAT>& CellFormats() { return cell_formats_; }
  const CFInternPool<HOST_CELL_FORMAT>& CellFormats() const { return cell_formats_; }

  // ---- Pictures and anchors (filled by the drawing readers) ----------------

  std::vector<PICTURE_RECORD>& Pictures() { return pictures_; }
  const std::vector<PICTURE_RECORD>& Pictures() const { return pictures_; }
  std::vector<ANCHOR_ENTRY>& Anchors() { return anchors_; }
  const std::vector<ANCHOR_ENTRY>& Anchors() const { return anchors_; }

  // ---- Marks ---------------------------------------------------------------------
  //
  // Mark ids are 32-bit: the runs and both lists carry whole ids, and a
  // block takes them in 16 bits only after RenumberMarks.

  // Kind 0 goes to the first list, every other kind to the second.
  void AddMark(const MARK_DESCRIPTOR& mark);
  void ClearMarks();
  CFMarkList& FirstMarks() { return first_marks_; }
  const CFMarkList& FirstMarks() const { return first_marks_; }
  CFMarkList& SecondMarks() { return second_marks_; }
  const CFMarkList& SecondMarks() const { return second_marks_; }

  // Takes the mark off the story. Every run carrying the id loses its mark
  // and is merged with the run before and the run after where their format
  // bytes are then equal. When no run carried the id, nothing more happens
  // (the lists keep its entries). When nothing was merged and the last run of
  // the mark is empty, that run goes too when the mark was a bookmark or the
  // run is the store's last. Then the id's entries leave both lists. Id 0
  // does nothing.
  void RemoveMark(std::uint32_t id);
  // Removes the first bookmark of the second list whose name equals `name`
  // (the letters A to Z equal to a to z, nothing else folded) with
  // RemoveMark and returns its id; 0 when there is none or the name is empty.
  // With `unique` (the caller knows at most one bookmark of the list has the
  // name) the list is searched from its end, where a bookmark just made
  // is found at once. The searches of one store share a budget of
  // kBookmarkSearchBudget steps (entries and runs looked at); once it is
  // spent, no bookmark is removed by name any more and 0 is returned, so that
  // a document of many named form fields far from their bookmarks costs
  // linear time rather than quadratic.
  std::uint32_t RemoveBookmarkByName(std::u16string_view name, bool unique = false);
  static constexpr std::uint64_t kBookmarkSearchBudget = std::uint64_t{1} << 26;

  // The work of the vertical-merge passes of this store's tables (roughly
  // the characters their deletions move) is limited to
  // kVerticalMergeBudget: true, counting it, when `work` still fits.
  static constexpr std::uint64_t kVerticalMergeBudget = std::uint64_t{1} << 30;
  bool SpendVerticalMergeWork(std::uint64_t work) {
    if (work > kVerticalMergeBudget - vertical_merge_work_) return false;
    vertical_merge_work_ += work;
    return true;
  }
  void SetBookmarkSearchBudget(std::uint64_t steps) { bookmark_search_budget_ = steps; }
  // The entries of the id (id 0: all) copied from the first list into
  // `first` and from the second into `second`, replacing their content.
  void CopyMarks(std::uint32_t id, CFMarkList* first, CFMarkList* second) const;
  // Both lists take over the given lists' entries, which are left empty.
  void TakeMarkLists(CFMarkList* first, CFMarkList* second);
  // When the last character run is empty and carries no mark, it takes the
  // mark `id` of `kind` and true is returned; otherwise nothing changes.
  bool MarkLastEmptyRun(std::uint32_t id, std::uint8_t kind);
  // The 1-based index of the first run with the mark id, 0 when none.
  std::uint32_t FindRunByMark(std::uint32_t id) const;
  // Renumbers the story's marks from `first` in the order of their first
  // runs (every run of a mark takes its new id, and so does every entry of
  // it in either list); entries whose mark no run carries follow with ids
  // of their own. Returns the next free id.
  std::uint32_t RenumberMarks(std::uint32_t first);
  // A text block holds mark ids in 16 bits, and a story's blocks share the
  // story's ids. With more marks than kMostMarkIds, marks go until the rest
  // fit: bookmarks first, then links to places in the document, links to
  // targets, and the others last, each kind from the end of the story; their
  // runs keep their text. Then renumbers the marks from 1 (as RenumberMarks)
  // and returns the next free id.
  static constexpr std::uint32_t kMostMarkIds = 0xFFFF;
  std::uint32_t RenumberFittingMarks();
  // After a piece of the story moved into `piece`: the entries of the marks
  // that the piece's runs carry are copied into the piece's lists
  // (replacing their content) and leave this store's lists unless a run
  // here carries them too, so that a mark that goes on across the cut has
  // an entry in both stores.
  void SplitMarks(CFTextStore* piece);

  // ---- Positions -------------------------------------------------------------------

  // Text length at the end of the most recent table (kept by Clear).
  std::uint32_t LastTableEnd() const { return last_table_end_; }
  void SetLastTableEnd(std::uint32_t length) { last_table_end_ = length; }
  // Position of the last character of the last closed paragraph, 0 none.
  std::uint32_t ParagraphEnd() const { return paragraph_end_; }
  // Text length at the last flush of the character format.
  std::uint32_t FlushPosition() const { return flush_position_; }
  void SetFlushPosition(std::uint32_t length) { flush_position_ = length; }

  // ---- Hand-over -------------------------------------------------------------------

  // Writes the store as one host text block, appends it as a new
  // PARAGRAPH_RECORD (with the store's anchors) to `text_blocks` and clears
  // the store. `final` marks the last block of a story. The store holds at
  // least one character run, character format, paragraph run and paragraph
  // format (the callers check) and its text is closed. CFError 9 when a
  // position, count or index does not fit its 16-bit field, when an index
  // lies outside its pool and when the tables' cells do not add up.
  // `slab`, when given, provides the block's bytes.
  void WriteHostBlock(std::vector<PARAGRAPH_RECORD>* text_blocks, bool final, CFByteSlab* slab = nullptr);

  // Hands the story over as host text blocks appended to `text_blocks`,
  // after renumbering its marks from 1: a story of at most 30000 units (its
  // terminator included) as one final block, a longer one cut into pieces
  // at table, row and paragraph ends (a paragraph longer than 60000 at a
  // line break between 40001 and 60000, else at 60000), each piece copied
  // into a store of its own and written (what was written leaves this store
  // in one step, before the last block). The text is closed and the store
  // keeps the invariants of a closed story. CFError 9 when a table or row
  // end that must be taken lies beyond what a block can address, or a cut
  // would divide a table record. The store is cleared at the end.
  void HandOver(std::vector<PARAGRAPH_RECORD>* text_blocks);

  // Cuts a closed story (a header or footer) so that it fits one block of
  // `limit` units, its terminator included (the caller passes 65535): the
  // tables that reach beyond go whole, the text ends with the last
  // paragraph that fits (a first paragraph that does not fit leaves one
  // empty paragraph), the runs, marks, pictures and anchors beyond go, and
  // the text is closed again. Renumbers the marks from 1 and returns the
  // next free id.
  std::uint32_t TruncateStory(std::uint32_t limit);

  // ---- Ranges (the table model) -------------------------------------------------

  // Removes positions first..last (1-based, inclusive) from the text with
  // the paragraphs, runs, marks, pictures and anchors in them; later
  // positions move back, and the open tables follow
  // (CFTableNesting::ShiftPositions). The range must begin a paragraph and
  // end at a paragraph end when it reaches into closed paragraphs, else
  // CFError 9; an empty range (last before first) does nothing.
  void DeleteRange(std::uint32_t first, std::uint32_t last);
  // Moves positions first..last so that they begin at `target` (before
  // first), with their paragraphs, runs, pictures and anchors; the text in
  // between moves after them. CFError 9 for a target after first or a range
  // beyond the text; an empty range or a target equal to first does
  // nothing.
  void ExtractRange(std::uint32_t first, std::uint32_t last, std::uint32_t target);

  // ---- Consistency ---------------------------------------------------------------

  // The first invariant of a closed story that the store breaks, described;
  // empty when it keeps them all (for tests and the checks of debug builds).
  std::string FindFault() const;

 private:
  struct BlockPlan;
  struct StoryCut;
  struct SplitCursor;

  void CheckTextLength() const;
  void PlanSectionBreaks(BlockPlan* plan, bool final);
  void PlanListStrings(BlockPlan* plan);
  void PlanObjects(BlockPlan* plan);
  void PlanTables(BlockPlan* plan) const;
  void WriteBlock(CFByteWriter& out, const BlockPlan& plan);
  void WriteTables(CFByteWriter& out) const;
  void WriteCellFormats(CFByteWriter& out) const;
  void WriteCellFormatTails(CFByteWriter& out) const;

  std::vector<SPLIT_BOUNDARY> SplitBoundaries() const;
  StoryCut ChooseCut(const std::vector<SPLIT_BOUNDARY>& boundaries, std::size_t first, const SplitCursor& at);
  StoryCut CutByParagraphs(std::uint32_t boundary, const SplitCursor& at);
  void CopyPiece(const StoryCut& cut, SplitCursor* at, CFTextStore* piece);
  void CopyTables(std::uint32_t end, SplitCursor* at, CFTextStore* piece);
  void CopyPieceMarks(SplitCursor* at, CFTextStore* piece) const;
  void DropWritten(const SplitCursor& at);

  CFTextStoreOwner* owner_;
  CFTableNesting nesting_;
  CFTextBuffer text_;
  std::vector<PARAGRAPH_RUN> para_runs_;
  CFInternPool<PARAGRAPH_FORMAT> para_formats_;
  std::vector<CHARACTER_RUN> char_runs_;
  CFInternPool<FONT_ENTRY> char_formats_;
  std::vector<PICTURE_RECORD> pictures_;
  std::vector<ANCHOR_ENTRY> anchors_;
  std::vector<TABLE_DESCRIPTOR> tables_;
  std::vector<CELL_ENTRY> cells_;
  CFInternPool<HOST_CELL_FORMAT> cell_formats_;
  void RemoveBookmarkMark(std::uint32_t id);
  void RemoveMarkFromRuns(std::uint32_t id, std::size_t from, std::size_t to);

  std::uint64_t bookmark_search_budget_ = kBookmarkSearchBudget;
  std::uint64_t vertical_merge_work_ = 0;  // spent of kVerticalMergeBudget
  std::uint64_t bookmark_search_steps_ = 0;  // spent of the budget
  CFMarkList first_marks_;   // entries of kind 0
  CFMarkList second_marks_;  // entries of every other kind
  std::uint32_t last_table_end_ = 0;
  std::uint32_t paragraph_end_ = 0;
  std::uint32_t flush_position_ = 0;
};
