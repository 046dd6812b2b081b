// Whether this test binary is the sanitizer build, for the tests that check that memory given
// back is poisoned (a use of it must still be caught there).
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PADDOCK_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(PADDOCK_TEST_ASAN)
#define PADDOCK_TEST_ASAN 1
#endif
#ifdef PADDOCK_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif
