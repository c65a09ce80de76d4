/*
 * Brings the shared scratch folder into ads_test and forwards text reads and writes to the shared
 * file helpers.
 */
#pragma once
#include "support/scratch_dir.hpp"

namespace ads_test {

using test_support::ScratchDir;
inline void write_text(const std::filesystem::path& file, const std::string& text) { test_support::write_file(file, text); }
inline std::string read_text(const std::filesystem::path& file) { return test_support::read_file(file); }

}  // namespace ads_test
