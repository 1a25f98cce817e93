// Small helpers shared by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A file in a fresh temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& name = "file");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  // The folder, removed with everything in it.
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string path_;
};

std::vector<std::uint8_t> ReadBinaryFile(const std::string& path);
void WriteBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Runs a shell command; returns its exit status and fills `output` with what
// it printed on standard output.
int RunCommand(const std::string& command, std::string* output);

// The harness and the filter library of this build, as paths that a command
// line takes.
std::string HostProgram();
std::string SharedLibrary();

}  // namespace testsupport
