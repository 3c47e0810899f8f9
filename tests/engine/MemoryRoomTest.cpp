// The window's choice between loading a numbers file and streaming it: a
// load and its run need 2.25 times the file and 64 MiB for the run, and
// must fit every limit less what is in use and half of the memory the
// system has available; the list a load replaces counts as room. Sizes and
// rooms as users met them, and the edges of each rule.

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/MemoryCeiling.h"

namespace tarvex::test {
namespace {

using platform::MemoryRoom;

constexpr std::uint64_t kNone = MemoryRoom::kNoLimit;
constexpr std::uint64_t MiB(std::uint64_t n) { return n << 20; }
constexpr std::uint64_t GiB(std::uint64_t n) { return n << 30; }

struct RoomRow {
  const char* name;
  std::uint64_t fileBytes;
  MemoryRoom room;
  std::uint64_t released;
  bool loads;
};

void PrintTo(const RoomRow& row, std::ostream* os) { *os << row.name; }

class LoadOrStream : public ::testing::TestWithParam<RoomRow> {};

TEST_P(LoadOrStream, ByTheFileAndTheRoomNow) {
  const RoomRow& row = GetParam();
  EXPECT_EQ(platform::loadFits(row.fileBytes, row.room, row.released), row.loads);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoadOrStream,
    ::testing::Values(
        RoomRow{"SmallFileWithoutLimits", 18'000'000, {kNone, kNone, kNone}, 0, true},
        // The window uses about 200 MiB of a 600 MiB address-space limit.
        RoomRow{"HalfAGigabyteUnderSixHundredMiB", 540'000'000, {MiB(400), kNone, GiB(20)}, 0, false},
        RoomRow{"SmallFileUnderSixHundredMiB", 18'000'000, {MiB(400), kNone, GiB(20)}, 0, true},
        // A file that fits the machine's memory but not half of what is
        // available: streamed rather than pushed into swap.
        RoomRow{"TwentyGigabytesOnATwentyFourGigabyteMachine", 20'000'000'000, {kNone, kNone, GiB(23)}, 0, false},
        RoomRow{"FourGigabytesOnATwentyFourGigabyteMachine", 4'000'000'000, {kNone, kNone, GiB(23)}, 0, true},
        RoomRow{"ControlGroupLimitLessItsUse", 500'000'000, {kNone, GiB(1), GiB(20)}, 0, false},
        RoomRow{"ControlGroupWithRoomEnough", 400'000'000, {kNone, GiB(1), GiB(20)}, 0, true},
        // 400 MiB need 900 MiB and 64 MiB for the run: 964 MiB.
        RoomRow{"ProcessRoomJustEnough", MiB(400), {MiB(964), kNone, kNone}, 0, true},
        RoomRow{"ProcessRoomOneByteShort", MiB(400), {MiB(964) - 1, kNone, kNone}, 0, false},
        RoomRow{"GroupRoomJustEnough", MiB(400), {kNone, MiB(964), kNone}, 0, true},
        RoomRow{"GroupRoomOneByteShort", MiB(400), {kNone, MiB(964) - 1, kNone}, 0, false},
        RoomRow{"HalfTheAvailableMemoryJustEnough", MiB(400), {kNone, kNone, MiB(1928)}, 0, true},
        RoomRow{"HalfTheAvailableMemoryOneByteShort", MiB(400), {kNone, kNone, MiB(1928) - 1}, 0, false},
        RoomRow{"EmptyFileWithoutRoomForTheRun", 0, {MiB(63), kNone, kNone}, 0, false},
        // The list the load lets go of first makes room for it, in every
        // limit alike.
        RoomRow{"ReplacedListMakesTheRoom", MiB(400), {MiB(464), MiB(464), MiB(1428)}, MiB(500), true},
        RoomRow{"ReplacedListTooSmall", MiB(400), {MiB(464), MiB(464), MiB(1428)}, MiB(499), false},
        RoomRow{"ReplacedListWithoutLimits", GiB(1), {kNone, kNone, kNone}, GiB(1), true},
        RoomRow{"NoRoomAtAll", 1, {0, 0, 0}, 0, false},
        RoomRow{"SizeBeyondAnyArithmetic", kNone, {kNone, kNone, kNone}, kNone, false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace tarvex::test
