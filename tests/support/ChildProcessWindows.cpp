/*
 * Builds one quoted command line from the arguments, starts the child with its standard handles on
 * NUL and two capture files, waits without a time limit and reads the files back. The extra
 * environment variables are set in this process just for the start, because the child inherits its
 * environment, so no other thread should be starting processes or reading them meanwhile.
 */
#include "tests/support/ChildProcess.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarvex::test {

namespace {

// Going through char8_t makes the path constructor read the bytes as UTF-8; a plain char string
// would be read in the active code page.
std::wstring wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// One argument quoted so that the child's CommandLineToArgvW gives it back
// unchanged: backslashes double only before a quote.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument still needs its quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Doubles the backslashes seen so far and adds one for the quote: a\"b has one before the
    // quote and becomes a\\\"b.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  // The TRUE makes the handle inheritable; without it the child could not use it as a standard
  // stream.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string slurp(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ChildOutcome runChild(const std::string& program, const std::vector<std::string>& args,
                      const std::string& captureFolder, const Environment& environment) {
  const std::wstring outPath = wide(captureFolder + "/child-stdout");
  const std::wstring errPath = wide(captureFolder + "/child-stderr");
  std::wstring commandLine = quoted(wide(program));
  for (const std::string& a : args) commandLine += L" " + quoted(wide(a));

  for (const auto& [name, value] : environment) ::SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
  HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer. Handle
  // inheritance has to be on for the three standard handles to reach the child.
  const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  for (const auto& [name, value] : environment) ::SetEnvironmentVariableW(wide(name).c_str(), nullptr);
  if (!started) throw std::runtime_error("cannot start " + program);

  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  ChildOutcome outcome;
  // Exit codes above the int range turn negative, for example 0xC0000005.
  outcome.status = static_cast<int>(code);
  outcome.out = slurp(outPath);
  outcome.err = slurp(errPath);
  ::DeleteFileW(outPath.c_str());
  ::DeleteFileW(errPath.c_str());
  return outcome;
}

}  // namespace tarvex::test
