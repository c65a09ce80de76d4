# Precompiled headers: the standard and value-library headers nearly every file includes, parsed
# once per layer instead of once per file. Each layer gets only headers its own files may name
# (game code sees what platform/ headers speak, nothing more), so a file that forgets an include
# still fails in a build with TR_PCH=OFF as it would without them. Targets of one layer share the
# first one's header (REUSE_FROM); their flags differ only in include folders and in definitions
# those headers never read. With ccache, set `sloppiness = pch_defines,time_macros` (README).
option(TR_PCH "Precompile the common headers of each layer" ON)
if(TR_PCH)
  # A header that cannot be used (flags that differ) is said, not silently parsed again.
  add_compile_options(-Winvalid-pch)
  # Clang writes the headers' modification times into its precompiled header, which ccache cannot
  # reproduce; without them a cached header and the files built on it hit again.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
  # GCC 12 loses the system-header mark of code read from a precompiled header, so its known
  # false bounds reports from inlined std::string copies, hidden without one, show up in
  # optimised files; the sanitizer build still catches real out-of-bounds accesses.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
  endif()
endif()

set(TR_PCH_STD
  <algorithm> <array> <cmath> <cstddef> <cstdint> <functional> <map> <memory> <optional> <set>
  <string> <string_view> <tuple> <unordered_map> <utility> <variant> <vector>
  # world.hpp, which every file that registers a type reads, speaks paths and type indexes.
  <filesystem> <typeindex> <coroutine> <stdexcept>)
# Game files name JSON only as the forward-declared type of the reflection list (the engine reads
# and writes it), so the whole JSON header stays out of their precompiled header.
set(TR_PCH_GAME ${TR_PCH_STD} <glm/glm.hpp> <glm/gtc/quaternion.hpp> <nlohmann/json_fwd.hpp>)
set(TR_PCH_ENGINE ${TR_PCH_GAME} <nlohmann/json.hpp> <fstream> <sstream> <fmt/format.h>)
set(TR_PCH_TESTS ${TR_PCH_ENGINE} <gtest/gtest.h> <gmock/gmock.h>)

# tr_precompile(LAYER TARGET): the first target of a layer builds its header, later ones reuse it.
function(tr_precompile layer target)
  if(NOT TR_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY TR_PCH_OWNER_${layer})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${TR_PCH_${layer}})
    set_property(GLOBAL PROPERTY TR_PCH_OWNER_${layer} ${target})
  endif()
endfunction()
