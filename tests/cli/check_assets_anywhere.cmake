# The asset check gives the same verdict on the shipped assets from any working folder: materials
# and other assets are looked up under the assets root it checks, not under the current folder.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
unset(ENV{TR_ASSETS_DIR})
execute_process(COMMAND "${EXE}" --check-assets WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT out MATCHES "assets are valid")
  message(FATAL_ERROR "--check-assets from an empty folder exited ${code}:\n${out}${err}")
endif()
