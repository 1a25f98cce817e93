// What the benchmarks of the import's growth share: a package's parts, one
// timed import, the counts from the command line, and the report of each
// import's time with its growth over the import of half the count.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/entry/exports.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"

namespace importgrowth {

// A time twice the count may take at most four times as long... here no
// more than 2.6 times, so that quadratic growth stands out.
inline constexpr double kMostGrowth = 2.6;

inline void AddPart(ZipPackage& package, std::u16string_view name, const std::string& content) {
  Part part;
  part.SetName(name);
  part.SetData(content.data(), content.size());
  package.AddPart(std::move(part));
}

// Seconds of one import, or minus the result code when it fails.
inline double TimeImport(HGLOBAL input) {
  std::uint8_t slot[8] = {};
  le::PutU16(slot, 0, 1800);
  const auto start = std::chrono::steady_clock::now();
  const int code = QM_Import(input, INVALID_HANDLE_VALUE, nullptr, slot, nullptr, nullptr);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (code != 0) return -code;
  platform::GlobalFree(le::Pointer(slot, 0));
  return seconds;
}

// "4000,8000": the counts; empty when the text is not such a list.
inline std::vector<int> ParseCounts(const char* text) {
  std::vector<int> counts;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n <= 0) return {};
    counts.push_back(static_cast<int>(n));
    p = *end == ',' ? end + 1 : end;
  }
  return counts;
}

// Imports the package that `make` builds for each count (giving its size),
// and prints each time and, from 0.05 s on, its growth over the half count.
// False when an import fails, a package cannot be built or an import grows
// more than linearly.
inline bool ReportGrowth(const std::vector<int>& counts, const char* unit,
                         const std::function<HGLOBAL(int count, std::size_t* bytes)>& make) {
  bool linear = true;
  double previous = 0;
  int previous_count = 0;
  for (const int count : counts) {
    std::size_t bytes = 0;
    HGLOBAL input = make(count, &bytes);
    if (!input) {
      std::fprintf(stderr, "cannot build the package\n");
      return false;
    }
    const double seconds = TimeImport(input);
    platform::GlobalFree(input);
    if (seconds < 0) {
      std::printf("  %6d %s: the import failed with %d\n", count, unit, static_cast<int>(-seconds));
      linear = false;
      continue;
    }
    std::printf("  %6d %s, package %7zu bytes: %8.3f s", count, unit, bytes, seconds);
    if (previous_count != 0 && count == 2 * previous_count && previous > 0.05) {
      const double growth = seconds / previous;
      std::printf(", %.2fx the half%s", growth, growth > kMostGrowth ? " (more than linear)" : "");
      if (growth > kMostGrowth) linear = false;
    }
    std::printf("\n");
    std::fflush(stdout);
    previous = seconds;
    previous_count = count;
  }
  return linear;
}

}  // namespace importgrowth
