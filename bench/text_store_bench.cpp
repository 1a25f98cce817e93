// Appends stories to a text store the way the content pass does (text a
// piece at a time, a character format interned and a run closed after each
// piece, a paragraph every ten runs) at three sizes, so that the times show
// whether appending stays linear; then removes the empty runs of a story
// full of marks, writes blocks of 30000 characters and hands long stories
// over in pieces.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "import/textstore/text_store.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class BenchOwner : public CFTextStoreOwner {
 public:
  std::uint32_t HostFeatureMask() const override { return 0xFFFF; }
  std::uint16_t BlockFlagWord() const override { return kBlockFlagsAtStart; }
  std::vector<SECTION_RANGE>& SectionRanges() override { return ranges_; }
  const CFStringPool& ObjectNamePool() const override { return names_; }

 private:
  std::vector<SECTION_RANGE> ranges_;
  CFStringPool names_;
};

FONT_ENTRY Font(int variant) {
  FONT_ENTRY font;
  font.Format().SetHeight(static_cast<std::int16_t>(-200 - 20 * (variant % 8)));
  font.Format().SetWeight(variant % 2 ? kWeightBold : kWeightNormal);
  font.Format().SetFace("Arial");
  font.Extension().SetWideFace(u"Arial");
  return font;
}

PARAGRAPH_FORMAT ParaFormat(int variant) {
  PARAGRAPH_FORMAT format;
  format.Format().SetLineSpacing(100);
  format.Format().SetLeftIndent(static_cast<std::int16_t>(360 * (variant % 4)));
  format.List().SetKind(kListNone);
  return format;
}

// Appends `runs` runs of ten characters; returns the seconds taken.
double AppendStory(CFTextStore& store, int runs) {
  const std::u16string piece = u"abcdefghi ";
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < runs; ++i) {
    store.AppendText(piece);
    CHARACTER_RUN run;
    run.format.index = store.AddCharacterFormat(Font(i % 16));
    run.format.text_colour = kRunAutoTextColour;
    run.format.background = kRunNoBackground;
    store.AppendCharRun(run);
    if (i % 10 == 9) {
      store.AppendChar(kParagraphEnd);
      store.AppendCharRun(run);
      store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat(i / 10));
    }
  }
  return Seconds(start);
}

}  // namespace

int main() {
  BenchOwner owner;
  CFTextStore store(&owner);
  store.Reserve();

  for (int runs : {10000, 100000, 1000000}) {
    store.Clear();
    const double seconds = AppendStory(store, runs);
    std::printf("append %8d runs, %9u characters: %7.3f s, %6.1f ns per character\n", runs, store.TextLength(), seconds,
                1e9 * seconds / store.TextLength());
  }

  // A story whose every other run is an empty run with a mark of its own,
  // many of them in pairs.
  store.Clear();
  {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 100000; ++i) {
      store.AppendText(u"text");
      CHARACTER_RUN run;
      run.format.index = store.AddCharacterFormat(Font(0));
      store.AppendCharRun(run);
      for (int empty = 0; empty < 1 + i % 2; ++empty) {
        CHARACTER_RUN marked = run;
        marked.format.mark_id = static_cast<std::uint16_t>(1 + (2 * i + empty) % 60000);
        store.AppendCharRun(marked);
      }
    }
    const std::size_t before = store.CharacterRuns().size();
    const Clock::time_point removal = Clock::now();
    store.RemoveEmptyRuns();
    std::printf("remove empty runs: %zu runs to %zu in %.3f s (story built in %.3f s)\n", before,
                store.CharacterRuns().size(), Seconds(removal), Seconds(start));
  }

  // Blocks of 30000 characters in 3000 runs.
  {
    std::vector<PARAGRAPH_RECORD> blocks;
    const Clock::time_point start = Clock::now();
    for (int b = 0; b < 100; ++b) {
      store.Clear();
      AppendStory(store, 2999);
      store.CloseText();
      store.WriteHostBlock(&blocks, true);
    }
    std::printf("write 100 blocks of %u bytes: %.3f s\n", blocks.front().block.Size(), Seconds(start));
  }

  // Long stories of short paragraphs, split into blocks of 20000 or so.
  for (int runs : {10000, 100000, 1000000}) {
    store.Clear();
    AppendStory(store, runs);
    store.CloseText();
    const std::uint32_t characters = store.TextLength();
    std::vector<PARAGRAPH_RECORD> blocks;
    const Clock::time_point start = Clock::now();
    store.HandOver(&blocks);
    const double seconds = Seconds(start);
    std::printf("hand over %9u characters as %5zu blocks: %7.3f s, %6.1f ns per character\n", characters, blocks.size(),
                seconds, 1e9 * seconds / characters);
  }
  return 0;
}
