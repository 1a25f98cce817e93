/*
 * Checks a block's paragraph, mark and run tables in that order and returns the first fault as
 * text. Positions count from 1, and `next` carries the position where the following paragraph or
 * run must begin. The mark ids sorted in the middle serve the run checks after them.
 */
#include "support/text_block_check.h"

#include <algorithm>
#include <vector>

namespace blockcheck {

namespace {

std::string At(const char* what, std::uint32_t index) { return std::string(what) + " " + std::to_string(index) + ": "; }

}  // namespace

std::string BlockFault(const CFHostBlock& block) {
  const std::u16string_view text = block.Text();  // without the terminator
  // Counts the terminator as a position: "ab\ncd" has 5 characters, so length is 6 and its
  // paragraphs are 1 to 3 and 4 to 6.
  const std::uint32_t length = block.TextLength() + 1;

  const std::uint32_t paragraphs = block.Count(kParagraphTable);
  if (paragraphs == 0) return "no paragraph";
  std::uint32_t next = 1;
  for (std::uint32_t i = 0; i < paragraphs; ++i) {
    const HOST_PARAGRAPH<const std::uint8_t> p = block.Paragraph(i);
    if (p.Start() != next || p.End() < p.Start()) return At("paragraph", i) + "out of place";
    if (p.ParaFormat() == 0 || p.ParaFormat() > block.Count(kParaFormatTable)) return At("paragraph", i) + "format";
    const bool last = i + 1 == paragraphs;
    // The bound is tested before the text is indexed; position 3 is text[2].
    if (last ? p.End() != length : (p.End() >= length || text[p.End() - 1] != u'\n'))
      return At("paragraph", i) + "does not end on a paragraph end";
    next = p.End() + 1u;
  }

  std::vector<std::uint16_t> entries;
  for (MARK_ENTRY<const std::uint8_t> e : block.Marks()) entries.push_back(e.Id());
  std::sort(entries.begin(), entries.end());
  if (std::adjacent_find(entries.begin(), entries.end()) != entries.end()) return "a mark id twice";

  next = 1;
  for (std::uint32_t i = 0; i < block.Count(kRunTable); ++i) {
    const HOST_RUN<const std::uint8_t> r = block.Run(i);
    if (r.Start() != next) return At("run", i) + "out of place";
    next = r.Start() + std::uint32_t{r.Length()};
    // With length 6, a run of 5 from position 1 gives next 6 and passes; a run of 6 gives 7 and
    // fails.
    if (next > length) return At("run", i) + "reaches the terminator";
    if (r.CharFormat() == 0 || r.CharFormat() > block.Count(kCharFormatTable)) return At("run", i) + "format";
    // Mark id 0 stands for no mark and needs no entry. The search relies on the sort above.
    if (r.MarkId() != 0 && !std::binary_search(entries.begin(), entries.end(), r.MarkId()))
      return At("run", i) + "mark " + std::to_string(r.MarkId()) + " without an entry";
  }
  return {};
}

}  // namespace blockcheck
