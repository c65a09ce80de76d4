# Runs one scenario script with the real executable, headless, in a fresh data directory.
#   cmake -DEXE=... -DSCRIPT=... -DWORK=... -P run_scenario.cmake
# The script's first lines may hold directives as comments:
#   # expect-exit: N        the exit code the run must end with (default 0)
#   # assets: DIR           an assets folder of its own, relative to the source tree
#   # seed: N               the seed of the run's random numbers (default 1, so CI runs repeat)
foreach(var EXE SCRIPT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_scenario.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(expected_exit 0)
set(assets_dir "")
set(seed 1)
file(STRINGS "${SCRIPT}" head LIMIT_COUNT 5)
foreach(line IN LISTS head)
  if(line MATCHES "^# *expect-exit: *([0-9]+)")
    set(expected_exit ${CMAKE_MATCH_1})
  elseif(line MATCHES "^# *assets: *(.+)$")
    set(assets_dir "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^# *seed: *([0-9]+)")
    set(seed ${CMAKE_MATCH_1})
  endif()
endforeach()

if(assets_dir)
  get_filename_component(script_dir "${SCRIPT}" DIRECTORY)
  get_filename_component(source_dir "${script_dir}/../.." ABSOLUTE)
  set(ENV{TR_ASSETS_DIR} "${source_dir}/${assets_dir}")
endif()

execute_process(
  COMMAND "${EXE}" --headless --seed ${seed} --data-dir "${WORK}" --script "${SCRIPT}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

if(NOT "${code}" STREQUAL "${expected_exit}")
  message("---- stdout ----\n${out}\n---- stderr ----\n${err}")
  message(FATAL_ERROR "${SCRIPT}: exit code ${code}, expected ${expected_exit}")
endif()
message("${SCRIPT}: exit code ${code} as expected")
