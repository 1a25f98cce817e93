// The sections of the main text: one EXPORT_SECTION per section, built from
// the section-break records of the main text's blocks, with the header and
// footer texts that each section carries resolved through the page
// formats' links, cleaned up so that every text is written once, and the
// page number each section starts with.
#include <set>
#include <unordered_map>
#include <vector>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/hostblock/empty_text_block.h"

namespace {

using Story = std::span<const std::uint8_t>;

constexpr std::uint8_t kMarkPageNumberField = 3;

bool IsEmptyStory(Story story) { return IsEmptyTextBlock(story.data()); }
// A story of the section's own that is not the built-in empty one.
bool HasText(Story story) { return !story.empty() && !IsEmptyStory(story); }

void SetTitlePage(EXPORT_SECTION& section) {
  section.title_page =
      (!section.stories[kSectionFirstHeader].empty() || !section.stories[kSectionFirstFooter].empty()) ? 1 : 0;
}

// The start page given by a story's first page-number field: -1 for none
// or a field that does not restart the numbering.
std::int32_t StartPageOf(Story story) {
  if (story.empty()) return -1;
  CFHostBlock block;
  block.Attach(story.data(), story.size(), 0);
  for (const MARK_ENTRY<const std::uint8_t> mark : block.Marks()) {
    if (mark.Kind() != kMarkPageNumberField) continue;
    const std::uint32_t value = mark.Value();
    const std::uint32_t low = value & 0xFFFF;
    if (low == 1) return -1;
    if (low == 0) return (value >> 16) == 3 ? 0 : 1;
    return static_cast<std::int32_t>(low);
  }
  return -1;
}

}  // namespace

const PAGE_FORMAT& CFExport::PageFormatAt(std::uint32_t number) const {
  if (number == 0 || number > page_formats_.size()) ThrowFilterError(FILTER_INTERNAL);
  return page_formats_[number - 1];
}

std::span<const std::uint8_t> CFExport::ResolveSectionStory(std::uint32_t format, PageStory story,
                                                            const EXPORT_SECTION* previous) const {
  const std::uint32_t count = static_cast<std::uint32_t>(page_formats_.size());
  const PAGE_FORMAT& own = page_formats_[format - 1];
  const std::uint32_t link = own.Header().Link(story);
  if (link == 0) {
    Story text = own.stories[story];
    if (text.empty() && (own.Header().SectionFlags() & kPageRepeatsPrevious[story]) && previous) {
      for (unsigned s = 0; s < kSectionStoryCount; ++s) {
        if (kPageStoryOf[s] == story) text = previous->stories[s];
      }
    }
    return text;
  }
  // Follow the links to a format with a text of its own. A format that
  // links to itself or back to the section's own format ends the chain
  // with none, and so does a chain that has passed through as many formats
  // as there are (it runs in a circle).
  std::uint32_t at = link;
  for (std::uint32_t steps = 0; at != format; ++steps) {
    if (at > count) ThrowFilterError(FILTER_MALFORMED);
    if (steps >= count) return {};
    const PAGE_FORMAT& linked = page_formats_[at - 1];
    const std::uint32_t next = linked.Header().Link(story);
    if (next == 0) return linked.stories[story];
    if (next == at) return {};
    at = next;
  }
  return {};
}

void CFExport::ReadSections() {
  sections_.clear();
  const std::uint32_t formats = static_cast<std::uint32_t>(page_formats_.size());
  bool from_records = false;
  if (host_version_ >= kHostVersionMin) {
    const HOST_BLOCK_HEADER<const std::uint8_t> header(header_.RecordBytes());
    std::uint64_t offset = header.FirstBlockOffset();
    std::uint32_t last_format = 0;
    CFHostBlock block;
    for (std::uint32_t k = 0; k < header.TextBlockCount(); ++k) {
      AttachHostBlock(block, offset, 0);
      offset += block.BlockSize();
      const std::uint32_t count = block.SectionBreakCount();
      if (count == 0) {
        if (k == 0) break;
        ThrowFilterError(FILTER_MALFORMED);
      }
      const HOST_SECTION_BREAK<const std::uint8_t> first = block.SectionBreak(0);
      if (first.First() != 1 || first.Last() == 0) ThrowFilterError(FILTER_MALFORMED);
      from_records = true;
      for (std::uint32_t r = 0; r < count; ++r) {
        const std::uint32_t format = block.SectionBreak(r).PageFormat();
        if (r == 0 && k > 0 && format == last_format) continue;  // the section goes on
        if (format == 0 || format > formats) ThrowFilterError(FILTER_MALFORMED);
        const EXPORT_SECTION* previous = sections_.empty() ? nullptr : &sections_.back();
        EXPORT_SECTION section;
        section.page_format = format;
        if (previous && format == last_format) {
          for (unsigned s = 0; s < kSectionStoryCount; ++s) section.stories[s] = previous->stories[s];
          section.title_page = previous->title_page;
        } else {
          for (unsigned s = 0; s < kSectionStoryCount; ++s)
            section.stories[s] = ResolveSectionStory(format, kPageStoryOf[s], previous);
          SetTitlePage(section);
        }
        sections_.push_back(section);
        last_format = format;
      }
    }
  }
  if (!from_records) {
    // One section from page format 1 (with no page format, one without
    // headers and footers).
    EXPORT_SECTION section;
    section.page_format = 1;
    if (formats != 0) {
      for (unsigned s = 0; s < kSectionStoryCount; ++s) section.stories[s] = page_formats_[0].stories[kPageStoryOf[s]];
    }
    SetTitlePage(section);
    sections_.push_back(section);
  }
  CleanUpSections(from_records);
  section_count_ = static_cast<std::uint32_t>(sections_.size());
}

void CFExport::CleanUpSections(bool from_records) {
  const Story empty(kEmptyTextBlock.data(), kEmptyTextBlock.size());
  const std::size_t n = sections_.size();
  if (n == 0) return;
  constexpr SectionStory kFirstPairs[2][2] = {{kSectionFirstHeader, kSectionDefaultHeader},
                                              {kSectionFirstFooter, kSectionDefaultFooter}};
  // The walk visits each section once; what it would otherwise look for
  // among the later sections is kept ready:
  // - next_other[i]: the first section after i of another page format (n
  //   when there is none);
  // - holding[format]: sections of that format that may hold a story, which
  //   the next section of the format clears when they lie after it;
  // - open_first[pair]: the title-page sections whose first-page header
  //   (footer) is empty.
  std::vector<std::size_t> next_other(n, n);
  for (std::size_t i = n - 1; i-- > 0;) {
    next_other[i] = sections_[i + 1].page_format != sections_[i].page_format ? i + 1 : next_other[i + 1];
  }
  std::unordered_map<std::uint32_t, std::vector<std::size_t>> holding;
  std::set<std::size_t> open_first[2];
  for (std::size_t j = 0; j < n; ++j) {
    const EXPORT_SECTION& section = sections_[j];
    bool holds = false;
    for (const Story story : section.stories) holds |= !story.empty();
    if (holds) holding[section.page_format].push_back(j);
    if (!section.title_page) continue;
    for (int q = 0; q < 2; ++q) {
      if (section.stories[kFirstPairs[q][0]].empty()) open_first[q].insert(j);
    }
  }
  const auto set_story = [&](std::size_t j, SectionStory kind, Story story) {
    sections_[j].stories[kind] = story;
    holding[sections_[j].page_format].push_back(j);
  };

  for (std::size_t i = 0; i < n; ++i) {
    EXPORT_SECTION& s = sections_[i];
    // Later sections of the same page format inherit from this one.
    if (const auto found = holding.find(s.page_format); found != holding.end()) {
      for (const std::size_t j : found->second) {
        if (j <= i) continue;
        EXPORT_SECTION& later = sections_[j];
        for (int q = 0; q < 2; ++q) {
          if (later.title_page && !later.stories[kFirstPairs[q][0]].empty()) open_first[q].insert(j);
        }
        for (Story& story : later.stories) story = {};
      }
      found->second.clear();
    }
    // The next section of another page format must not inherit a header or
    // footer that it does not have.
    if (const std::size_t j = next_other[i]; j < n) {
      for (const SectionStory kind : {kSectionDefaultHeader, kSectionDefaultFooter}) {
        if (HasText(s.stories[kind]) && sections_[j].stories[kind].empty()) set_story(j, kind, empty);
      }
    }
    if (s.title_page) {
      for (int q = 0; q < 2; ++q) {
        Story& first = s.stories[kFirstPairs[q][0]];
        const Story fallback = s.stories[kFirstPairs[q][1]];
        if (HasText(first) || !HasText(fallback)) continue;
        first = fallback;
        open_first[q].erase(i);
        // The next title-page section without a first-page text of its own
        // gets the empty one.
        const auto next = open_first[q].upper_bound(i);
        if (next == open_first[q].end()) continue;
        const std::size_t j = *next;
        open_first[q].erase(next);
        set_story(j, kFirstPairs[q][0], empty);
      }
    } else {
      s.stories[kSectionFirstHeader] = {};
      s.stories[kSectionFirstFooter] = {};
    }
  }
  if (!from_records) return;
  // Each text is written once: a later section that would repeat the last
  // text of a kind inherits it instead.
  for (unsigned kind = 0; kind < kSectionStoryCount; ++kind) {
    const std::uint8_t* last = nullptr;
    for (EXPORT_SECTION& s : sections_) {
      Story& story = s.stories[kind];
      if (story.empty()) continue;
      if (story.data() == last) {
        story = {};
      } else {
        last = story.data();
      }
    }
  }
}

void CFExport::ScanSectionStartPages() {
  for (EXPORT_SECTION& section : sections_) {
    std::int32_t start = -1;
    for (const Story story : section.stories) {
      if (story.empty()) continue;
      start = StartPageOf(story);
      if (start != -1) break;
    }
    section.start_page = start;
  }
}
