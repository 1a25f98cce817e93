// The simple (one to one) upper-case mapping of UTF-16 code units in the
// Basic Multilingual Plane, from the Unicode Character Database; generated
// into upper_case_table.cpp by tools/generate_upper_case_table.pl. It does
// not depend on a locale: the same character always gives the same result.
#pragma once

#include <cstdint>

// Code units first..last (a step of 2 takes every second one, the units
// between stay) become unit + delta; no other unit changes.
struct UPPER_CASE_RUN {
  std::uint16_t first;
  std::uint16_t last;
  std::int32_t delta;
  std::uint8_t step;  // 1 or 2
};

// In ascending order of `first`; the runs do not overlap.
extern const UPPER_CASE_RUN kUpperCaseRuns[];
extern const int kUpperCaseRunCount;
