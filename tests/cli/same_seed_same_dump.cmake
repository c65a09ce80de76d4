# The same seed and script give byte-identical state dumps, frame by frame across the main menu's
# start (where the analytics dependency check runs on a worker thread) and after a level start.
# The check's outcome lands in the first frame after the menu's first frame, never earlier or later.
# -DEXE=turret-rally -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# The splash hands over at 3 s: dump each frame from 2.9 s to 3.2 s, then play into level 1.
set(script "wait 2.9\n")
foreach(i RANGE 1 20)
  string(APPEND script "frames 1\ndump DIR/frame-${i}.json\n")
endforeach()
string(APPEND script "wait 0.5\nclick Canvas/MainPanel/ModeSelect\nclick Canvas/Modes/EnvButton1\n"
                     "click Canvas/Environment1/Level1\nwait 2\ndump DIR/level.json\n")

foreach(run a b)
  file(MAKE_DIRECTORY "${WORK}/${run}")
  string(REPLACE "DIR" "${WORK}/${run}" run_script "${script}")
  file(WRITE "${WORK}/${run}/script.txt" "${run_script}")
  execute_process(COMMAND "${EXE}" --headless --seed 11 --data-dir "${WORK}/${run}/data"
                          --script "${WORK}/${run}/script.txt"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "run ${run} exited ${code}\n${out}\n${err}")
  endif()
endforeach()

set(dumps level)
foreach(i RANGE 1 20)
  list(APPEND dumps frame-${i})
endforeach()
foreach(dump ${dumps})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/a/${dump}.json" "${WORK}/b/${dump}.json"
                  RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${dump}.json differs between two runs of the same seed and script")
  endif()
endforeach()

# Where the outcome landed: counted in the menu's first frame and in the frame after it.
function(ready_lines file out_var)
  file(READ "${file}" state)
  string(JSON count LENGTH "${state}" log)
  set(ready 0)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(n RANGE ${last})
      string(JSON text GET "${state}" log ${n} text)
      if(text STREQUAL "FirebaseApp is Ready")
        math(EXPR ready "${ready} + 1")
      endif()
    endforeach()
  endif()
  set(${out_var} ${ready} PARENT_SCOPE)
endfunction()

set(first_menu_frame 0)
foreach(i RANGE 1 20)
  file(READ "${WORK}/a/frame-${i}.json" state)
  string(JSON scene GET "${state}" scene name)
  if(scene STREQUAL "MainMenu")
    set(first_menu_frame ${i})
    break()
  endif()
endforeach()
if(first_menu_frame EQUAL 0 OR first_menu_frame EQUAL 20)
  message(FATAL_ERROR "the main menu did not open inside the dumped frames (2.9 s to 3.2 s)")
endif()
math(EXPR next_frame "${first_menu_frame} + 1")
ready_lines("${WORK}/a/frame-${first_menu_frame}.json" in_first)
ready_lines("${WORK}/a/frame-${next_frame}.json" in_next)
if(NOT in_first EQUAL 0 OR NOT in_next EQUAL 1)
  message(FATAL_ERROR "\"FirebaseApp is Ready\" lines: ${in_first} in the menu's first frame, "
                      "${in_next} in the next; expected 0 and 1")
endif()
