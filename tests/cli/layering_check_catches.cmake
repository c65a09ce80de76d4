# The layering check passes on the real sources and, on a copy with violations planted, reports
# exactly those, each by file and line; comments and the engine's own members of the same name
# pass. The game's include root does not resolve an engine header at all.
# -DSRC=source root -DWORK=scratch folder -DCXX=compiler -DGAME_ROOT=the game's include root
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run_check tree)
  execute_process(COMMAND bash "${SRC}/scripts/check_layering.sh" "${tree}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(check_code ${code} PARENT_SCOPE)
  set(check_out "${out}" PARENT_SCOPE)
  set(check_err "${err}" PARENT_SCOPE)
endfunction()

file(COPY "${SRC}/src" DESTINATION "${WORK}/tree")
run_check("${WORK}/tree")
if(NOT check_code EQUAL 0)
  message(FATAL_ERROR "the check refuses the real sources (exit ${check_code}):\n${check_out}${check_err}")
endif()

set(t "${WORK}/tree/src")
file(WRITE "${t}/game/planted.cpp"
  "#include <string>\n"
  "#include \"engine/core/world_impl.hpp\"\n"
  "#include <SDL2/SDL.h>\n"
  "#include \"../engine/core/world_impl.hpp\"\n"
  "#include \"game/../engine/nav/nav_system.hpp\"\n"
  "#include \"platform/world.hpp\"\n")
file(WRITE "${t}/platform/planted.hpp"
  "#pragma once\n"
  "#include <glm/glm.hpp>\n"
  "#include <btBulletDynamicsCommon.h>\n"
  "#include \"engine/physics/bullet_physics.hpp\"\n")
# A game class the check must learn from the game's headers.
file(WRITE "${t}/game/props/plantedturret.hpp"
  "#pragma once\n"
  "#include \"platform/behaviour.hpp\"\n"
  "class plantedturret\n"
  "    : public eng::Behaviour {};\n")
file(WRITE "${t}/engine/core/planted.cpp"
  "// The level controller (GamePlayController) is named in this comment only.\n"
  "void spin(eng::Transform& t) { t.rotate({0, 1, 0}); eng::Transform::rotate(t); }\n"
  "auto* ads = world.find_object_of_type<showads>();\n"
  "auto* type = eng::TypeRegistry::find(\"GamePlayController\");  // looked up by name\n"
  "/* a block comment about plantedturret\n"
  "   that spans lines, naming showads */ int after_comment = 0;\n"
  "plantedturret* turret = nullptr;\n")
run_check("${WORK}/tree")
if(NOT check_code EQUAL 1)
  message(FATAL_ERROR "the check exited ${check_code} on planted violations, not 1:\n${check_out}${check_err}")
endif()
set(expected
  "src/game/planted.cpp:2: includes \"engine/core/world_impl.hpp\"; game code includes platform/ and game/ headers only"
  "src/game/planted.cpp:3: includes <SDL2/SDL.h>, a library header; game code reaches libraries through platform/ only"
  "src/game/planted.cpp:4: includes \"../engine/core/world_impl.hpp\"; game code includes platform/ and game/ headers only"
  "src/game/planted.cpp:5: includes \"game/../engine/nav/nav_system.hpp\", which leaves its folder"
  "src/platform/planted.hpp:3: includes <btBulletDynamicsCommon.h>, a backend library header; only the engine may"
  "src/platform/planted.hpp:4: includes \"engine/physics/bullet_physics.hpp\"; platform headers include platform/ headers only"
  "src/engine/core/planted.cpp:3: names the game class showads"
  "src/engine/core/planted.cpp:4: names the game class GamePlayController"
  "src/engine/core/planted.cpp:7: names the game class plantedturret")
string(REGEX REPLACE "\n$" "" got "${check_out}")
string(REPLACE "\n" ";" got "${got}")
list(SORT got)
list(SORT expected)
if(NOT got STREQUAL expected)
  string(REPLACE ";" "\n" got_lines "${got}")
  string(REPLACE ";" "\n" expected_lines "${expected}")
  message(FATAL_ERROR "planted violations reported as\n${got_lines}\nexpected\n${expected_lines}")
endif()

# The include root: platform/ resolves, engine/ does not.
foreach(case "platform/world.hpp;0" "engine/core/world_impl.hpp;1")
  list(GET case 0 header)
  list(GET case 1 should_fail)
  file(WRITE "${WORK}/probe.cpp" "#include \"${header}\"\n")
  execute_process(COMMAND "${CXX}" -std=c++20 -fsyntax-only -I "${GAME_ROOT}" "${WORK}/probe.cpp"
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE err)
  if(should_fail AND code EQUAL 0)
    message(FATAL_ERROR "\"${header}\" resolves from the game's include root")
  elseif(NOT should_fail AND NOT code EQUAL 0)
    message(FATAL_ERROR "\"${header}\" does not compile from the game's include root:\n${err}")
  endif()
endforeach()
