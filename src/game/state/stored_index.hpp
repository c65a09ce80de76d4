#pragma once
// Saved indexes address arrays that scene data fills; one out of range is brought back into it
// with a warning instead of reading past the array.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/log.hpp"

inline int clamp_stored_index(int value, std::size_t size, std::string_view what) {
    if (size == 0) return -1;
    int last = static_cast<int>(size) - 1;
    if (value >= 0 && value <= last) return value;
    int clamped = value < 0 ? 0 : last;
    eng::Log::warning(std::string(what) + " " + std::to_string(value) + " is outside 0.." + std::to_string(last) +
                      "; using " + std::to_string(clamped));
    return clamped;
}
