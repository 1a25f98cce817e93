// Consistency of a text block read back through CFHostBlock: what every block
// of a split story must satisfy on its own.
#pragma once

#include <string>

#include "foundation/hostblock/host_block.h"

namespace blockcheck {

// The first way in which the block is inconsistent, empty when none: its
// paragraphs cover its text from 1 without gap, each ending on a paragraph
// end and the last on the terminator; its runs follow each other from 1 and
// end before the terminator; every format index lies within its table; mark
// ids are unique among the entries and every run's mark has an entry.
std::string BlockFault(const CFHostBlock& block);

}  // namespace blockcheck
