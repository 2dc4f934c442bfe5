// sanitizers.h: whether the address checker is built in, as gcc and clang each say it, so that a
// test that measures memory or lets a fault reach the program's own handlers can step aside.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QEL_ADDRESS_SANITIZER
#define QEL_ADDRESS_SANITIZER 0
#endif
