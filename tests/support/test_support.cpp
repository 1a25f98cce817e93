/*
 * Gives the tests temporary folders, whole-file reading and writing, and commands whose output is
 * captured. File errors are not reported: a file that cannot be opened reads as empty.
 */
#include "support/test_support.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "support/test_system.h"

namespace testsupport {

// Makes the folder but not the file. create_directory returns false for a folder that already
// exists, so an existing one is never taken over and later deleted; another name is tried, up to
// 100 times.
TempFile::TempFile(const std::string& name) {
  static std::atomic<unsigned> made{0};
  const std::filesystem::path temporary = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path folder =
        temporary / ("qmtest-" + std::to_string(random()) + "-" + std::to_string(made++));
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) {
      folder_ = folder.string();
      path_ = (folder / name).string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

TempFile::~TempFile() {
  // With an error code remove_all does not throw for file system errors, which a destructor must
  // not let out.
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
}

std::vector<std::uint8_t> ReadBinaryFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = OpenCommand(command);
  if (!pipe) return -1;
  // The output is read to its end before the wait, since a command facing a full pipe would block.
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = CloseCommand(pipe);
  if (output) *output = text;
  return status;
}

std::string HostProgram() { return NativePath(QM_HOST_PROGRAM); }

std::string SharedLibrary() { return NativePath(QM_SHARED_LIBRARY); }

}  // namespace testsupport
