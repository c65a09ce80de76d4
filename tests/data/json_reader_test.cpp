// The JSON reader every data file goes through: what it refuses and how it names the place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/json_reader.hpp"

namespace {

// deep(3) gives [[[1]]]: the inner text sits inside the last array.
std::string deep(int levels, const std::string& inner = "1") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

// The path to the innermost array when every array is entered through its first element: two
// levels give "/0/0".
std::string path_of_zeros(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "/0";
    return out;
}

TEST(JsonReader, RefusesWhatWouldCrashOrMisleadNamingThePath) {
    struct Case {
        const char* label;
        std::string text;
        std::string error;  // empty: the text is read
    };
    // The expected messages spell out 64, so they must change together with this constant.
    const int limit = eng::data::json_depth_limit;
    // The 65th array of deep(limit + 1) lies below 64 first elements, hence 64 zeros in its path.
    // An object around the arrays uses up one level, so there the path is "/a" and 63 zeros.
    const std::vector<Case> cases = {
        {"number past the double range", R"({"a": {"b": [0, 1e400]}})", "/a/b/1: number out of range: 1e400"},
        {"negative overflow at the top", "-1e400", "/: number out of range: -1e400"},
        {"overflow as an object value", R"({"scale": 2e308})", "/scale: number out of range: 2e308"},
        {"tiny numbers read as zero", R"([1e-400])", ""},
        {"integers past 64 bits read as doubles", "18446744073709551616", ""},
        {"duplicate key", "{\"a\": {\n  \"k\": 1,\n  \"x\": 2,\n  \"k\": 3}}",
         "/a/k: duplicate key \"k\" (line 2, and again at line 4)"},
        {"same key in sibling objects is fine", R"([{"k": 1}, {"k": 2}])", ""},
        {"a key-like string value is not a key", "{\"a\": \"k\", \"b\": [\"k\"],\n \"a\": 1}",
         "/a: duplicate key \"a\" (line 1, and again at line 2)"},
        {"depth at the limit", deep(limit), ""},
        {"one past the limit", deep(limit + 1), path_of_zeros(limit) + ": nested deeper than 64 levels"},
        {"a hundred thousand levels", deep(100000), path_of_zeros(limit) + ": nested deeper than 64 levels"},
        {"objects count too", "{\"a\": " + deep(limit) + "}", "/a" + path_of_zeros(limit - 1) + ": nested deeper than 64 levels"},
        {"syntax error", "{\"a\": }", "parse error at line 1, column 7"},
        {"trailing text", "{} x", "parse error at line 1, column 4"},
        {"empty text", "", "parse error at line 1, column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts as a number so that null after a refusal shows that the reader cleared it.
        nlohmann::json out = 5;
        std::string error;
        bool ok = eng::data::parse_json(c.text, out, error);
        if (c.error.empty()) {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(out.is_null()) << "nothing half-read is handed on";
        // Only the start is compared, because a syntax error goes on with the parser's own words.
        EXPECT_THAT(error, ::testing::StartsWith(c.error));
    }
}

TEST(JsonReader, BuildsTheSameValueAsThePlainParser) {
    const std::string text = R"({"scene": "S", "objects": [{"name": "a", "transform": {"position": [1.5, -2, 3e2]},
        "components": [{"type": "T", "enabled": false, "fields": {"n": null, "big": 18446744073709551615, "s": "\u00e9"}}]}]})";
    nlohmann::json out;
    std::string error;
    ASSERT_TRUE(eng::data::parse_json(text, out, error)) << error;
    // The text mixes negative, fractional and exponent numbers, a null, an escape and the largest
    // unsigned 64-bit value, which neither a signed integer nor a double could hold exactly.
    EXPECT_EQ(out, nlohmann::json::parse(text));
}

}  // namespace
