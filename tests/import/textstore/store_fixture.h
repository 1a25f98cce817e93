// A text store with an owner of its own, and helpers that fill it the way
// the reader does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/textstore/text_store.h"
#include "support/error_code.h"
#include "support/host_block_fixtures.h"

namespace storetest {

using testsupport::CodeOf;

class TestOwner : public CFTextStoreOwner {
 public:
  std::uint32_t HostFeatureMask() const override { return features; }
  std::uint16_t BlockFlagWord() const override { return block_flags; }
  std::vector<SECTION_RANGE>& SectionRanges() override { return ranges; }
  const CFStringPool& ObjectNamePool() const override { return names; }

  std::uint32_t features = 0xFFFF;
  std::uint16_t block_flags = kBlockFlagsAtStart;
  std::vector<SECTION_RANGE> ranges;
  CFStringPool names;
};

// Format bytes with the index and the host's automatic colours.
inline RUN_FORMAT Look(std::uint32_t index, std::uint32_t mark = 0, std::uint8_t kind = kMarkBookmark) {
  RUN_FORMAT f;
  f.index = index;
  f.text_colour = kRunAutoTextColour;
  f.background = kRunNoBackground;
  f.mark_id = mark;
  f.mark_kind = mark ? kind : 0;
  return f;
}

inline CHARACTER_RUN CharRun(const RUN_FORMAT& format) {
  CHARACTER_RUN run;
  run.format = format;
  return run;
}

// A paragraph format whose left indent tells it apart, list kind 1.
inline PARAGRAPH_FORMAT ParaFormat(std::int16_t left_indent = 0) {
  PARAGRAPH_FORMAT f;
  f.Format().SetLineSpacing(100);
  f.Format().SetLeftIndent(left_indent);
  f.List().SetKind(kListNone);
  return f;
}

class StoreTest : public ::testing::Test {
 protected:
  StoreTest() { store.Reserve(); }

  // Appends `text` and closes a run of `format` over it.
  void Text(std::u16string_view text, const RUN_FORMAT& format) {
    store.AppendText(text);
    store.AppendCharRun(CharRun(format));
  }
  // Appends a paragraph end (within the last run) and closes the paragraph.
  void EndParagraph(const PARAGRAPH_FORMAT& format = ParaFormat(), std::uint16_t style = 0) {
    store.AppendChar(kParagraphEnd);
    store.AppendCharRun(CharRun(store.CharacterRuns().empty() ? Look(1) : store.CharacterRuns().back().format));
    PARAGRAPH_RUN run;
    run.para_style = style;
    store.EndParagraph(run, format);
  }
  std::uint32_t Font(const char* face, std::int16_t height = -200) {
    return store.AddCharacterFormat(fixtures::Font(face, height));
  }
  void AddMark(std::uint32_t id, std::u16string_view name = u"mark", std::uint8_t kind = kMarkBookmark) {
    MARK_DESCRIPTOR mark;
    mark.id = id;
    mark.kind = kind;
    mark.data_length = static_cast<std::uint32_t>(2 * name.size() + 2);
    mark.copy_bytes = static_cast<std::uint32_t>(2 * name.size());
    mark.data = name.data();
    store.AddMark(mark);
  }

  // {start, length} of every run.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Spans() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const CHARACTER_RUN& r : store.CharacterRuns()) out.emplace_back(r.start, r.length);
    return out;
  }

  TestOwner owner;
  CFTextStore store{&owner};
};

}  // namespace storetest
