#pragma once
// The C functions the eye-finder plugin exports (plain C types only, so the
// loader needs no OpenCV and no C++ ABI agreement).
#include <cstddef>

extern "C" {

// A finder with its cascades loaded, or null; the reason goes to `error`.
void* VelmoraEyesOpen(char* error, std::size_t errorSize);
// 1 found (eyes: right x, right y, left x, left y), 0 none, -1 unreadable
// photo, -2 finder failure; the reason of a negative result goes to `error`.
int VelmoraEyesFind(void* finder, const char* photoPath, double eyes[4], char* error,
                    std::size_t errorSize);
void VelmoraEyesClose(void* finder);
}

using VelmoraEyesOpenFn = void* (*)(char*, std::size_t);
using VelmoraEyesFindFn = int (*)(void*, const char*, double*, char*, std::size_t);
using VelmoraEyesCloseFn = void (*)(void*);
