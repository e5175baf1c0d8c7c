// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Work handed from one thread to another through Qt's event queue is
// ordered by a mutex inside Qt, which a thread sanitizer cannot see in
// Debian's uninstrumented library. These marks state that ordering where it
// can: the sender marks before it posts, the receiver as the first thing it
// does. They cost nothing in a normal build.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace HandOffMark {

#if defined(__SANITIZE_THREAD__)
inline char token;
inline void Sent() noexcept { __tsan_release(&token); }
inline void Received() noexcept { __tsan_acquire(&token); }
#else
inline void Sent() noexcept {}
inline void Received() noexcept {}
#endif

} // namespace HandOffMark
