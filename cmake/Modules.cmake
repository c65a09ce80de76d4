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
endfunction()

# Links each existing module library directly (object libraries do not pass their objects on).
function(tr_link_modules target)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()

# One GoogleTest executable per test folder, registered with CTest.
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
