# The asset check passes on the shipped assets and fails, naming the file and the JSON path, when
# a field of a shipped scene is broken by hand.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SRC}/assets" DESTINATION "${WORK}")
file(READ "${WORK}/assets/scenes/Splash.json" splash)
string(REGEX REPLACE "\"active\": *true" "\"active\": \"yes\"" broken "${splash}")
if(broken STREQUAL splash)
  # No active flag written out: break the first object's name instead.
  string(REGEX REPLACE "\"name\": *\"[^\"]*\"" "\"name\": 7" broken "${splash}")
endif()
file(WRITE "${WORK}/assets/scenes/Splash.json" "${broken}")
execute_process(COMMAND "${EXE}" --check-assets WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "--check-assets on a broken scene exited ${code}, expected 1\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "assets/scenes/Splash.json: /objects/0/(active|name): expected")
  message(FATAL_ERROR "the message does not name the file and the JSON path:\n${out}${err}")
endif()
