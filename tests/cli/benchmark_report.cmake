# The benchmark mode plays the heavy level headless and writes one CSV row per frame and a summary
# beside it, the same one it prints.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
unset(ENV{TR_ASSETS_DIR})

execute_process(COMMAND "${EXE}" --headless --benchmark Benchmark --run-for 2 --benchmark-csv "${WORK}/frames.csv"
                WORKING_DIRECTORY "${SRC}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "--benchmark Benchmark exited ${code}:\n${out}${err}")
endif()
file(STRINGS "${WORK}/frames.csv" rows)
list(LENGTH rows count)
list(GET rows 0 header)
# 2 s at the headless 60 fps, plus the header.
if(NOT header STREQUAL "frame,ms,cpu_ms" OR NOT count EQUAL 121)
  message(FATAL_ERROR "frames.csv: header \"${header}\" and ${count} lines, expected \"frame,ms,cpu_ms\" and 121")
endif()
list(GET rows 120 last)
if(NOT last MATCHES "^120,[0-9]+\\.[0-9]+,[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "frames.csv: the last row reads \"${last}\"")
endif()
if(NOT EXISTS "${WORK}/frames.summary.txt")
  message(FATAL_ERROR "no summary beside the CSV")
endif()
file(READ "${WORK}/frames.summary.txt" summary)
foreach(line "benchmark Benchmark:1 \\(headless, 60 fps\\)" "frames +120" "frame time ms +mean [0-9.]+" "frame cpu ms +mean [0-9.]+"
             "allocations +per frame mean [0-9.]+  p50 [0-9]+  p99 [0-9]+  max [0-9]+; second half mean [0-9.]+; (after the first 10 s mean [0-9.]+  max [0-9]+|none past the first 10 s)" "peak memory +[0-9.]+ MB"
             "navigation mesh [0-9.]+ ms \\(read, not baked\\)" "renderer +none \\(headless\\)")
  if(NOT summary MATCHES "${line}")
    message(FATAL_ERROR "the summary lacks \"${line}\":\n${summary}")
  endif()
endforeach()
if(NOT out STREQUAL summary)
  message(FATAL_ERROR "the printed summary differs from the file:\n${out}")
endif()

