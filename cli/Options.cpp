/*
 * Reads the command line into a ParsedCommandLine and supplies the help and version texts.
 * parseCommandLine registers the options with CLI11, parses, then settles the outcome in a fixed
 * order: help or version, a parser refusal, listing places, and last a run or an export alone. The
 * readers for --split-by, --column and --delimiter return an empty string or the bilingual
 * mistake, and the first mistake ends the work with `mistake` filled. The table of FileOption rows
 * ties each file option to its variable and role, and both the missing-option check and the
 * same-file check walk it.
 */
#include "cli/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "engine/files/ListFile.h"
#include "engine/atlas/SegmentAtlas.h"

namespace tarvex::cli {

// Written by hand, not made from the registered options, so a change to an option in
// parseCommandLine needs the same change here, in the usage lines and in both languages. CLI11
// does not print it: its help flag merely ends the parse with the Help outcome. The two labels of
// the built-in data are spliced in at run time, which is why the literal is broken there and
// joined with +.
std::string helpText() {
  return "用法 / Usage:\n"
         "  tarvex-cli --numbers FILE --output FILE [--segments FILE] [--segment TEXT]...\n"
         "             [--place NAME]... [--carrier NAME]... [--exclude] [--unique]\n"
         "             [--counts FILE] [--place-counts FILE] [--atlas FILE]...\n"
         "             [--export-atlas FILE] [--split-by FIELDS] [--national]\n"
         "             [--column N [--delimiter C]] [--normalize] [--quiet]\n"
         "  tarvex-cli --list-places [--atlas FILE]...\n"
         "  tarvex-cli --export-atlas FILE [--atlas FILE]...\n"
         "  tarvex-cli --help | --version\n"
         "\n"
         "按号码段筛选号码：取号码前 N 位（N＝排序后第一个号码段的位数），在号码段列表中的\n"
         "就保留，按原顺序写入输出文件。\n"
         "Keeps the numbers whose first digits, as many as the first segment in sorted\n"
         "order has, are in the segment list, and writes them to the output file in their\n"
         "input order.\n"
         "\n"
         "  --numbers FILE    号码文件，每行一个号码（必须存在）\n"
         "                    the numbers file, one number per line (must exist)\n"
         "  --output FILE     输出文件；新文件完整写好后才替换旧文件（带 --split-by 时是文件夹）\n"
         "                    the output file; replaced only once the new one is whole\n"
         "                    (a folder with --split-by)\n"
         "  --segments FILE   号码段文件，每行一个号码段\n"
         "                    the segment file, one segment per line\n"
         "  --segment TEXT    再加一个号码段，原样使用（不去空格），可重复\n"
         "                    one more segment, taken as given (not trimmed); repeatable\n"
         "  --place NAME      加入该地区（省或市）的号码段，可重复\n"
         "                    adds the segments of a place (a province or a city);\n"
         "                    repeatable\n"
         "  --carrier NAME    加入该运营商的号码段：移动、联通、电信、广电，\n"
         "                    或全称中国移动、中国联通、中国电信、中国广电；可重复\n"
         "                    adds the segments of a carrier: 移动, 联通, 电信, 广电,\n"
         "                    or the full names 中国移动, ...; repeatable\n"
         "  --exclude         改为剔除号码段列表中的号码，保留其余号码\n"
         "                    keeps the numbers that are not in the segment list instead\n"
         "  --unique          去重：每个保留的号码只写一次，在它第一次出现的位置\n"
         "                    writes each kept number once, where it first appears\n"
         "  --counts FILE     每个号码段保留了多少号码：号码段、制表符、数量，每行以 CR LF 结尾\n"
         "                    how many kept numbers each segment matched: the segment, a tab\n"
         "                    and the count, each line ending CR LF\n"
         "  --place-counts FILE\n"
         "                    保留的号码来自哪里：省、市、运营商、数量，以制表符分隔，\n"
         "                    数量多的在前；不在归属地数据中的号码记在“未知”下；UTF-8，\n"
         "                    每行以 CR LF 结尾\n"
         "                    where the kept numbers come from: province, city, carrier\n"
         "                    and count, tab-separated, largest count first; a number the\n"
         "                    segment data does not know counts under 未知; UTF-8, each\n"
         "                    line ending CR LF\n"
         "  --list-places     列出每个城市：省、市、号段数，再是中国移动、中国联通、中国电信、\n"
         "                    中国广电各自的号段数，以制表符分隔，然后退出；除 --atlas 外\n"
         "                    不能与其他选项一起使用\n"
         "                    lists every city: province, city, its number of segments,\n"
         "                    then those of 中国移动, 中国联通, 中国电信 and 中国广电,\n"
         "                    tab-separated, and exits; takes no other option but --atlas\n"
         "  --atlas FILE      自己的归属地数据表（CSV 或 TXT），表中写到的号码段以它为准，\n"
         "                    其余号码段仍用内置数据；可重复，后面的文件优先\n"
         "                    your own segment data (CSV or TXT): the segments it names\n"
         "                    take its data, the others keep the built-in data;\n"
         "                    repeatable, a later file wins\n"
         "  --export-atlas FILE\n"
         "                    把使用中的归属地数据（内置数据、更正与 --atlas）写成 CSV：\n"
         "                    UTF-8 带 BOM，表头“号段,省份,城市,运营商”，号码段从小到大，\n"
         "                    每行以 CR LF 结尾；不带 --numbers 时只写这个文件\n"
         "                    writes the segment data in use (built-in, corrections and\n"
         "                    --atlas) as CSV: UTF-8 with a byte-order mark, the header\n"
         "                    号段,省份,城市,运营商, segments ascending, each line ending\n"
         "                    CR LF; without --numbers it writes only this file\n"
         "  --split-by FIELDS 按归属地或运营商分拣到 --output 文件夹中的多个文件：province、\n"
         "                    city、carrier 或用逗号连接（city,carrier）；见下文\n"
         "                    sorts the kept numbers into files in the --output folder by\n"
         "                    place or carrier: province, city, carrier or a comma list\n"
         "                    (city,carrier); see below\n"
         "  --national        按国内号码格式读号码：去掉号码中的空格、连字符 -、点 .、\n"
         "                    括号（）()[]，再去掉开头的 +86、0086 或 86（其后须是以 1\n"
         "                    开头的 11 位数字）；读不出这样的号码的行仍按原样比较；\n"
         "                    输出的行不变\n"
         "                    reads each number in its national form: spaces, -, ., and\n"
         "                    brackets ()（）[] dropped, then a leading +86, 0086 or 86\n"
         "                    when 11 digits starting with 1 follow; a line that yields\n"
         "                    no such number is compared as written; lines are written\n"
         "                    as they stand\n"
         "                    例：“+86 138 1503 0001”按 13815030001 比较\n"
         "                    e.g. \"+86 138 1503 0001\" is compared as 13815030001\n"
         "  --column N        每行是一条分隔的记录（CSV 等），号码在第 N 列（从 1 起）；分隔符\n"
         "                    从前 20 行找出（逗号、制表符、分号或 |），字段可以加引号；\n"
         "                    第一行该列没有数字时是表头，先写入输出，不算保留；写出整行\n"
         "                    each line is a delimited record (CSV and its kin) whose\n"
         "                    field N (from 1) holds the number; the delimiter is found\n"
         "                    from the first 20 lines (comma, tab, semicolon or |), fields\n"
         "                    may be quoted; a first line with no digit in that field is\n"
         "                    a header, written first, never kept; records are written\n"
         "                    whole\n"
         "                    例：--column 2 时“张三,13815030001,南京”按 13815030001 比较\n"
         "                    e.g. with --column 2, \"张三,13815030001,南京\" is compared as\n"
         "                    13815030001\n"
         "  --delimiter C     与 --column 同用：指定分隔符（一个半角字符，制表符写 \\t 或 tab）\n"
         "                    with --column: the delimiter (one ASCII character; \\t or\n"
         "                    tab for a tab)\n"
         "  --normalize       与 --national 或 --column 同用：保留的行写成它的 11 位号码\n"
         "                    （读不出时写成比较的内容）\n"
         "                    with --national or --column: each kept line is written as\n"
         "                    its 11-digit number (as compared when it has none)\n"
         "                    例：--national --normalize 时“0086-13815030001”写成 13815030001\n"
         "                    e.g. with --national --normalize, \"0086-13815030001\" is\n"
         "                    written as 13815030001\n"
         "  --quiet           不显示进度 / no progress bar\n"
         "  --help            显示本帮助 / show this help\n"
         "  --version         显示版本和归属地数据的版本\n"
         "                    shows the version and that of the segment data\n"
         "\n"
         "号码段列表是 --segments、每个 --segment 与 --place、--carrier 所选号码段的\n"
         "并集，没有默认号码段。--place 与 --carrier 同时给出时，取这些地区中这些运营商的\n"
         "号码段；只给 --place 时不论运营商（含未知运营商）；只给 --carrier 时不论地区\n"
         "（含未知归属地）。\n"
         "The segments are those of --segments, each --segment and those that --place and\n"
         "--carrier choose, together; there are no default segments. With both, the chosen\n"
         "places' segments of the chosen carriers; --place alone takes every carrier (the\n"
         "unknown one too), --carrier alone every place (segments of no known place too).\n"
         "\n"
         "地区是省或市，可写归属地数据中的全称（江苏省、南京市、延边朝鲜族自治州、\n"
         "北京市），去掉后缀的简称（江苏、南京、延边、北京），或在市名前加省名\n"
         "（江苏省南京市、江苏南京）。全称优先于简称；既是省又是本省一个市的简称\n"
         "（吉林）指整个省；省指其下所有城市。有多种含义的名称（海南）和不认识的\n"
         "名称都作为用法错误拒绝，不读取号码文件和号码段文件。地区按使用中的归属地数据\n"
         "（含 --atlas）认。\n"
         "A place is a province or a city, written as the segment data writes it (江苏省,\n"
         "南京市, 延边朝鲜族自治州, 北京市), without its suffix (江苏, 南京, 延边, 北京),\n"
         "or a city with its province in front (江苏省南京市, 江苏南京). A name written in\n"
         "full wins over a short one; a short name that is both a province and one of its\n"
         "cities (吉林) means the province; a province stands for all of its cities. A\n"
         "name that means more than one place (海南) and an unknown name are usage\n"
         "mistakes, refused before the numbers and segment files are read. Places are\n"
         "those of the segment data in use (--atlas included).\n"
         "\n"
         "归属地数据：内置数据为 " + SegmentAtlas::builtInLabelChinese() + "，即 Debian 12 的\n"
         "python3-phonenumbers 加上 libphonenumber 后来的版本已更正之处（如 198 号段属\n"
         "中国移动）；libphonenumber 不认作手机号的号码段（154、1740600-1749999）没有归属地\n"
         "和运营商。--atlas 文件是以逗号、制表符、分号或 | 分隔的文本，UTF-8（可带 BOM）\n"
         "或 GB18030；第一行可以是表头，按列名找列（号段/号码段、省份/省、城市/市、\n"
         "运营商/卡类型，其他列不用），没有表头时依次为号段、省份、城市、运营商。\n"
         "有一行不对（不是 7 位手机号码段、不认识的省份等）就拒绝整个文件，说明哪个文件第几行，\n"
         "不写任何文件（退出码 1）。\n"
         "Segment data (" + SegmentAtlas::builtInLabel() + "): the built-in places\n"
         "and carriers come from Debian 12's python3-phonenumbers, with what later\n"
         "libphonenumber releases corrected (198 is 中国移动's, for one); segments\n"
         "libphonenumber does not take as mobile numbers (154, 1740600-1749999) have no\n"
         "place and no carrier. An --atlas file is text delimited by commas, tabs,\n"
         "semicolons or |, in UTF-8 (with or without a byte-order mark) or GB18030; a\n"
         "first row may be a header naming the columns (segment/prefix, province, city,\n"
         "carrier/isp or their Chinese names; other columns are ignored), else the\n"
         "columns are segment, province, city, carrier. One malformed row (not a 7-digit\n"
         "mobile segment, an unknown province) refuses the whole file, naming the file\n"
         "and the line, and nothing is written (exit status 1).\n"
         "\n"
         "写入的文件（--output、--counts、--place-counts、--export-atlas）不能是读取的文件\n"
         "（--numbers、--segments、--atlas），也不能两个是同一个文件；经符号链接、硬链接或\n"
         "另一种路径写法指向同一个文件也一样；分拣可能写入的每个文件也是如此。这是用法错误，\n"
         "不读取也不写任何文件。\n"
         "A file written (--output, --counts, --place-counts, --export-atlas) may not be a\n"
         "file read (--numbers, --segments, --atlas), nor may two of them be one file, also\n"
         "when a symbolic link, a hard link or another spelling of its path leads there;\n"
         "so for every file a split may write. That is a usage mistake, refused before\n"
         "any file is read or written.\n"
         "\n"
         "分拣（--split-by）：每个保留的号码写入文件夹中的一个文件，文件名是它的字段用 - 连接，\n"
         "顺序总是省、市、运营商（江苏省.txt、江苏省-南京市.txt、中国移动.txt、\n"
         "江苏省-南京市-中国移动.txt；市总带着省）。归属地按号码前 7 位在使用中的归属地数据\n"
         "（含 --atlas）中查找，与 --place-counts 相同；查不到的记在“未知归属地”，运营商\n"
         "不明的记在“未知运营商”下。每个文件按输入顺序，每行以 CR LF 结尾。文件夹不存在时\n"
         "自动创建。没有 --segments、--segment、--place、--carrier 时分拣号码文件的每一行，\n"
         "否则只分拣保留的号码；可与 --exclude、--unique、--counts、--place-counts 同用。\n"
         "所有文件一起保存：中途失败时，文件夹里原有的文件保持原样，不留临时文件；本次\n"
         "不写的文件从不改动。文件名中 Windows 或 Linux 不允许的字符换成 _。\n"
         "标准输出为 numbers=N segments=K files=F kept=M（F 为写入的文件数）。\n"
         "Split (--split-by): each kept number goes to one file in the folder, named by\n"
         "its fields joined with -, always in the order province, city, carrier (江苏省.txt,\n"
         "江苏省-南京市.txt, 中国移动.txt, 江苏省-南京市-中国移动.txt; a city brings its\n"
         "province). The place is that of the number's first 7 digits in the segment data\n"
         "in use (--atlas included), as for --place-counts; an unknown place goes under\n"
         "未知归属地, an unknown carrier under 未知运营商. Each file keeps the input order,\n"
         "each line ending CR LF. A missing folder is made. Without --segments, --segment,\n"
         "--place or --carrier every line of the numbers file is sorted, else only the\n"
         "kept numbers; --exclude, --unique, --counts and --place-counts combine with it.\n"
         "The files are saved together: a failure part way leaves the folder's files as\n"
         "they were and no temporary file behind; files the split does not write are\n"
         "never touched. Characters Windows or Linux refuse in a file name become _.\n"
         "Standard output gets numbers=N segments=K files=F kept=M (F: the files written).\n"
         "\n"
         "号码格式：默认每行只有号码，截取开头的数字比较，“+86 138 1503 0001”这样的联系人\n"
         "导出和“张三,13815030001,南京”这样的表格记录都不会保留；用 --national 或 --column。\n"
         "号码段统计、归属地统计、分拣都按读出的号码，--unique 按写出的内容。\n"
         "没有保留任何号码、而多数行换一种格式能读出号码时，标准错误提示该用的选项。\n"
         "Number forms: by default a line holds the number alone and its first digits are\n"
         "compared, so contact exports (\"+86 138 1503 0001\") and spreadsheet records\n"
         "(\"张三,13815030001,南京\") keep nothing: use --national or --column. The counts,\n"
         "the place counts and the split take the number read (--unique what is written).\n"
         "When nothing is kept and most lines would yield a number in another form,\n"
         "standard error names the option.\n"
         "\n"
         "号码文件边读边筛，从不整个读入内存，多大的文件都能处理；号码数到结束时才知道。\n"
         "标准错误是终端时显示进度：已读字节与文件大小、已检查的号码数、每秒号码数。\n"
         "The numbers file is filtered as it is read, never held whole in memory, so a file\n"
         "of any size runs; how many numbers it holds is known at the end. On a terminal,\n"
         "standard error shows the progress: the bytes read of the file's size, the numbers\n"
         "examined and how many a second.\n"
         "\n"
         "Ctrl+C：停止筛选，已检查的号码中保留的照常保存（退出码 130）；读取号码段文件时按下\n"
         "        则什么都不写。再按一次立即退出，不再写任何文件（分拣时先撤销本次分拣，\n"
         "        文件夹保持原样）。\n"
         "Ctrl+C: stops the filter and saves the numbers kept among those examined so far\n"
         "        (exit status 130); while the segment file loads, nothing is written. A\n"
         "        second Ctrl+C quits at once, writing nothing more (a split first undoes\n"
         "        itself, leaving the folder as it was).\n"
         "\n"
         "成功时在标准输出打印 / On success, standard output gets:\n"
         "  numbers=N segments=K kept=M\n"
         "  N 为号码文件的行数，M 为写入输出文件的号码数。\n"
         "  N: the lines of the numbers file, M: how many numbers the output file got.\n"
         "退出码：0 成功，1 错误，2 用法错误，130 Ctrl+C。\n"
         "Exit status: 0 success, 1 error, 2 usage mistake, 130 Ctrl+C.\n";
}

// TARVEX_VERSION is joined to its neighbours by literal concatenation, so the build has to define
// it as a quoted string; an unquoted one would not compile. CLI11 also gets this text, when the
// version flag is registered.
std::string versionText() {
  return "tarvex-cli " TARVEX_VERSION "\nsegment data: " + SegmentAtlas::builtInLabel() + "\n";
}

namespace {

// What a run does with a file an option names.
enum class Role { Reads, Writes };

// One file option of a run: its name, what the run does with the file,
// where its value goes and whether the run needs it.
struct FileOption {
  // Spelled with its dashes, for it is what CLI11 registers, what isFile compares and what the
  // mistakes print.
  const char* name;
  Role role;
  // Points into the caller's Options, which has to stay put while the table is in use; CLI11
  // stores the value there.
  std::string* path;
  bool* given = nullptr;  // set to whether the option was given, for one the run may go without
  // Null until parseCommandLine registers the row. filesMistake and, for a single-value row,
  // values() dereference it, so they have to wait until then.
  CLI::Option* option = nullptr;
  // For an option given any number of times: each use's value (`path` is null).
  std::vector<std::string>* paths = nullptr;

  // The paths given for this row, whichever way they are stored. A single-value option not given
  // yields an empty list, not a list with an empty path, so a loop over it compares nothing.
  std::vector<std::string> values() const {
    if (paths != nullptr) return *paths;
    if (option->count() == 0) return {};
    return {*path};
  }
};

// `later` comes first in the sentence: for --output and --counts on one file, filesMistake passes
// --counts as `later`, so it reads "--counts and --output name the same file".
std::string sameFileMistake(const FileOption& later, const FileOption& earlier) {
  return std::string(later.name) + " 与 " + earlier.name + " 是同一个文件 / " + later.name + " and " + earlier.name +
         " name the same file";
}

// A file the run writes may be no file it reads (the output would replace
// the numbers it was read from, the counts would replace them with one
// line) and no other file it writes (the one written last would replace the
// other), whatever names reach it: links and other spellings alike.
std::string filesMistake(const std::vector<FileOption>& files) {
  for (std::size_t w = 0; w < files.size(); ++w) {
    const FileOption& written = files[w];
    // Rows that read are passed over here but still serve as `other` below, so --numbers and
    // --segments may be the same file.
    if (written.role != Role::Writes || written.option->count() == 0) continue;
    for (std::size_t o = 0; o < files.size(); ++o) {
      const FileOption& other = files[o];
      // A row would clash with itself, and a row not given holds no path worth comparing.
      if (o == w || other.option->count() == 0) continue;
      // Each pair of written files once, named in the table's order.
      if (other.role == Role::Writes && o > w) continue;
      // --atlas can hold several paths and each counts: with --atlas a.csv --atlas b.csv --output
      // b.csv the second one is the clash.
      for (const std::string& otherPath : other.values()) {
        if (sameFile(*written.path, otherPath)) return sameFileMistake(written, other);
      }
    }
  }
  return {};
}

// The fields of --split-by, a comma list of province, city and carrier in
// any order, each once: "" when they are fine, else the mistake.
std::string readSplitFields(const std::string& text, SplitFields& fields) {
  std::vector<std::string> seen;
  std::size_t start = 0;
  // Trace of "city,carrier": the comma at 4 ends "city", start becomes 5, no further comma is
  // found, and "carrier" is the last field. A mistake returns at once, so `fields` may hold flags
  // set before it; the caller ends the parse with the mistake in that case.
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string field = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Also catches an empty value and a trailing comma: after "city," start is 5, the length of
    // the text, and substr gives "" there rather than throwing.
    if (field.empty()) return "--split-by 有空字段 / --split-by has an empty field";
    if (std::find(seen.begin(), seen.end(), field) != seen.end()) {
      return "--split-by 重复了字段 " + field + " / --split-by names " + field + " twice";
    }
    seen.push_back(field);
    if (field == "province") {
      fields.province = true;
    } else if (field == "city") {
      fields.city = true;
    } else if (field == "carrier") {
      fields.carrier = true;
    } else {
      // Names are matched exactly, so "City" and " carrier" with a leading space end up here too.
      return "--split-by 不认识字段 " + field + "（可用 province、city、carrier） / --split-by: unknown field " +
             field + " (province, city or carrier)";
    }
    // Tested after the field is handled, so the last field, which no comma follows, is not lost.
    if (comma == std::string::npos) return {};
    start = comma + 1;
  }
}

// --column's value: a field number from 1. "" when fine, else the mistake.
std::string readColumn(const std::string& text, std::size_t& column) {
  // Digits only, as stoul by itself would take " 2", "+2" or "2x". At most 9 of them, so the
  // largest value, 999999999, fits even a 32-bit unsigned long and stoul cannot throw.
  const bool digits = !text.empty() && text.size() <= 9 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Zero stands for an unusable value, and for a typed 0 as well: "0", "000", "abc" and
  // "1234567890" all end in the mistake below, while "007" gives 7. parseCommandLine relies on it,
  // taking column 0 to mean that no --column was given.
  column = digits ? static_cast<std::size_t>(std::stoul(text)) : 0;
  if (column == 0) {
    return "--column 需要从 1 起的列号，不是“" + text + "” / --column needs a field number from 1, not \"" + text +
           "\"";
  }
  return {};
}

// --delimiter's value: one character, or \t or "tab" for a tab.
std::string readDelimiter(const std::string& text, char& delimiter) {
  // The two characters backslash and t, as typed on the command line; a real tab character is
  // taken by the next branch.
  if (text == "\\t" || text == "tab") {
    delimiter = '\t';
  } else if (text.size() == 1 && text[0] > 0 && text[0] != '"' && text[0] != '\r' && text[0] != '\n') {
    // One byte of UTF-8, so a full-width comma, three bytes long, is refused. The quote, CR and LF
    // are refused because they already mark quoted fields and line ends.
    delimiter = text[0];
  } else {
    return "--delimiter 需要一个半角字符（制表符写 \\t 或 tab），不是“" + text +
           "” / --delimiter needs one ASCII character (\\t or tab for a tab), not \"" + text + "\"";
  }
  return {};
}

// CLI11's own refusal, Chinese first, told by its type (and for extra
// arguments by what was left over), the English as CLI11 words it.
std::string parserMistake(const CLI::ParseError& e, const CLI::App& app) {
  std::string chinese;
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    std::string left;
    // Words the parser could not place, joined with single spaces; `app` has to be the one that
    // ran the parse, since it holds them.
    for (const std::string& arg : app.remaining()) left += (left.empty() ? "" : " ") + arg;
    chinese = "不认识的选项或多余的参数：" + left;
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // CLI11 throws the same type for both cases, so the text names both.
    chinese = "选项后缺少值，或只能给一次的选项给了多次";
  } else if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr) {
    // The options that take a value are bound to strings, so it is a switch whose value fails to
    // convert, as with --quiet=maybe. An option bound to a number would land here too, which is
    // why --column is taken as text and read afterwards.
    chinese = "开关选项不带值";
  } else {
    chinese = "命令行有误";
  }
  return chinese + " / " + e.what();
}

}  // namespace

// Turns the arguments, without the program name, into an outcome or a mistake. One mistake is
// reported per call, the first in the order of the checks, and `outcome` is then left as
// constructed. The contents of the numbers, segment and atlas files are not read here, though the
// file system is asked about their paths.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  CLI::App app("", "tarvex-cli");
  app.set_help_flag("-h,--help");
  app.set_version_flag("--version", versionText());
  // Every file a run reads or writes, one line each: the checks below see
  // them all. Those without a `given` flag are required, checked after
  // parsing so that a misspelt option is reported as such rather than as a
  // missing one.
  bool hasAtlasFiles = false;
  // The order matters: rows that read come before rows that write, and a missing required file is
  // reported in this order, so an empty command line is told about --numbers before --output. The
  // --atlas row has a `given` flag just to mark it as not required; its paths go to o.atlasPaths.
  std::vector<FileOption> files = {
      {"--atlas", Role::Reads, nullptr, &hasAtlasFiles, nullptr, &o.atlasPaths},
      {"--numbers", Role::Reads, &o.numbersPath},
      {"--segments", Role::Reads, &o.segmentFilePath, &o.hasSegmentFile},
      {"--output", Role::Writes, &o.outputPath},
      {"--counts", Role::Writes, &o.countsPath, &o.hasCountsFile},
      {"--place-counts", Role::Writes, &o.placeCountsPath, &o.hasPlaceCountsFile},
      {"--export-atlas", Role::Writes, &o.exportAtlasPath, &o.hasExportAtlasFile},
  };
  // One value per use, so a segment may look like anything, even like a
  // file name after it.
  const auto addRepeatable = [&app](const char* name, std::vector<std::string>& values) {
    // A vector option would otherwise go on taking the words that follow. Here --segment 138
    // --segment 139 gives both, while --segment 138 139 leaves 139 over and the parse is refused.
    return app.add_option(name, values)
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
  };
  // A reference, not a copy: the registered option is stored in the row that the later checks
  // read. The pointer belongs to `app` and lives as long as it.
  for (FileOption& file : files) {
    file.option = file.paths != nullptr ? addRepeatable(file.name, *file.paths) : app.add_option(file.name, *file.path);
  }
  // These three are passed on as typed: nothing in this function looks up a place or a carrier
  // name.
  addRepeatable("--segment", o.segmentLines);
  addRepeatable("--place", o.places);
  addRepeatable("--carrier", o.carriers);
  // Bound as text and read by readSplitFields after the parse. CLI11 keeps a reference to it, so
  // it has to outlive parse(), as do listPlaces, column and delimiter.
  std::string splitBy;
  CLI::Option* splitOption = app.add_option("--split-by", splitBy);
  bool listPlaces = false;
  CLI::Option* listPlacesFlag = app.add_flag("--list-places", listPlaces);
  app.add_flag("--exclude", o.exclude);
  app.add_flag("--unique", o.unique);
  app.add_flag("--national", o.form.national);
  app.add_flag("--normalize", o.form.normalize);
  std::string column;
  CLI::Option* columnOption = app.add_option("--column", column);
  std::string delimiter;
  CLI::Option* delimiterOption = app.add_option("--delimiter", delimiter);
  // Kept because --quiet beside --export-atlas does not turn the export into a run.
  CLI::Option* quietFlag = app.add_flag("--quiet", o.quiet);

  // CLI11 wants argv's shape: the program name first.
  std::vector<const char*> argv{"tarvex-cli"};
  // The pointers borrow from `args`, which outlives the parse; `argv` needs no closing null, as
  // the count is passed along.
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    // Fills the bound variables on success. The catch order matters: CLI11's help and version
    // exceptions derive from ParseError, so the general handler placed first would turn them into
    // mistakes.
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    parsed.outcome = ParsedCommandLine::Outcome::Help;
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.outcome = ParsedCommandLine::Outcome::Version;
    return parsed;
  } catch (const CLI::ParseError& e) {
    parsed.mistake = parserMistake(e, app);
    return parsed;
  }
  // Tells whether an option seen by the parse is the file option of that name. It is looked up by
  // pointer through the table; options without a row, such as --place or --quiet, give false.
  const auto isFile = [&files](const CLI::Option* given, const char* name) {
    for (const FileOption& file : files) {
      if (file.option == given) return std::string_view(file.name) == name;
    }
    return false;
  };
  // The list is all it does, from the segment data in use: an option of a
  // run beside it would be silently ignored (a misspelt place among them).
  if (listPlaces) {
    // parse_order lists the options actually given, so the first offender in typing order is
    // named: --list-places --place 南京 --quiet names --place. Even --quiet is refused here, unlike
    // beside --export-atlas.
    for (const CLI::Option* given : app.parse_order()) {
      if (given != listPlacesFlag && !isFile(given, "--atlas")) {
        const std::string name = given->get_name();
        parsed.mistake = "--list-places 不能与 " + name + " 一起使用 / --list-places cannot be used with " + name;
        return parsed;
      }
    }
    // Returns before the required-option check, so --numbers and --output are not asked for, and
    // before the `given` flags are filled, which a listing leaves as constructed.
    parsed.outcome = ParsedCommandLine::Outcome::ListPlaces;
    return parsed;
  }
  // --export-atlas alone (with the segment data it writes) is no run; any
  // option of a run makes it one, which then needs its files.
  bool run = true;
  // With --export-atlas a.csv --atlas b.csv --quiet `run` stays false. Adding --place 南京 makes it
  // true, and the missing --numbers is then reported.
  if (app.count("--export-atlas") > 0) {
    run = false;
    for (const CLI::Option* given : app.parse_order()) {
      if (given != quietFlag && !isFile(given, "--atlas") && !isFile(given, "--export-atlas")) run = true;
    }
  }
  // How a line's number is found: each option checked before any file is
  // read, as a misspelt one is.
  if (columnOption->count() > 0) {
    // Goes before the --delimiter check, which reads o.form.column to learn whether a column was
    // named.
    parsed.mistake = readColumn(column, o.form.column);
    if (!parsed.mistake.empty()) return parsed;
  }
  if (delimiterOption->count() > 0) {
    // Zero here means that --column was not given, since readColumn has already refused a typed 0.
    if (o.form.column == 0) {
      parsed.mistake = "--delimiter 只能与 --column 一起使用 / --delimiter needs --column";
      return parsed;
    }
    parsed.mistake = readDelimiter(delimiter, o.form.delimiter);
    if (!parsed.mistake.empty()) return parsed;
  }
  if (o.form.normalize && o.form.plain()) {
    parsed.mistake = "--normalize 只能与 --national 或 --column 一起使用 / --normalize needs --national or --column";
    return parsed;
  }
  if (splitOption->count() > 0) {
    o.hasSplit = true;
    parsed.mistake = readSplitFields(splitBy, o.splitFields);
    // Looked at ahead of the general check for required options, so a split without --output hears
    // that a folder is meant.
    if (parsed.mistake.empty() && app.count("--output") == 0) {
      parsed.mistake = "--split-by 需要 --output 指定输出文件夹 / --split-by needs --output naming the output folder";
    }
    // A folder that is not there yet is made; a file is not one.
    if (parsed.mistake.empty() && fileExists(o.outputPath)) {
      parsed.mistake = "--split-by 的 --output 是已有的文件，不是文件夹 / with --split-by, --output names a file, not a folder";
    }
    // One return for the three checks: each later one is skipped once a mistake stands, so an
    // earlier message is not overwritten.
    if (!parsed.mistake.empty()) return parsed;
  }
  for (const FileOption& file : files) {
    const bool given = file.option->count() > 0;
    // A row with a flag is optional and reports its presence there; one without is required, but
    // just in a run.
    if (file.given != nullptr) {
      *file.given = given;
    } else if (!given && run) {
      parsed.mistake = "缺少必需的选项 " + std::string(file.name) + " / " + file.name + " is required";
      return parsed;
    }
  }
  // Applies to an export alone as well, so --export-atlas a.csv --atlas a.csv is refused and the
  // table being read is not replaced. Rows not given drop out inside filesMistake.
  parsed.mistake = filesMistake(files);
  if (!parsed.mistake.empty()) return parsed;
  // Reached with `mistake` empty: every check above has passed.
  parsed.outcome = run ? ParsedCommandLine::Outcome::Run : ParsedCommandLine::Outcome::ExportAtlas;
  return parsed;
}

}  // namespace tarvex::cli
