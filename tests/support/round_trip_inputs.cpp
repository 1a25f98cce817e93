/*
 * Gathers the round-trip tests' inputs as pairs of name and bytes, taking the .docx files of three
 * source folders first, then the packages built in memory. A folder that cannot be opened adds
 * nothing, so the count of inputs depends on the source tree.
 */
#include "support/round_trip_inputs.h"

#include <dirent.h>

#include <algorithm>

#include "support/docx_generator.h"
#include "support/docx_packages.h"
#include "support/docx_shapes.h"
#include "support/test_support.h"

namespace testsupport {

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> RoundTripInputs() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> inputs;
  const std::string root = QM_SOURCE_DIR;
  for (const std::string folder : {root + "/tests/import/fixtures/pandoc", root + "/tests/import/fixtures/libreoffice",
                                   root + "/samples"}) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.ends_with(".docx")) names.push_back(name);
    }
    closedir(dir);
    // The order in which readdir gives entries is unspecified; sorting keeps the inputs in the
    // same order on each run. The name then drops the root and its slash, so root "/q" and folder
    // "/q/samples" give "samples/a.docx".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
      inputs.emplace_back(folder.substr(root.size() + 1) + "/" + name, ReadBinaryFile(folder + "/" + name));
  }
  for (auto& sample : docxfx::SamplePackages()) inputs.push_back(std::move(sample));
  for (auto& sample : docxfx::ReaderSamplePackages()) inputs.push_back(std::move(sample));
  for (const bool lists : {false, true}) {
    DocxOptions options;
    options.document_bytes = 48 << 10;
    options.lists = options.fields = lists;
    inputs.emplace_back(lists ? "generated, lists and fields" : "generated", GenerateDocx(options));
  }
  for (const DocxShapeInfo& shape : DocxShapes())
    inputs.emplace_back(std::string(shape.name), GenerateShape(shape.shape, 32 << 10, 5).package);
  return inputs;
}

}  // namespace testsupport
