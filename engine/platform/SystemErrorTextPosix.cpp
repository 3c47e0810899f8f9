#include "engine/platform/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace tarvex {

// The C library's own text, already translated where the locale asks for
// it; strerror_r, because strerror may hand every thread the same buffer.
std::string systemErrorText(int code) {
  char buffer[256] = "";
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  // The GNU form returns the text, in the buffer or in its own table.
  return ::strerror_r(code, buffer, sizeof buffer);
#else
  return ::strerror_r(code, buffer, sizeof buffer) == 0 ? buffer : "";
#endif
}

int outOfMemoryError() { return ENOMEM; }

}  // namespace tarvex
