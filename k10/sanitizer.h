// Whether this program was built with AddressSanitizer, which maps far more address space
// than any limit k10 sets: such a build leaves the address space unlimited, and a reader that
// asks for too much memory is ended by the sanitizer instead (a crash, in the cage's words).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif
