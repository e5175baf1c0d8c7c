// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>

// Each fuzz target defines this, as libFuzzer expects. It must return 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// A check inside a target: a broken promise ends the run the way a crash
// does, so libFuzzer and the replay both report it.
#define FUZZ_ASSERT(condition)                                                                          \
    do {                                                                                                \
        if (!(condition))                                                                               \
            __builtin_trap();                                                                           \
    } while (false)
