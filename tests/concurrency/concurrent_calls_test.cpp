// Imports and exports on sixteen threads at once give exactly what the same
// calls give alone: the same code, the same host document block, the same
// package parts (relationship ids compared by rank: they come from one
// process-wide counter, so concurrent exports draw numbers with gaps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"
#include "support/docx_generator.h"
#include "support/docx_packages.h"
#include "support/filter_calls.h"
#include "support/host_block_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Parts = std::map<std::string, std::string>;

constexpr int kThreads = 16;
#if defined(_WIN32)
// Wine's heap, under which the Windows build's tests run, makes allocations
// from many threads very slow: the same sixteen threads run fewer rounds.
constexpr int kRounds = 5;
#else
constexpr int kRounds = 20;
#endif

using testsupport::GlobalBlockBytes;
using testsupport::GlobalBlockOf;

// Every "rId" + digits becomes "rId" + the rank of its number among the
// package's ids.
void RankRelationshipIds(Parts* parts) {
  auto for_each_id = [](std::string& text, auto&& visit) {
    for (std::size_t at = text.find("rId"); at != std::string::npos; at = text.find("rId", at + 3)) {
      std::size_t end = at + 3;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      if (end > at + 3) visit(at + 3, end);
    }
  };
  std::vector<unsigned long long> numbers;
  for (auto& [name, text] : *parts) {
    for_each_id(text, [&](std::size_t from, std::size_t to) {
      numbers.push_back(std::stoull(text.substr(from, to - from)));
    });
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (auto& [name, text] : *parts) {
    std::string ranked;
    std::size_t copied = 0;
    for_each_id(text, [&](std::size_t from, std::size_t to) {
      const auto number = std::stoull(text.substr(from, to - from));
      const auto rank = std::lower_bound(numbers.begin(), numbers.end(), number) - numbers.begin();
      ranked.append(text, copied, from - copied);
      ranked += std::to_string(rank);
      copied = to;
    });
    ranked.append(text, copied, std::string::npos);
    text = std::move(ranked);
  }
}

// The parts of a package by name, their relationship ids ranked; empty when
// the bytes are no package.
Parts PartsOf(const Bytes& package) {
  ZipPackage zip;
  Parts parts;
  if (!zip.Open(package.data(), package.size())) return parts;
  // The names come from the central directory, which Open has found sound.
  std::size_t end_at = package.size() - zip::kEndRecordSize;
  while (end_at > 0 && le::U32(package.data(), end_at) != zip::kEndSignature) --end_at;
  std::uint64_t central = le::U32(package.data(), end_at + zip::kEndDirectoryOffset);
  const unsigned count = le::U16(package.data(), end_at + zip::kEndTotalEntries);
  for (unsigned i = 0; i < count && central + zip::kCentralHeaderSize <= end_at; ++i) {
    const std::uint8_t* header = package.data() + central;
    const std::size_t name_length = le::U16(header, zip::kCenNameLength);
    if (central + zip::kCentralHeaderSize + name_length > end_at) break;
    const std::string name(reinterpret_cast<const char*>(header + zip::kCentralHeaderSize), name_length);
    Part part;
    ByteArray data;
    if (zip.FindPart(name, &part) && part.GetData(&data) == PART_OK) {
      parts[name].assign(reinterpret_cast<const char*>(data.Data()), data.Size());
    } else {
      parts[name] = "(unreadable)";
    }
    central += zip::kCentralHeaderSize + name_length + le::U16(header, zip::kCenExtraLength) +
               le::U16(header, zip::kCenCommentLength);
  }
  RankRelationshipIds(&parts);
  return parts;
}

struct ImportOutcome {
  std::uint16_t code = 0;
  Bytes block;
};

struct ExportOutcome {
  std::uint16_t code = 0;
  Parts parts;
};

// Imports `package`; the result block stays in `*result` (null on failure).
ImportOutcome Import(HGLOBAL package, HGLOBAL* result) {
  const testsupport::FilterCall call = testsupport::ImportPackage(package);
  *result = call.block;
  return {call.code, call.block ? GlobalBlockBytes(call.block) : Bytes()};
}

ExportOutcome Export(HGLOBAL document) {
  const testsupport::FilterCall call = testsupport::ExportDocument(document);
  ExportOutcome outcome{call.code, {}};
  if (call.block) {
    outcome.parts = PartsOf(GlobalBlockBytes(call.block));
    platform::GlobalFree(call.block);
  }
  return outcome;
}

// A package as generated, or damaged on purpose.
struct PackageCase {
  const char* name;
  Bytes bytes;
  bool damaged = false;
};

std::vector<PackageCase> Packages() {
  auto generated = [](std::size_t bytes, std::uint64_t seed, bool tables, bool links) {
    testsupport::DocxOptions options;
    options.document_bytes = bytes;
    options.seed = seed;
    options.tables = tables;
    options.hyperlinks = links;
    options.bookmarks = links;
    return testsupport::GenerateDocx(options);
  };
  std::vector<PackageCase> cases = {
      {"small, everything", generated(24 << 10, 11, true, true), false},
      {"no tables", generated(64 << 10, 12, false, true), false},
      {"no links or bookmarks", generated(40 << 10, 13, true, false), false},
      {"larger", generated(96 << 10, 14, true, true), false},
  };
  // The test packages of every reader: drawings, fields, headers and
  // footers, fonts, tables with merges and styles, VML, form fields.
  static std::vector<std::pair<std::string, Bytes>> samples = [] {
    std::vector<std::pair<std::string, Bytes>> all = docxfx::SamplePackages();
    for (auto& sample : docxfx::ReaderSamplePackages()) all.push_back(std::move(sample));
    return all;
  }();
  for (const auto& [name, bytes] : samples) cases.push_back({name.c_str(), bytes, false});
  Bytes cut = cases[0].bytes;
  cut.resize(cut.size() - 40);  // the end record and part of the directory gone
  cases.push_back({"cut short", std::move(cut), true});
  Bytes scrambled = cases[1].bytes;
  for (std::size_t at = scrambled.size() / 3; at < scrambled.size() / 2; at += 7) scrambled[at] ^= 0x5A;
  cases.push_back({"scrambled data", std::move(scrambled), true});
  return cases;
}

// What each call gives alone.
struct Expected {
  std::vector<ImportOutcome> imports;
  std::vector<ExportOutcome> exports;  // of each import's result, where there is one
  std::vector<Bytes> documents;        // export inputs that come from no import: the host
                                       // block fixture and a bare header
  std::vector<ExportOutcome> document_exports;
};

class ConcurrentCallsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cases_ = new std::vector<PackageCase>(Packages());
    expected_ = new Expected;
    for (const PackageCase& c : *cases_) {
      HGLOBAL package = GlobalBlockOf(c.bytes);
      HGLOBAL result = nullptr;
      expected_->imports.push_back(Import(package, &result));
      expected_->exports.push_back(result ? Export(result) : ExportOutcome{});
      if (result) platform::GlobalFree(result);
      platform::GlobalFree(package);
    }
    Bytes header_only = fixtures::FullDocument();
    header_only.resize(14);
    expected_->documents = {fixtures::FullDocument(), header_only};
    for (const Bytes& document : expected_->documents) {
      HGLOBAL block = GlobalBlockOf(document);
      expected_->document_exports.push_back(Export(block));
      platform::GlobalFree(block);
    }
  }
  static void TearDownTestSuite() {
    delete cases_;
    delete expected_;
  }

  static std::vector<PackageCase>* cases_;
  static Expected* expected_;
};

std::vector<PackageCase>* ConcurrentCallsTest::cases_ = nullptr;
Expected* ConcurrentCallsTest::expected_ = nullptr;

bool SameExport(const ExportOutcome& a, const ExportOutcome& b) { return a.code == b.code && a.parts == b.parts; }

TEST_F(ConcurrentCallsTest, TheInputsCoverSuccessAndFailure) {
  const auto& imports = expected_->imports;
  // The generated packages import and their results export; the damaged
  // ones fail.
  for (std::size_t i = 0; i < cases_->size(); ++i) {
    const bool damaged = (*cases_)[i].damaged;
    EXPECT_EQ(imports[i].code != 0, damaged) << (*cases_)[i].name;
    if (!damaged) {
      EXPECT_FALSE(expected_->exports[i].parts.empty()) << (*cases_)[i].name;
    }
  }
  EXPECT_NE(expected_->document_exports[1].code, 0);
  // Each export alone is the same every time.
  for (std::size_t i = 0; i < cases_->size(); ++i) {
    if (imports[i].code != 0) continue;
    HGLOBAL block = GlobalBlockOf(imports[i].block);
    EXPECT_TRUE(SameExport(Export(block), expected_->exports[i])) << (*cases_)[i].name;
    platform::GlobalFree(block);
  }
}

TEST_F(ConcurrentCallsTest, SixteenThreadsGiveWhatEachCallGivesAlone) {
  std::vector<HGLOBAL> packages;
  for (const PackageCase& c : *cases_) packages.push_back(GlobalBlockOf(c.bytes));
  std::mutex mutex;
  std::vector<std::string> mismatches;
  auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    if (mismatches.size() < 20) mismatches.push_back(what);
  };

  auto work = [&](int thread) {
    // The thread's own copies of the documents; the packages are shared.
    std::vector<HGLOBAL> documents;
    for (const Bytes& document : expected_->documents) documents.push_back(GlobalBlockOf(document));
    const std::size_t n = packages.size();
    for (int round = 0; round < kRounds; ++round) {
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (k + static_cast<std::size_t>(thread + round)) % n;
        const std::string where =
            "thread " + std::to_string(thread) + " round " + std::to_string(round) + ": " + (*cases_)[i].name;
        HGLOBAL result = nullptr;
        const ImportOutcome imported = Import(packages[i], &result);
        if (imported.code != expected_->imports[i].code || imported.block != expected_->imports[i].block) {
          note(where + ": import differs (code " + std::to_string(imported.code) + ")");
        }
        if (result) {
          if (!SameExport(Export(result), expected_->exports[i])) note(where + ": export differs");
          platform::GlobalFree(result);
        }
      }
      const std::size_t d = static_cast<std::size_t>(thread + round) % documents.size();
      if (!SameExport(Export(documents[d]), expected_->document_exports[d])) {
        note("thread " + std::to_string(thread) + ": export of document " + std::to_string(d) + " differs");
      }
    }
    for (HGLOBAL document : documents) platform::GlobalFree(document);
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
  for (HGLOBAL package : packages) platform::GlobalFree(package);
  for (const std::string& m : mismatches) ADD_FAILURE() << m;
}

}  // namespace
