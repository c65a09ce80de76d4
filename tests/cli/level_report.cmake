# The level report of Mode1's first level has a complete row, on screen and in its JSON, and the
# autopilot wins it; a target that names no level is refused with a line naming it.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
unset(ENV{TR_ASSETS_DIR})

execute_process(COMMAND "${EXE}" --level-report Mode1:1 --level-report-json "${WORK}/report.json"
                WORKING_DIRECTORY "${SRC}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "--level-report Mode1:1 exited ${code}:\n${out}${err}")
endif()
string(REGEX MATCHALL "\n[^\n]+" rows "${out}")
list(LENGTH rows row_count)
if(NOT row_count EQUAL 1 OR NOT out MATCHES "\nMode1 +1 +[0-9]+m +[0-9]+m +[0-9]+d .* [0-9.]+ +[0-9]+ +(won|lost by time|destroyed|still playing) +[0-9.]+m\n$")
  message(FATAL_ERROR "--level-report Mode1:1 printed no single complete row:\n${out}")
endif()

file(READ "${WORK}/report.json" json)
string(JSON levels LENGTH "${json}" levels)
if(NOT levels EQUAL 1)
  message(FATAL_ERROR "the JSON report holds ${levels} levels, not 1:\n${json}")
endif()
string(JSON level GET "${json}" levels 0)
foreach(path "scene" "level" "layout;route_length" "layout;road_length" "layout;turning_degrees" "layout;corners"
             "layout;max_grade" "layout;checkpoint_climb" "layout;checkpoints" "layout;enemies" "layout;kill_target"
             "layout;countdown_seconds" "layout;off_centreline" "autopilot;outcome" "autopilot;seconds"
             "autopilot;health_percent" "idle;outcome" "idle;seconds" "idle;health_percent")
  string(JSON type ERROR_VARIABLE missing TYPE "${level}" ${path})
  if(missing OR type STREQUAL "NULL")
    message(FATAL_ERROR "the JSON row lacks ${path}:\n${level}")
  endif()
endforeach()
string(JSON outcome GET "${level}" autopilot outcome)
string(JSON seconds GET "${level}" autopilot seconds)
string(JSON checkpoints GET "${level}" layout checkpoints)
string(JSON countdown GET "${level}" layout countdown_seconds)
string(JSON route GET "${level}" layout route_length)
if(NOT outcome STREQUAL "won" OR NOT seconds GREATER 0 OR NOT seconds LESS countdown OR checkpoints LESS 3
   OR NOT route GREATER 90)
  message(FATAL_ERROR "the autopilot did not win Mode1 level 1 within its countdown, or the layout is off:\n${level}")
endif()

foreach(case "Nowhere|no scene \"Nowhere\" in the build list" "Mode1:9|scene \"Mode1\" has levels 1 to 5"
             "Mode1:0|the level after the colon is a number from 1" "Mode1:x|the level after the colon is a number"
             "MainMenu|scene \"MainMenu\" has no levels")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 target)
  list(GET parts 1 expected)
  execute_process(COMMAND "${EXE}" --level-report "${target}" --level-report-json "${WORK}/refused.json"
                  WORKING_DIRECTORY "${SRC}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 2 OR NOT err MATCHES "--level-report ${target}.*${expected}" OR EXISTS "${WORK}/refused.json")
    message(FATAL_ERROR "--level-report ${target} exited ${code} (expected 2 and \"${expected}\"):\n${out}${err}")
  endif()
endforeach()
