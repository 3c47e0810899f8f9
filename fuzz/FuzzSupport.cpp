/*
 * Gives the fuzz targets whole-file access and one scratch folder, made on the first tempDir()
 * call and removed when the process exits normally. A failed check aborts, which skips static
 * destructors and leaves the folder behind.
 */
#include "fuzz/FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvex::fuzz {

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    // Memory-backed when there is one: every input writes a file or two.
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || *base == '\0') base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/tarvex-fuzz-XXXXXX";
    // mkdtemp replaces the X's in pattern itself, so path is copied only afterwards.
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& tempDir() {
  static const TempDir dir;
  return dir.path;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still trips the check.
  out.close();
  FUZZ_CHECK(out.good());
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  FUZZ_CHECK(in.good());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace tarvex::fuzz
