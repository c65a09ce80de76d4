# A run played in the window (under a virtual display) and recorded replays headless to a
# byte-identical state dump, though the two runs differ in everything about the machine: the
# window's GUI against the headless one, an audio device against none, a browser launched against
# addresses only noted, screenshots written against none.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder; run under bash, which skips it
# where there is no xvfb-run.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin")

# The browser opener this machine would start, standing in so no real browser opens: it notes
# each address it is given.
file(WRITE "${WORK}/bin/xdg-open" "#!/bin/sh\necho \"$@\" >> \"${WORK}/opened.txt\"\n")
file(CHMOD "${WORK}/bin/xdg-open" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(run_game)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ARGN} exited ${code}\n${out}\n${err}")
  endif()
  set(last_output "${out}${err}" PARENT_SCOPE)
endfunction()

# play_windowed(NAME RECORDING SCRIPT-TEXT): plays the script in the window, records the run and
# dumps it; then replays the recording headless and compares the dumps byte for byte. RECORDING is
# "record" for a file named by --record, "last-run" for the window's own recordings/last-run.txt.
function(play_windowed name recording script)
  file(WRITE "${WORK}/${name}.txt" "${script}")
  if(recording STREQUAL "record")
    set(run_file "${WORK}/${name}-run.txt")
    set(record_option --record "${run_file}")
  else()
    set(run_file "${WORK}/${name}-data/recordings/last-run.txt")
    set(record_option "")
  endif()
  # Software GL for the virtual display, and OpenAL's null device, which plays on its own clock
  # as a sound card would. On the sanitizer build the windowed run's leak check is off: the
  # system's GL driver (its compiled shaders) and D-Bus client leave allocations at exit that no
  # stack can be walked through; the headless replay below keeps the check, as every other test.
  run_game(${CMAKE_COMMAND} -E env "PATH=${WORK}/bin:$ENV{PATH}" LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null
           LSAN_OPTIONS=detect_leaks=0
           "TR_SETUP_SCRIPT=${WORK}/${name}.txt"
           xvfb-run -a -s "-screen 0 1280x720x24"
           "${EXE}" --seed 31 --data-dir "${WORK}/${name}-data" --run-for 0.5
           ${record_option} --dump-state "${WORK}/${name}-windowed.json")
  set(windowed_output "${last_output}" PARENT_SCOPE)
  run_game("${EXE}" --replay "${run_file}" --dump-state "${WORK}/${name}-replayed.json")
  file(READ "${WORK}/${name}-windowed.json" windowed)
  file(READ "${WORK}/${name}-replayed.json" replayed)
  if(NOT windowed STREQUAL replayed)
    execute_process(COMMAND diff "${WORK}/${name}-windowed.json" "${WORK}/${name}-replayed.json"
                    OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "${name}: the headless replay ended in another state than the windowed run:\n${difference}")
  endif()
  set(dump "${windowed}" PARENT_SCOPE)
endfunction()

# The garage's outside addresses, then a drive in the first level, paused and resumed by Escape
# (the level's buttons pressed for the key), then paused by its button; the window's own
# recording of the run.
play_windowed(level last-run "wait 3.5
click Canvas/MainPanel/Garage
frames 1
click Canvas/RateUs
click Canvas/Privacy
click Canvas/Back
wait 1.6
click Canvas/MainPanel/ModeSelect
click Canvas/Modes/EnvButton1
click Canvas/Environment1/Level1
frames 1
hold w
mouse 3 -2
wait 2
hold d
wait 0.5
release d
key escape
wait 0.3
key escape
wait 1
release w
click Canvas/PauseButton
wait 0.3
")
string(JSON scene GET "${dump}" scene name)
if(NOT scene STREQUAL "Mode1")
  message(FATAL_ERROR "the windowed run never reached the level: it ended in ${scene}")
endif()
if(NOT dump MATCHES "level_startedGameResume_0")
  message(FATAL_ERROR "Escape did not pause and resume the windowed run")
endif()
string(JSON opened LENGTH "${dump}" shell opened)
file(STRINGS "${WORK}/opened.txt" launched)
list(LENGTH launched launched_count)
if(NOT opened EQUAL 2 OR NOT launched_count EQUAL 2)
  message(FATAL_ERROR "the windowed run was to launch the browser for its two addresses: "
                      "${opened} in the dump, ${launched_count} launched")
endif()

# Three fingers on the level's control panel (layout pixels of the 1280 x 720 window): Left,
# Accelerate and FIRE held together turn the car while its guns fire, then a tap on ROCKET; the
# run's recording holds the finger events and its replay ends in the same state.
play_windowed(fingers record "wait 3.5
click Canvas/MainPanel/ModeSelect
click Canvas/Modes/EnvButton1
click Canvas/Environment1/Level1
frames 1
finger-down 0 79 641
finger-down 1 1201 641
finger-down 2 1201 515
wait 1.5
finger-up 0
finger-up 1
finger-up 2
finger-down 4 1075 515
finger-up 4
")
file(READ "${WORK}/fingers-run.txt" finger_run)
if(NOT finger_run MATCHES "\nfinger-down 2 1201 515\n" OR NOT finger_run MATCHES "\nfinger-up 4 1075 515\n")
  message(FATAL_ERROR "the recording of the finger run does not hold its finger events")
endif()
if(finger_run MATCHES "\nclick Canvas/Controls/Rocket\n")
  message(FATAL_ERROR "the recording holds the rocket tap twice: as the finger and as a click")
endif()
if(NOT dump MATCHES "\"path\": \"PlayerCar\",[^}]*\"rotation_euler\": \\[[^,]*,[ \n]*([0-9.e+-]+)")
  message(FATAL_ERROR "the finger run's dump has no PlayerCar")
endif()
set(yaw "${CMAKE_MATCH_1}")
if(yaw LESS 5 OR yaw GREATER 355)
  message(FATAL_ERROR "the car held left and throttle by two fingers did not turn: its yaw is ${yaw}")
endif()
if(NOT dump MATCHES "\"shots_fired\": 1[,\n ]")
  message(FATAL_ERROR "the rocket tap launched no rocket, or more than one")
endif()

# The character showcase: its own GUI buttons (drawn by the window's GUI), and two screenshots.
play_windowed(showcase record "wait 3.5
click Canvas/MainPanel/Showcase
frames 1
key s
frames 3
hold a
wait 0.5
release a
key s
frames 2
")
string(JSON controls LENGTH "${dump}" gui controls)
if(controls LESS 3)
  message(FATAL_ERROR "the showcase's GUI showed ${controls} controls in the windowed run's dump")
endif()
file(GLOB shots "${WORK}/showcase-data/screenshots/*.png")
list(LENGTH shots shot_count)
if(NOT shot_count EQUAL 2)
  message(FATAL_ERROR "the windowed run was to write two screenshots, it wrote ${shot_count}")
endif()
