/*
 * Lists a compound file twice, once with platform::CompoundFile and once with a Python script that
 * uses olefile, and expects the same text from both. In the own listing a storage is a path ending
 * in a slash, and a stream is a path with its size and CRC-32. The texts are compared whole, so
 * escaping, number format and line order here and in the script have to change together.
 */
#include "support/ole_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/compound_file.h"
#include "platform/crc32.h"
#include "support/test_support.h"
#include "support/test_system.h"

namespace testsupport {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kModuleMissing = 3;

std::string Script() { return std::string(QM_SOURCE_DIR) + "/tests/support/ole_listing.py"; }

std::string Escaped(std::u16string_view name) {
  std::string out;
  for (const char16_t c : name) {
    if (c >= 0x21 && c <= 0x7E && c != u'/' && c != u'\\' && c != u' ') {
      out.push_back(static_cast<char>(c));
    } else {
      char unit[8];
      std::snprintf(unit, sizeof unit, "\\u%04x", static_cast<unsigned>(c));
      out.append(unit);
    }
  }
  return out;
}

bool ListBelow(const platform::CompoundFile& file, std::uint32_t storage, const std::string& path,
               std::vector<std::string>& lines, int depth) {
  // Bounds the recursion if storages nest too deeply or lead back to themselves; the whole listing
  // then fails.
  if (depth > 64) return false;
  for (const std::uint32_t child : file.Children(storage)) {
    const std::string name = path + Escaped(file.Name(child));
    if (file.Type(child) == platform::CompoundFile::kTypeStorage) {
      lines.push_back(name + "/");
      if (!ListBelow(file, child, name + "/", lines, depth + 1)) return false;
    } else if (file.Type(child) == platform::CompoundFile::kTypeStream) {
      std::vector<std::uint8_t> bytes;
      if (!file.ReadStream(child, bytes)) return false;
      char tail[48];
      std::snprintf(tail, sizeof tail, " %zu %08x", bytes.size(),
                    static_cast<unsigned>(platform::Crc32(0, bytes.data(), bytes.size())));
      lines.push_back(name + tail);
    }
  }
  return true;
}

}  // namespace

bool HaveIndependentOleReader() {
  if (!HaveTool(kPython)) return false;
  std::string out;
  return RunCommand(std::string(kPython) + " -c 'import olefile' 2>/dev/null && echo yes", &out) == 0 &&
         out == "yes\n";
}

std::string IndependentOleListing(const std::vector<std::uint8_t>& file) {
  TempFile temp("storage.bin");
  WriteBinaryFile(temp.Path(), file);
  std::string out;
  // Error output is merged in, so a script failure shows up as a mismatch in the test's message.
  const int status = RunCommand(std::string(kPython) + " '" + Script() + "' '" + temp.Path() + "' 2>&1", &out);
  if (status == kModuleMissing) return "the olefile module is missing\n";
  return out;
}

std::string OwnOleListing(const std::vector<std::uint8_t>& file) {
  platform::CompoundFile cf;
  std::vector<std::string> lines;
  // Entry 0 is the root, whose own name is not listed. A file that opens but has no entries also
  // gives an empty string, just as a failure does.
  if (!cf.Open(file.data(), file.size()) || !ListBelow(cf, 0, "", lines, 0)) return {};
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out.append(line).append("\n");
  return out;
}

void ExpectIndependentReaderAgrees(const std::vector<std::uint8_t>& file) {
  // Without Python or olefile the check passes without comparing anything.
  if (!HaveIndependentOleReader()) return;
  const std::string own = OwnOleListing(file);
  EXPECT_FALSE(own.empty()) << "the filter's reader cannot open the file";
  EXPECT_EQ(IndependentOleListing(file), own);
}

}  // namespace testsupport
