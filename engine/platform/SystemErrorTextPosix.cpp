#include "engine/platform/SystemErrorText.h"

#include <cstring>

namespace tarvex {

// strerror's text is the C library's own, already translated where the
// locale asks for it. strerror_l would need a locale object; the texts
// themselves are static, and the engine asks from one thread at a time.
std::string systemErrorText(int code) { return std::strerror(code); }

}  // namespace tarvex
