// Writes the import tests' packages into a folder as the fuzzer's seeds,
// each twice: deflated as the tests use it, and stored, so that mutations
// reach the XML.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/docx_packages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seeds FOLDER\n");
    return 64;
  }
  const auto write = [&](const std::string& name, const docxfx::Bytes& bytes) {
    std::ofstream out(std::string(argv[1]) + "/" + name + ".docx", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  };
  for (const auto& [name, parts] : docxfx::SamplePackageParts()) {
    if (!write(name, docxfx::ZipOf(parts)) || !write(name + "-stored", docxfx::StoredZipOf(parts))) return 74;
  }
  return 0;
}
