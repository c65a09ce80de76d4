# Recordings kept from earlier builds still replay to the end of their run. The first three were made before
# a click that a key caused (Escape pressing the pause button) stopped being noted as the player's
# own: they hold the key and, one frame later, the click it caused, which the replay must not
# press a second time. The fourth holds finger events, whose presses are noted only as the fingers.
#   level_escape_pause      headless --record: a drive in the first level, paused and resumed by Escape
#   car_shop_then_level     headless --record: a car bought in the shop, a level, paused and left by its buttons
#   windowed_escape_pause   a windowed run's own recordings/last-run.txt, paused and resumed by Escape
#   level_fingers           headless --record: the first level driven by three fingers on the control
#                           panel (one sliding off Left), a ROCKET tap, then paused and resumed by
#                           finger taps on the pause button and on Resume
# The last two were made by the build whose scenario runner and replay had their own parsers, before
# the command table read both:
#   menu_sliders_then_level     headless --record: both volume sliders and the fullscreen toggle of the
#                               menu, the first level driven with keys, mouse, wheel and a finger on
#                               the control panel, paused and resumed by Escape
#   windowed_sliders_showcase   a windowed run's own last-run.txt (screen size included): the menu's
#                               sliders, then the showcase with mouse, wheel and keys
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# replay(NAME SCENE PAUSES RESUMES [KEY=VALUE...]): replays tests/recordings/NAME.txt and checks
# where it ended: the scene, how often the level was paused and resumed (its analytics log
# lines), the time running again, and saved values.
function(replay name scene pauses resumes)
  set(dump_file "${WORK}/${name}.json")
  execute_process(COMMAND "${EXE}" --replay "${SRC}/tests/recordings/${name}.txt" --dump-state "${dump_file}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name}: the replay exited ${code}\n${out}\n${err}")
  endif()
  file(READ "${dump_file}" dump)
  string(JSON found GET "${dump}" scene name)
  if(NOT found STREQUAL scene)
    message(FATAL_ERROR "${name}: the replay ended in ${found}, the recorded run in ${scene}")
  endif()
  string(JSON time_scale GET "${dump}" time_scale)
  if(NOT time_scale EQUAL 1)
    message(FATAL_ERROR "${name}: the replay ended with time scale ${time_scale}, the recorded run running")
  endif()
  foreach(pair "GamePause;${pauses}" "GameResume;${resumes}")
    list(GET pair 0 event)
    list(GET pair 1 want)
    string(REGEX MATCHALL "Analytics: level_started${event}_0\"" hits "${dump}")
    list(LENGTH hits count)
    if(NOT count EQUAL want)
      message(FATAL_ERROR "${name}: ${event} was logged ${count} times in the replay, ${want} in the recorded run")
    endif()
  endforeach()
  foreach(saved ${ARGN})
    string(REPLACE "=" ";" saved "${saved}")
    list(GET saved 0 key)
    list(GET saved 1 want)
    string(JSON value GET "${dump}" prefs ${key})
    if(NOT value EQUAL want)
      message(FATAL_ERROR "${name}: ${key} is ${value} after the replay, ${want} after the recorded run")
    endif()
  endforeach()
endfunction()

replay(level_escape_pause Mode1 1 1)
replay(car_shop_then_level MainMenu 1 0 total_coins=400 unlock_car1=1 Selected_Car=1)
replay(windowed_escape_pause Mode1 1 1)
replay(level_fingers Mode1 1 1)
replay(menu_sliders_then_level Mode1 1 1)
replay(windowed_sliders_showcase Showcase 0 0)
