# One object library per source folder. Sources are globbed so that adding a file to a folder
# needs no build edit; CONFIGURE_DEPENDS re-runs the glob on every build. Object libraries put all
# their objects in each executable that links them directly, so components that register
# themselves from static initialisers are never dropped by the linker.
function(tr_module name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  tr_precompile(ENGINE ${name})
endfunction()

# The game's module: its include root is a folder of the build tree that holds only links to
# src/platform and src/game, so an engine header ("engine/...") does not resolve from game code.
# Library headers live in the system folders and still resolve; scripts/check_layering.sh (run by
# the tests) refuses those.
function(tr_game_module name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(root ${PROJECT_BINARY_DIR}/include-game)
  file(MAKE_DIRECTORY ${root})
  foreach(part platform game)
    if(NOT IS_SYMLINK ${root}/${part})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${part} ${root}/${part} SYMBOLIC)
    endif()
  endforeach()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARGN})
  tr_precompile(GAME ${name})
endfunction()

# Links each existing module library directly (object libraries do not pass their objects on).
function(tr_link_modules target)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()

# One GoogleTest executable per test folder, registered with CTest. Its files are compiled together
# in batches (parsing GoogleTest and the engine headers once per batch), so file-local names must
# differ between the test files of one folder.
option(TR_UNITY_TESTS "Compile the test files of a folder together in batches" ON)
set(TR_UNITY_BATCH 8 CACHE STRING "Test files per batch (0: a whole folder at once)")
function(tr_test_folder name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  tr_link_modules(${name} ${ARGN})
  target_compile_definitions(${name} PRIVATE TR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  tr_precompile(TESTS ${name})
  if(TR_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TR_UNITY_BATCH})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
