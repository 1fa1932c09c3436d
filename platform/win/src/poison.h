// Memory the platform hands out of its own large blocks (arenas, the pool), told to AddressSanitizer
// as the heap would be: what is not handed out is poisoned, so that a read of it is reported, and the
// large blocks are searched for pointers by the leak checker. Without the sanitizer these do nothing.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GX_WIN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(GX_WIN_ASAN)
#define GX_WIN_ASAN 1
#endif

#ifdef GX_WIN_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace gx::poison {

#ifdef GX_WIN_ASAN
inline constexpr bool kOn = true;
inline void Poison(void* p, size_t n) {
    ASAN_POISON_MEMORY_REGION(p, n);
}
inline void Unpoison(void* p, size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
// A large block mapped: searched for pointers from now on.
inline void Mapped(void* p, size_t n) {
    __lsan_register_root_region(p, n);
}
// A large block about to go back to the system.
inline void Unmapping(void* p, size_t n) {
    Unpoison(p, n);
    __lsan_unregister_root_region(p, n);
}
#else
inline constexpr bool kOn = false;
inline void Poison(void*, size_t) {}
inline void Unpoison(void*, size_t) {}
inline void Mapped(void*, size_t) {}
inline void Unmapping(void*, size_t) {}
#endif

} // namespace gx::poison
