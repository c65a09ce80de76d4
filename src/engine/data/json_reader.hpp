#pragma once
// The one way the game reads a JSON document (scenes, templates, materials, the build list,
// settings, scenario values). On top of nlohmann's parser it refuses, with the JSON path:
//  - numbers outside the range of a double ("1e400"),
//  - nesting deeper than `json_depth_limit` arrays/objects, checked while parsing so no deep value
//    is ever built, copied or printed,
//  - a key given twice in one object, naming the lines of both.
// Header only, so every module that reads JSON can use it without linking another.
#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace eng::data {

// Deep enough for any scene (a child level costs two), far below what a recursive walk overflows.
inline constexpr int json_depth_limit = 64;

namespace detail_json {

// Line of the `ordinal`-th object key (0-based, in document order) of `text`.
inline std::size_t line_of_key(std::string_view text, std::size_t ordinal) {
    std::size_t line = 1, seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') ++line;
        if (c != '"') continue;
        std::size_t start_line = line;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\') ++i;
            else if (text[i] == '\n') ++line;
        }
        std::size_t j = i + 1;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) ++j;
        if (j < text.size() && text[j] == ':' && seen++ == ordinal) return start_line;
    }
    return line;
}

inline std::string strip_exception_id(const std::string& what) {
    // nlohmann prefixes "[json.exception.parse_error.101] "; the rest names line and column.
    if (auto close = what.find("] "); what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
        return what.substr(close + 2);
    return what;
}

class BoundedBuilder {
public:
    using json = nlohmann::json;
    BoundedBuilder(std::string_view text, json& root) : text_(text), root_(root) {}

    std::string error;
    bool syntax = false;  // the error is a plain parse error

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(json::number_integer_t v) { return value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value(v); }
    bool number_float(json::number_float_t v, const std::string&) { return value(v); }
    bool string(std::string& v) { return value(std::move(v)); }
    bool binary(json::binary_t& v) { return value(std::move(v)); }

    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k) {
        Frame& f = frames_.back();
        std::size_t ordinal = keys_seen_++;
        if (auto it = f.key_ordinals.find(k); it != f.key_ordinals.end()) {
            error = fmt::format("{}: duplicate key \"{}\" (line {}, and again at line {})", path() + "/" + k, k,
                                line_of_key(text_, it->second), line_of_key(text_, ordinal));
            return false;
        }
        f.key_ordinals.emplace(k, ordinal);
        f.key = k;
        return true;
    }

    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& ex) {
        if (ex.id == 406) {  // out_of_range: number overflow
            std::string at = pending_path();
            error = fmt::format("{}: number out of range: {}", at.empty() ? "/" : at, token);
        } else {
            error = strip_exception_id(ex.what());
            syntax = true;
        }
        return false;
    }

private:
    struct Frame {
        json* container;
        std::string key;  // of the value being read, in an object
        std::map<std::string, std::size_t, std::less<>> key_ordinals;
    };

    std::string segment(const Frame& f, bool pending) const {
        if (f.container->is_array()) return "/" + std::to_string(f.container->size() - (pending ? 0 : 1));
        return "/" + f.key;
    }
    // The path of the container being read.
    std::string path() const {
        std::string out;
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i) out += segment(frames_[i], false);
        return out;
    }
    // The path of the value about to be read.
    std::string pending_path() const {
        if (frames_.empty()) return "";
        return path() + segment(frames_.back(), true);
    }

    template <class V>
    json* place(V&& v) {
        if (frames_.empty()) {
            root_ = json(std::forward<V>(v));
            return &root_;
        }
        json& top = *frames_.back().container;
        if (top.is_array()) {
            top.emplace_back(std::forward<V>(v));
            return &top.back();
        }
        json& slot = top[frames_.back().key];
        slot = json(std::forward<V>(v));
        return &slot;
    }
    template <class V>
    bool value(V&& v) {
        place(std::forward<V>(v));
        return true;
    }
    bool open(json::value_t type) {
        if (static_cast<int>(frames_.size()) >= json_depth_limit) {
            std::string at = pending_path();
            error = fmt::format("{}: nested deeper than {} levels", at.empty() ? "/" : at, json_depth_limit);
            return false;
        }
        json* made = place(json(type));
        frames_.push_back({made, {}, {}});
        return true;
    }
    bool close() {
        frames_.pop_back();
        return true;
    }

    std::string_view text_;
    json& root_;
    std::vector<Frame> frames_;
    std::size_t keys_seen_ = 0;
};

}  // namespace detail_json

// Parses a whole document. False with `error` set ("/objects/2/transform: number out of range:
// 1e400", "parse error at line 3, column 7: ...") and `out` null when it cannot be used; never throws
// for any input text.
// `syntax_only`, when given, tells a text that is simply not JSON (true) from JSON that is refused
// for a number, its depth or a repeated key (false).
inline bool parse_json(std::string_view text, nlohmann::json& out, std::string& error, bool* syntax_only = nullptr) {
    out = nullptr;
    detail_json::BoundedBuilder builder(text, out);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
    } catch (const std::exception& e) {
        builder.error = detail_json::strip_exception_id(e.what());
        builder.syntax = false;
    }
    if (ok) return true;
    error = builder.error.empty() ? std::string("cannot be read as JSON") : builder.error;
    if (syntax_only) *syntax_only = builder.syntax;
    out = nullptr;
    return false;
}

}  // namespace eng::data
