#pragma once
// Options: the command line of tarvex-cli, parsed (with CLI11) into what one
// run needs, plus the help text in Chinese and English. Parsing looks at the
// files the options name, to refuse a run that would write over a file it
// reads or write two files into one, but reads and writes none. Any thread.

#include <string>
#include <vector>

#include "engine/filter/NumberForm.h"
#include "engine/split/SplitNames.h"

namespace tarvex::cli {

struct Options {
  // Each --atlas, in order: the user's segment tables over the built-in data.
  std::vector<std::string> atlasPaths;
  bool hasExportAtlasFile = false;
  std::string exportAtlasPath;
  std::string numbersPath;
  std::string outputPath;
  bool hasSegmentFile = false;
  std::string segmentFilePath;
  std::vector<std::string> segmentLines;  // each --segment, as given
  bool hasCountsFile = false;
  std::string countsPath;
  std::vector<std::string> places;    // each --place, as given (UTF-8)
  std::vector<std::string> carriers;  // each --carrier, likewise
  bool hasPlaceCountsFile = false;
  std::string placeCountsPath;
  // --split-by: the output is a folder of one file per place or carrier.
  bool hasSplit = false;
  SplitFields splitFields;
  bool exclude = false;
  bool unique = false;
  // --national, --column N (0: none), --delimiter C ('\0': found from the
  // first lines), --normalize: how each line's number is found and written.
  NumberForm form;
  bool quiet = false;
};

struct ParsedCommandLine {
  // ExportAtlas: --export-atlas without a run (no --numbers, --output or
  // other option of a run); a run may write the segment data besides.
  enum class Outcome { Run, ListPlaces, ExportAtlas, Help, Version, UsageMistake };
  Outcome outcome = Outcome::UsageMistake;
  Options options;
  std::string mistake;  // for UsageMistake: what was wrong, one line
};

// `args` are the arguments after the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

std::string helpText();
// The program's version, and on a second line that of the segment data.
std::string versionText();

}  // namespace tarvex::cli
