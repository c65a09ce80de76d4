# A player's first entry into a level reads the navigation mesh shipped with the assets instead of
# baking it; a damaged shipped mesh is baked again, never trusted and never fatal.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/enter.txt" "wait 3.5
click Canvas/MainPanel/ModeSelect
click Canvas/Modes/EnvButton1
click Canvas/Environment1/Level1
frames 2
expect-scene Mode1
")

function(enter_level data_dir assets_dir dump)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TR_ASSETS_DIR=${assets_dir}
                          "${EXE}" --headless --seed 2 --data-dir "${data_dir}" --script "${WORK}/enter.txt"
                          --dump-state "${dump}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "entering the level exited ${code}\n${out}\n${err}")
  endif()
endfunction()

function(expect_nav dump bakes shipped)
  file(READ "${dump}" state)
  string(JSON got_bakes GET "${state}" navigation bakes)
  string(JSON got_shipped GET "${state}" navigation shipped_loads)
  if(NOT got_bakes EQUAL bakes OR NOT got_shipped EQUAL shipped)
    message(FATAL_ERROR "${dump}: ${got_bakes} bakes and ${got_shipped} shipped loads, expected ${bakes} and ${shipped}")
  endif()
endfunction()

enter_level("${WORK}/fresh" "${SRC}/assets" "${WORK}/fresh.json")
expect_nav("${WORK}/fresh.json" 0 1)

file(COPY "${SRC}/assets/" DESTINATION "${WORK}/assets")
file(GLOB meshes "${WORK}/assets/navmesh/*.navmesh")
foreach(mesh ${meshes})
  file(WRITE "${mesh}" "damaged")
endforeach()
enter_level("${WORK}/damaged" "${WORK}/assets" "${WORK}/damaged.json")
expect_nav("${WORK}/damaged.json" 1 0)
