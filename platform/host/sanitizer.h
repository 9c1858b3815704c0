// Whether this program was built with AddressSanitizer, which maps far more address space
// than any limit on a child's memory allows: such a build leaves the address space
// unlimited, and a child that asks for too much memory is ended by the sanitizer instead.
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
