#pragma once
// TARVEX_UNDER_SANITIZER: 1 in a build with AddressSanitizer or
// ThreadSanitizer (GCC's and Clang's ways of saying so), else 0. Their
// runtimes reserve terabytes of address space, so a test that limits the
// address space skips under them.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARVEX_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARVEX_UNDER_SANITIZER 1
#endif
#endif
#ifndef TARVEX_UNDER_SANITIZER
#define TARVEX_UNDER_SANITIZER 0
#endif
