#pragma once
// Saved indexes address arrays that scene data fills; one out of range is brought back into it
// with a warning instead of reading past the array.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/log.hpp"
#include "platform/store.hpp"

inline int clamp_stored_index(int value, std::size_t size, std::string_view what) {
    if (size == 0) return -1;
    int last = static_cast<int>(size) - 1;
    if (value >= 0 && value <= last) return value;
    int clamped = value < 0 ? 0 : last;
    eng::Log::warning(std::string(what) + " " + std::to_string(value) + " is outside 0.." + std::to_string(last) +
                      "; using " + std::to_string(clamped));
    return clamped;
}

// A saved choice of an item the player must own (the car, the gun, the garage's equipped car).
// The nearest end of the row is no safe stand-in there: the last item is the dearest and
// rarely owned. So a value no shop writes (outside 0..size-1, or not an integer at all) reads
// as `fallback` with a warning; a key never written reads as `missing`, silently.
inline int saved_choice(eng::Store& store, std::string_view key, std::size_t size, int missing, int fallback) {
    if (!store.has_key(key)) return missing;
    const int value = store.get_int(key, 0);
    // get_int answers its default for a value of the other type, so a second default tells a
    // stored 0 from a stored text.
    if (value == 0 && store.get_int(key, 1) != 0) {
        eng::Log::warning(std::string(key) + " is not an integer; using " + std::to_string(fallback));
        return fallback;
    }
    if (value >= 0 && static_cast<std::size_t>(value) < size) return value;
    eng::Log::warning(std::string(key) + " " + std::to_string(value) + " is outside 0.." +
                      std::to_string(static_cast<long long>(size) - 1) + "; using " + std::to_string(fallback));
    return fallback;
}
