#pragma once
// TempFolder: a fixture base that gives each test its own empty folder
// (removed afterwards) and byte-exact file helpers. Paths are UTF-8 strings,
// as the engine takes them, on every system. Plus the Chinese locale the
// order tests run under, when it is installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvex::test {

// A UTF-8 string as a path and back; a plain std::string would be taken in
// the ANSI code page on Windows.
inline std::filesystem::path pathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8Of(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
      const auto candidate =
          std::filesystem::temp_directory_path() / ("tarvex-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) folder_ = candidate;
    }
    if (folder_.empty()) throw std::runtime_error("cannot make a test folder");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string path(std::string_view name) const { return utf8Of(folder_ / pathOf(name)); }

  // Writes the bytes as they are (no line-end conversion) and returns the path.
  std::string writeFile(std::string_view name, std::string_view bytes) const {
    const std::string p = path(name);
    std::ofstream out(pathOf(p), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write fixture " + p);
    return p;
  }

  static std::string readFile(const std::string& p) {
    std::ifstream in(pathOf(p), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
};

// zh_CN.UTF-8 when the machine has it (scripts/install-deps.sh generates it).
inline std::optional<std::locale> chineseLocale() {
  try {
    return std::locale("zh_CN.UTF-8");
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

#define TARVEX_SKIP_WITHOUT_CHINESE_LOCALE()                                                 \
  if (!::tarvex::test::chineseLocale()) {                                                  \
    GTEST_SKIP() << "locale zh_CN.UTF-8 is not installed; run scripts/install-deps.sh"; \
  }

// Shows control bytes readably in failure messages.
inline std::string visible(std::string_view s) {
  std::string out;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (b < 32 || b >= 127) {
          static const char* hex = "0123456789abcdef";
          out += "\\x";
          out += hex[b >> 4];
          out += hex[b & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace tarvex::test
