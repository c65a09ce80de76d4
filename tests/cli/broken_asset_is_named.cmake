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

# Road data that cannot be built is refused the same way: a control point of no width, then a
# checkpoint placed past the end of its road.
file(WRITE "${WORK}/assets/build_list.json" "${build_list}")
file(READ "${WORK}/assets/scenes/Mode1.json" mode1)
string(REGEX REPLACE "(\"type\": \"RoadPlacement\", \"fields\": {\"road\": \"#road1:Road\", \"distance\": )[0-9.]+" "\\19000"
       broken "${mode1}")
string(REGEX REPLACE "(\"points\": \\[\n *{\"position\": \\[[^]]*\\], \"width\": )[0-9.]+" "\\10" broken "${broken}")
if(broken STREQUAL mode1)
  message(FATAL_ERROR "Mode1.json has no road placement or road points to break")
endif()
file(WRITE "${WORK}/assets/scenes/Mode1.json" "${broken}")
execute_process(COMMAND "${EXE}" --check-assets WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "--check-assets on broken road data exited ${code}, expected 1\n${out}${err}")
endif()
set(named "assets/scenes/Mode1.json: /objects/[0-9]+/children/[0-9]+/children/[0-9]+: object \"LevelDressing/Roads/Road1\": Road: points/0/width must be above 0, not 0")
if(NOT "${out}${err}" MATCHES "${named}")
  message(FATAL_ERROR "the asset check does not name the road's point (${named}):\n${out}${err}")
endif()
file(WRITE "${WORK}/assets/scenes/Mode1.json" "${mode1}")
string(REGEX REPLACE "(\"type\": \"RoadPlacement\", \"fields\": {\"road\": \"#road1:Road\", \"distance\": )[0-9.]+" "\\19000"
       broken "${mode1}")
file(WRITE "${WORK}/assets/scenes/Mode1.json" "${broken}")
execute_process(COMMAND "${EXE}" --check-assets WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(named "object \"Level1/Checkpoint3\": RoadPlacement: distance 9000 lies past the end of road \"LevelDressing/Roads/Road1\"")
string(FIND "${out}${err}" "${named}" at)
if(NOT code EQUAL 1 OR at EQUAL -1)
  message(FATAL_ERROR "--check-assets exited ${code} without naming the placement (${named}):\n${out}${err}")
endif()
