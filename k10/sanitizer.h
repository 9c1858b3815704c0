// Whether this program was built with AddressSanitizer, which maps far more address space
// than any limit k10 sets: such a build leaves the address space free and limits single
// allocations instead (see main.cpp).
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
