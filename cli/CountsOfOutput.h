#pragma once
// CountsOfOutput: the --counts and --place-counts files of a streamed run.
// The run holds only a few pieces of its kept numbers at a time, so they
// are counted afterwards from the output file, which holds exactly them
// (each followed by CR LF): read back a few MiB of whole entries at a
// time, each piece counted by the engine's own counting (SegmentCounts,
// PlaceCounts) and the counts added up. Memory stays small whatever the
// output's size; the files are the bytes the engine's saves would write
// for the same kept numbers.
// A pipe or a device cannot be read back: outputCanBeReadBack tells before
// the run. Errors: EngineError "Cannot open file %s" for the output, the
// saves' errors for the counts files. No shared state; any thread.

#include <string>

#include "engine/SegmentSet.h"
#include "engine/atlas/SegmentAtlas.h"

namespace tarvex::cli {

// True when the output is a regular file or does not exist yet (the save
// then creates a regular one).
bool outputCanBeReadBack(const std::string& outputPath);

struct CountFiles {
  const SegmentSet* segments = nullptr;  // set: the counts file, at countsPath
  std::string countsPath;
  const SegmentAtlas* atlas = nullptr;  // set: the place counts file, at placeCountsPath
  std::string placeCountsPath;
};

void saveCountsOfOutput(const std::string& outputPath, const CountFiles& files);

}  // namespace tarvex::cli
