# A run recorded with --record replays headless, in a fresh data folder, to a byte-identical state
# dump, starting from the saved game the recorded run started from. A replay never touches a
# folder that holds a saved game; a recording cut short by a crash replays its whole frames; a
# damaged one is refused naming its line.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")

function(run_game expected_code)
  execute_process(COMMAND "${EXE}" ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "turret-rally ${ARGN} exited ${code}, expected ${expected_code}\n${out}\n${err}")
  endif()
  set(last_output "${out}${err}" PARENT_SCOPE)
endfunction()

# Progress from earlier runs, which the recording must carry, a saved string longer than 64 KiB
# among it.
string(REPEAT "long\\\"name" 10000 long_name)
file(WRITE "${WORK}/progress.txt" "set-int total_coins 900\nset-int Unlock_levels 2\nset-string Notes \"${long_name}\"\n")
run_game(0 --headless --data-dir "${WORK}/data" --script "${WORK}/progress.txt")

# Only what a player does: waits, presses and keys. Escape pauses and resumes through the
# level's buttons, presses the recording must not hold twice.
file(WRITE "${WORK}/play.txt" "wait 3.5
click Canvas/MainPanel/ModeSelect
click Canvas/Modes/EnvButton1
click Canvas/Environment1/Level1
frames 1
hold w
mouse 3 -2
wait 1
key escape
wait 0.5
key escape
wait 1.5
hold d
wait 0.7
release d
wait 1.5
release w
click Canvas/PauseButton
wait 0.5
")
run_game(0 --headless --seed 31 --data-dir "${WORK}/data" --script "${WORK}/play.txt"
         --record "${WORK}/run.txt" --dump-state "${WORK}/recorded.json")
run_game(0 --replay "${WORK}/run.txt" --dump-state "${WORK}/replayed.json")
file(READ "${WORK}/recorded.json" recorded)
file(READ "${WORK}/replayed.json" replayed)
if(NOT recorded STREQUAL replayed)
  execute_process(COMMAND diff "${WORK}/recorded.json" "${WORK}/replayed.json" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "the replay ended in another state than the recorded run:\n${difference}")
endif()
string(JSON coins GET "${replayed}" prefs total_coins)
string(JSON notes GET "${replayed}" prefs Notes)
string(LENGTH "${notes}" notes_length)
if(NOT coins EQUAL 900 OR NOT notes_length EQUAL 90000)
  message(FATAL_ERROR "the replay did not start from the recorded saved game: total_coins ${coins}, "
                      "Notes ${notes_length} characters")
endif()
string(JSON scene GET "${replayed}" scene name)
if(NOT scene STREQUAL "Mode1")
  message(FATAL_ERROR "the recorded run never reached the level: it ended in ${scene}")
endif()
if(NOT recorded MATCHES "level_startedGameResume_0")
  message(FATAL_ERROR "Escape did not pause and resume the recorded run")
endif()

# The player's own folder is never a replay's.
run_game(2 --replay "${WORK}/run.txt" --data-dir "${WORK}/data")
if(NOT last_output MATCHES "needs an empty --data-dir")
  message(FATAL_ERROR "a replay into a folder with a saved game was not refused clearly:\n${last_output}")
endif()
run_game(2 --replay "${WORK}/run.txt" --seed 4)

# A run that crashed: the file stops in the middle of a frame, with no end mark.
file(STRINGS "${WORK}/run.txt" lines)
list(LENGTH lines line_count)
math(EXPR keep "${line_count} - 40")
list(SUBLIST lines 0 ${keep} cut)
list(JOIN cut "\n" cut_text)
file(WRITE "${WORK}/crashed.txt" "${cut_text}\nkey-down w\n")
run_game(0 --replay "${WORK}/crashed.txt")
if(NOT last_output MATCHES "ended without closing")
  message(FATAL_ERROR "a recording without its end mark was not reported:\n${last_output}")
endif()

# A damaged one names its line.
list(SUBLIST lines 0 20 head)
list(JOIN head "\n" head_text)
file(WRITE "${WORK}/damaged.txt" "${head_text}\nstep soon\nend\n")
run_game(2 --replay "${WORK}/damaged.txt")
if(NOT last_output MATCHES "damaged.txt:21:")
  message(FATAL_ERROR "a damaged recording was not refused at its line:\n${last_output}")
endif()

# Recording a script whose verbs change the world past the player's input says so for each such
# line, and for no other.
file(WRITE "${WORK}/by-hand.txt" "wait 0.1\nset-int total_coins 5\nkey escape\nteleport Canvas 0 0 0\n")
file(REMOVE_RECURSE "${WORK}/by-hand-data")
run_game(0 --headless --data-dir "${WORK}/by-hand-data" --script "${WORK}/by-hand.txt" --record "${WORK}/by-hand-run.txt")
string(REGEX MATCHALL "by-hand.txt:[0-9]+: \"[a-z-]+\" is not player input" warned "${last_output}")
string(REGEX REPLACE "[^;]*by-hand.txt:([0-9]+): \"([a-z-]+)\"[^;]*" "\\1 \\2" warned "${warned}")
if(NOT warned STREQUAL "2 set-int;4 teleport")
  message(FATAL_ERROR "recording a script warned of [${warned}], not of lines 2 (set-int) and 4 (teleport):\n${last_output}")
endif()

# A replay whose first scene cannot open stops with exit 2 and still removes the folder it made.
file(REMOVE_RECURSE "${WORK}/tmp" "${WORK}/no-assets")
file(MAKE_DIRECTORY "${WORK}/tmp" "${WORK}/no-assets")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${WORK}/tmp" "TR_ASSETS_DIR=${WORK}/no-assets"
                        "${EXE}" --replay "${WORK}/run.txt"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB left_behind "${WORK}/tmp/*")
if(NOT code EQUAL 2 OR left_behind)
  message(FATAL_ERROR "a replay with no scene to open exited ${code} (expected 2) and left [${left_behind}]:\n${out}${err}")
endif()
