#include "cli/Options.h"

#include <CLI/CLI.hpp>

namespace tarvex::cli {

std::string helpText() {
  return "用法 / Usage:\n"
         "  tarvex-cli --numbers FILE --output FILE [--segments FILE] [--segment TEXT]...\n"
         "             [--counts FILE] [--quiet]\n"
         "  tarvex-cli --help | --version\n"
         "\n"
         "按号段筛选号码：把每个号码截到第一个号段（按顺序）的长度，在号段表中的就保留，\n"
         "按原顺序写入输出文件。\n"
         "Keeps the numbers whose first digits, as many as the first segment in order has,\n"
         "are in the segment list, and writes them to the output file in their input order.\n"
         "\n"
         "  --numbers FILE    号码文件，每行一个号码（必须存在）\n"
         "                    the numbers file, one number per line (must exist)\n"
         "  --output FILE     输出文件；新文件完整写好后才替换旧文件\n"
         "                    the output file; replaced only once the new one is whole\n"
         "  --segments FILE   号段文件，每行一个号段\n"
         "                    the segment file, one segment per line\n"
         "  --segment TEXT    再加一个号段，原样使用（不去空格），可重复\n"
         "                    one more segment, taken as given (not trimmed); repeatable\n"
         "  --counts FILE     每个号段保留了多少号码：号段、制表符、数量，每行以 CR LF 结尾\n"
         "                    how many kept numbers each segment matched: the segment, a tab\n"
         "                    and the count, each line ending CR LF\n"
         "  --quiet           不显示进度 / no progress bar\n"
         "  --help            显示本帮助 / show this help\n"
         "  --version         显示版本 / show the version\n"
         "\n"
         "没有默认号段：号段只来自 --segments 和 --segment。\n"
         "There are no default segments: they come from --segments and --segment only.\n"
         "\n"
         "Ctrl+C：停止筛选，已保留的号码照常保存（退出码 130）；读取文件时按下则什么都不写。\n"
         "        再按一次立即退出，不再写任何文件。\n"
         "Ctrl+C: stops the filter and saves the numbers kept so far (exit status 130); while\n"
         "        the files load, nothing is written. A second Ctrl+C quits at once, writing\n"
         "        nothing more.\n"
         "\n"
         "成功时在标准输出打印 / On success, standard output gets:\n"
         "  numbers=N segments=K kept=M\n"
         "退出码 / Exit status: 0 成功 success, 1 错误 error, 2 用法错误 usage mistake,\n"
         "  130 Ctrl+C\n";
}

std::string versionText() { return "tarvex-cli " TARVEX_VERSION "\n"; }

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  CLI::App app("", "tarvex-cli");
  app.set_help_flag("-h,--help");
  app.set_version_flag("--version", versionText());
  // Checked after parsing, so that a misspelt option is reported as such
  // rather than as a missing one.
  CLI::Option* numbers = app.add_option("--numbers", o.numbersPath);
  CLI::Option* output = app.add_option("--output", o.outputPath);
  CLI::Option* segments = app.add_option("--segments", o.segmentFilePath);
  // One value per --segment, so a segment may look like anything, even
  // like a file name after it.
  app.add_option("--segment", o.segmentLines)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  CLI::Option* counts = app.add_option("--counts", o.countsPath);
  app.add_flag("--quiet", o.quiet);

  // CLI11 wants argv's shape: the program name first.
  std::vector<const char*> argv{"tarvex-cli"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    parsed.outcome = ParsedCommandLine::Outcome::Help;
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.outcome = ParsedCommandLine::Outcome::Version;
    return parsed;
  } catch (const CLI::ParseError& e) {
    parsed.mistake = e.what();
    return parsed;
  }
  for (const CLI::Option* needed : {numbers, output}) {
    if (needed->count() == 0) {
      parsed.mistake = needed->get_name() + " is required";
      return parsed;
    }
  }
  o.hasSegmentFile = segments->count() > 0;
  o.hasCountsFile = counts->count() > 0;
  if (o.hasCountsFile && o.countsPath == o.outputPath) {
    // The counts would silently replace the numbers just written.
    parsed.mistake = "--counts and --output name the same file";
    return parsed;
  }
  parsed.outcome = ParsedCommandLine::Outcome::Run;
  return parsed;
}

}  // namespace tarvex::cli
