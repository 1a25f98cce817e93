// The character runs of a text store: the run's place in the story and its
// format bytes.
//
// Mark ids are 32-bit inside the import (the mark counter runs over the
// whole import); a text block holds them in 16 bits, so the block writer
// takes them only after the story's marks were renumbered from 1 and fails
// for an id that still does not fit.
#pragma once

#include <cstdint>

// The format bytes of a character run (bytes 8..41 of its record): two
// neighbouring runs whose format bytes are equal are one run.
struct RUN_FORMAT {
  // 1-based into the character formats; a story may use more than a block
  // holds (16 bits), its blocks each only their own.
  std::uint32_t index = 0;
  std::int16_t baseline = 0;       // twips, positive raises; -960..960
  // The HOST_RUN extension: the host character style number (1-based, 0
  // none), then 16 bytes that are always zero.
  std::uint16_t char_style = 0;
  std::uint32_t text_colour = 0;   // 0x00BBGGRR; kRunAutoTextColour automatic
  std::uint32_t mark_id = 0;       // the run's mark, 0 none (16 bits in a block)
  std::uint8_t mark_sub_kind = 0;  // always 0 in the import
  std::uint8_t mark_kind = 0;      // kind of the run's mark, 0 none
  std::uint32_t background = 0;    // highlight or shading fill; kRunNoBackground none

  friend bool operator==(const RUN_FORMAT&, const RUN_FORMAT&) = default;
};

// A character run of the story.
struct CHARACTER_RUN {
  std::uint32_t start = 0;   // first position
  std::uint32_t length = 0;  // characters; 0 for a run that only carries a mark
  RUN_FORMAT format;
};
