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

# A build list naming a scene that has no file (here an extra entry past the shipped ones) is
# refused as the game boots, naming the build list and the entry, where the game used to open the
# splash and wait on it for ever. The asset check names the same entry.
file(COPY "${SRC}/assets/scenes/Splash.json" DESTINATION "${WORK}/assets/scenes")
file(READ "${WORK}/assets/build_list.json" build_list)
string(REPLACE "\"Splash\"," "\"Splash\", \"Gone\"," broken_list "${build_list}")
if(broken_list STREQUAL build_list)
  message(FATAL_ERROR "the build list has no \"Splash\", entry to put a missing scene after:\n${build_list}")
endif()
file(WRITE "${WORK}/assets/build_list.json" "${broken_list}")
set(named "assets/build_list.json: /scenes/1: there is no assets/scenes/Gone.json")
execute_process(COMMAND "${EXE}" --headless --run-for 5 --data-dir "${WORK}/data" WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT code EQUAL 2)
  message(FATAL_ERROR "a game booted on a build list with a missing scene exited ${code}, expected 2\n${out}${err}")
endif()
string(FIND "${out}${err}" "${named}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the boot does not name the build list's entry (${named}):\n${out}${err}")
endif()
execute_process(COMMAND "${EXE}" --check-assets WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}${err}" "${named}" at)
if(NOT code EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "--check-assets exited ${code} without naming the entry (${named}):\n${out}${err}")
endif()
