# The splash hands over to the main menu 3 s after launch: 2.5 s in, the dump shows build index 0;
# 3.5 s in, index 1 "MainMenu" at time scale 1.
# -DEXE=turret-rally -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
foreach(case "2.5;0;Splash" "3.5;1;MainMenu")
  list(GET case 0 seconds)
  list(GET case 1 index)
  list(GET case 2 name)
  execute_process(COMMAND "${EXE}" --headless --data-dir "${WORK}/data" --run-for ${seconds}
                          --dump-state "${WORK}/state-${seconds}.json"
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "--run-for ${seconds} exited ${code}: ${err}")
  endif()
  file(READ "${WORK}/state-${seconds}.json" state)
  string(JSON got_index GET "${state}" scene index)
  string(JSON got_name GET "${state}" scene name)
  string(JSON got_scale GET "${state}" time_scale)
  if(NOT got_index EQUAL index OR NOT got_name STREQUAL name OR NOT got_scale EQUAL 1)
    message(FATAL_ERROR "after ${seconds} s: scene ${got_index} \"${got_name}\" at time scale ${got_scale}")
  endif()
endforeach()
