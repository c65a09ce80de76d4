# The heavy level loads and plays headless with its cars in place and its first gate open, and the
# benchmark mode refuses a level that is not in the build list by name.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
unset(ENV{TR_ASSETS_DIR})

file(WRITE "${WORK}/play.txt" "set-int Selected_level 0
load-scene Benchmark
frames 120
expect-scene Benchmark
expect-count Enemy 60
expect-active Level1 true
expect-active Level1/Checkpoint1 true
")
execute_process(COMMAND "${EXE}" --headless --seed 1 --data-dir "${WORK}/data" --script "${WORK}/play.txt"
                WORKING_DIRECTORY "${SRC}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the Benchmark scene did not load and play headless (exit ${code}):\n${out}${err}")
endif()

execute_process(COMMAND "${EXE}" --headless --benchmark Nowhere:2 --benchmark-csv "${WORK}/none.csv"
                WORKING_DIRECTORY "${SRC}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 2 OR NOT err MATCHES "no scene \"Nowhere\" in the build list" OR EXISTS "${WORK}/none.csv")
  message(FATAL_ERROR "--benchmark Nowhere:2 exited ${code} (expected 2 and a line naming it):\n${out}${err}")
endif()
