#pragma once
// runCommandLine: one run of tarvex-cli, the same job as one run of the
// window. The numbers file is streamed (it must exist; memory does not grow
// with it, and how many numbers it holds is known at the end), the segment
// set is the segment file's lines plus each --segment as an editor line
// plus the atlas's segments that --place and --carrier choose, the engine
// filters (keeping the numbers not in the set with --exclude, each number
// once with --unique) and saves; --counts and --place-counts add their
// files, counted from the output written. --list-places only lists the
// atlas's cities. Reports on standard output (the summary) and standard
// error (progress, errors) and returns the exit status: 0 done, 1 an
// error, 2 a usage mistake, 130 Ctrl+C.
// Runs on the main thread; the filter runs on a worker while the main
// thread draws the progress and passes Ctrl+C on as the stop request.

#include <string>
#include <vector>

namespace tarvex::cli {

int runCommandLine(const std::vector<std::string>& args);

}  // namespace tarvex::cli
