// A numbers file far bigger than the memory tarvex-cli may have runs
// through, because the program streams it: under an address-space limit of
// 512 MiB a 2 GiB file (one block of mixed lines written 2048 times) ends
// with status 0, and its output, counts and summary are those of an
// unlimited run over the block, 2048 times over. Lines never straddle two
// blocks, so that is exactly what an unlimited run over the whole file
// gives. The output is checked block by block, never held whole.
// POSIX only (the shell's ulimit sets the limit); skipped under sanitizers,
// whose runtimes cannot run under such a limit, and where the temporary
// folder lacks the room.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "tests/support/UnderSanitizer.h"

namespace tarvex::test {
namespace {

constexpr int kBlocks = 2048;
constexpr std::uint64_t kRoomNeeded = std::uint64_t{5} << 30;
constexpr const char* kAddressSpaceKiB = "524288";  // 512 MiB

#ifndef _WIN32  // the test below runs on POSIX only
// About 1 MiB: numbers kept and not, some with blanks around, a few blank
// lines, CR LF and LF ends. It ends with a line end and starts with a
// digit, so blocks put one after another never join two lines.
std::string numbersBlock() {
  std::mt19937 random(2048);
  const char* prefixes[] = {"1381503", "1391503", "1371503", "1581503"};
  std::string block;
  while (block.size() < (std::size_t{1} << 20)) {
    std::string number = prefixes[random() % 4];
    for (int d = 0; d < 4; ++d) number += static_cast<char>('0' + random() % 10);
    switch (random() % 50) {
      case 0: number = " " + number; break;
      case 1: number += "\t"; break;
      case 2: number.clear(); break;
      default: break;
    }
    if (block.empty()) number = "13815030000";
    block += number + (random() % 2 == 0 ? "\r\n" : "\n");
  }
  return block;
}

// Each count of a counts file ("segment<TAB>count" CR LF) times `factor`.
std::string countsTimes(const std::string& counts, std::int64_t factor) {
  std::string out;
  const std::regex row("([^\t\r\n]*)\t([0-9]+)\r\n");
  for (std::sregex_iterator it(counts.begin(), counts.end(), row), end; it != end; ++it) {
    out += (*it)[1].str() + "\t" + std::to_string(std::stoll((*it)[2].str()) * factor) + "\r\n";
  }
  return out;
}
#endif

class BigNumbersFile : public CliFixture {};

TEST_F(BigNumbersFile, StreamsUnderAnAddressSpaceLimitWithTheOutputOfAnUnlimitedRun) {
#ifdef _WIN32
  GTEST_SKIP() << "the address-space limit is set with a POSIX shell's ulimit";
#else
  if (TARVEX_UNDER_SANITIZER) GTEST_SKIP() << "sanitizer runtimes reserve terabytes of address space: no limit can be set";
  const std::uint64_t room = std::filesystem::space(folder_).available;
  if (room < kRoomNeeded) {
    GTEST_SKIP() << "the temporary folder has " << (room >> 20) << " MiB free; the 2 GiB file and its output need 5 GiB";
  }
  const std::vector<std::string> segments = {"--segment", "1381503", "--segment", "1391503", "--quiet"};

  // The reference: an unlimited run over one block.
  const std::string block = numbersBlock();
  std::vector<std::string> args = {"--numbers", writeFile("block.txt", block), "--output", path("block out.txt"),
                                   "--counts", path("block counts.txt")};
  args.insert(args.end(), segments.begin(), segments.end());
  const ChildOutcome reference = runChild(program(), args, utf8Of(folder_));
  ASSERT_EQ(reference.status, 0) << reference.err;
  std::smatch summary;
  ASSERT_TRUE(std::regex_match(reference.out, summary, std::regex("numbers=([0-9]+) segments=2 kept=([0-9]+)\n")))
      << reference.out;
  const std::string blockOut = readFile(path("block out.txt"));
  ASSERT_GT(blockOut.size(), 0u);
  ASSERT_LT(blockOut.size(), block.size());

  {
    std::ofstream big(pathOf(path("big.txt")), std::ios::binary);
    for (int i = 0; i < kBlocks; ++i) big.write(block.data(), static_cast<std::streamsize>(block.size()));
    ASSERT_TRUE(big.good()) << "cannot write the 2 GiB file";
  }
  args = {"-c", std::string("ulimit -v ") + kAddressSpaceKiB + " && exec \"$0\" \"$@\"", program(), "--numbers",
          path("big.txt"), "--output", path("big out.txt"), "--counts", path("big counts.txt")};
  args.insert(args.end(), segments.begin(), segments.end());
  const ChildOutcome limited = runChild("/bin/sh", args, utf8Of(folder_));
  std::filesystem::remove(pathOf(path("big.txt")));
  EXPECT_EQ(limited.status, 0);
  EXPECT_EQ(limited.err, "");
  EXPECT_EQ(limited.out, "numbers=" + std::to_string(std::stoll(summary[1]) * kBlocks) +
                             " segments=2 kept=" + std::to_string(std::stoll(summary[2]) * kBlocks) + "\n");
  ASSERT_TRUE(exists("big counts.txt"));
  EXPECT_EQ(readFile(path("big counts.txt")), countsTimes(readFile(path("block counts.txt")), kBlocks));

  const std::filesystem::path bigOut = pathOf(path("big out.txt"));
  ASSERT_TRUE(std::filesystem::exists(bigOut));
  EXPECT_EQ(std::filesystem::file_size(bigOut), blockOut.size() * kBlocks);
  {
    std::ifstream written(bigOut, std::ios::binary);
    std::string piece(blockOut.size(), '\0');
    for (int i = 0; i < kBlocks; ++i) {
      written.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      ASSERT_TRUE(written.gcount() == static_cast<std::streamsize>(piece.size()) && piece == blockOut)
          << "the output differs in block " << i;
    }
  }
  std::filesystem::remove(bigOut);
#endif
}

}  // namespace
}  // namespace tarvex::test
