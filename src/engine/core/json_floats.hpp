#pragma once
// Reads a fixed-size array of numbers (a vector, a colour) from scene JSON.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/registration.hpp"

namespace eng::detail {
template <int N, class V>
std::string load_floats(V& v, const json& j, const char* what) {
    if (!j.is_array() || j.size() != N) return expected(what, j);
    for (int i = 0; i < N; ++i)
        if (!j[i].is_number()) return expected(what, j);
    for (int i = 0; i < N; ++i) v[i] = j[i].get<float>();
    return {};
}
}  // namespace eng::detail
