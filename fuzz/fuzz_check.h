/*
 * Checks a condition inside fuzz targets. When the condition is false, it prints the condition's
 * text, file and line to standard error and aborts.
 */
#pragma once
// A broken invariant stops the fuzzer with a crash it records.
#include <cstdio>
#include <cstdlib>

// The do-while(0) wrapper makes the macro one statement, so it works after an unbraced if and
// before an else; cond is evaluated exactly once.
#define FUZZ_CHECK(cond)                                                   \
    do {                                                                   \
        if (!(cond)) {                                                     \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, \
                         __FILE__, __LINE__);                              \
            std::abort();                                                  \
        }                                                                  \
    } while (0)
