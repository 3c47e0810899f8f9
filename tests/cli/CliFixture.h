#pragma once
// CliFixture: a test folder plus tarvex-cli run in it as a child process.
// In arguments and expected texts "@name" stands for the path of `name` in
// the test folder (up to a space, ':', '：' or a line end). Line ends of the captured streams are LF on every
// system (Windows' C runtime writes CR LF to them).

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace tarvex::test {

class CliFixture : public TempFolder {
 protected:
  static std::string program() { return TARVEX_CLI_PROGRAM; }

  // A name ends at a space, a colon (ASCII or, in a Chinese sentence,
  // full-width) or a line end.
  std::string expand(const std::string& s) const {
    const std::string kFullWidthColon = "：";
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '@') {
        out += s[i];
        continue;
      }
      std::size_t end = i + 1;
      while (end < s.size() && s[end] != ' ' && s[end] != ':' && s[end] != '\n' &&
             s.compare(end, kFullWidthColon.size(), kFullWidthColon) != 0) {
        ++end;
      }
      out += path(s.substr(i + 1, end - i - 1));
      i = end - 1;
    }
    return out;
  }

  ChildOutcome cli(const std::vector<std::string>& args, const Environment& environment = {}) const {
    std::vector<std::string> expanded;
    for (const std::string& a : args) expanded.push_back(expand(a));
    ChildOutcome outcome = runChild(program(), expanded, utf8Of(folder_), environment);
    outcome.out = withLf(outcome.out);
    outcome.err = withLf(outcome.err);
    return outcome;
  }

  static std::string withLf(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    }
    return out;
  }

  bool exists(const std::string& name) const { return std::filesystem::exists(pathOf(path(name))); }
};

}  // namespace tarvex::test
