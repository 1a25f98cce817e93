// A round trip of a document that the filter wrote itself changes nothing:
// every committed fixture, test package and generated document, imported
// and exported once, then twice more, gives the same host document block
// both times, and packages of the same parts with the same content. (The
// first round trip may change what the host block cannot hold as the
// document said it.) Relationship ids are drawn from a counter of the
// process, so the packages are compared with their ids left out.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "foundation/entry/host_params.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/byte_array.h"
#include "support/filter_calls.h"
#include "support/round_trip_inputs.h"

namespace {

// The parts of a package by name, with every relationship id written
// "rId" alone.
std::map<std::string, std::string> PartsOf(const std::vector<std::uint8_t>& package) {
  static const std::regex kId("rId[0-9]+");
  std::map<std::string, std::string> parts;
  ZipPackage zip;
  if (!zip.Open(package.data(), package.size())) return parts;
  zip.ForEachPart([&](const Part& part) {
    ByteArray data;
    std::string text = part.GetData(&data) == PART_OK
                           ? std::string(reinterpret_cast<const char*>(data.Data()), data.Size())
                           : std::string("(unreadable)");
    if (part.GetName().ends_with(".xml") || part.GetName().ends_with(".rels")) text = std::regex_replace(text, kId, "rId");
    parts.emplace(part.GetName(), std::move(text));
  });
  return parts;
}

TEST(RoundTripStability, ASecondRoundTripChangesNothing) {
  // Links written as fields come back as links.
  constexpr std::uint32_t kOptions = FilterParams::kOptionField;
  std::size_t checked = 0;
  for (const auto& [name, bytes] : testsupport::RoundTripInputs()) {
    const std::vector<std::uint8_t> once = testsupport::RoundTripPackage(bytes, kOptions);
    if (once.empty()) continue;  // a package that the import refuses
    std::vector<std::uint8_t> block_twice, block_thrice;
    const std::vector<std::uint8_t> twice = testsupport::RoundTripPackage(once, kOptions, &block_twice);
    ASSERT_FALSE(twice.empty()) << name;
    const std::vector<std::uint8_t> thrice = testsupport::RoundTripPackage(twice, kOptions, &block_thrice);
    ASSERT_FALSE(thrice.empty()) << name;
    EXPECT_TRUE(block_twice == block_thrice) << name << ": the host block changed";
    const std::map<std::string, std::string> parts_twice = PartsOf(twice), parts_thrice = PartsOf(thrice);
    EXPECT_FALSE(parts_twice.empty()) << name;
    for (const auto& [part, content] : parts_twice) {
      const auto other = parts_thrice.find(part);
      if (other == parts_thrice.end()) {
        ADD_FAILURE() << name << ": " << part << " is gone";
      } else {
        EXPECT_TRUE(content == other->second) << name << ": " << part << " changed";
      }
    }
    EXPECT_EQ(parts_twice.size(), parts_thrice.size()) << name;
    ++checked;
  }
  EXPECT_GE(checked, 20u);
}

}  // namespace
