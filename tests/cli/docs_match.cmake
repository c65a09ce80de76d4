# The docs name what the code has: every option of `turret-rally --help` has a row in the README's
# option table and every row is a real option; every verb the scenario runner knows has a row in
# docs/SCENARIOS.md's verb table (and in the garbage test's verb list) and every row is a real verb;
# every folder of src/ and every file of scripts/ is in the README's Layout, and every folder the
# Layout names exists. A failure names the missing item and the side it is missing on.
# -DEXE=turret-rally -DSRC=source tree
cmake_policy(SET CMP0057 NEW)
set(problems "")

# Reports what is in `have` but not in `want` as missing from `where`.
function(missing_from have want where)
  foreach(item IN LISTS ${have})
    if(NOT item IN_LIST ${want})
      set(problems "${problems}\n  ${item}: missing from ${where}")
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# Fails when a source that should list something lists nothing: the extraction no longer fits it.
function(require_some list what)
  if("${${list}}" STREQUAL "")
    message(FATAL_ERROR "found no ${what}; the way this check reads them no longer fits the file")
  endif()
endfunction()

file(READ "${SRC}/README.md" readme)

# --- options ------------------------------------------------------------------------------------
execute_process(COMMAND "${EXE}" --help RESULT_VARIABLE code OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "turret-rally --help exited ${code}:\n${help}${err}")
endif()
# CLI11 lists an option as "  --name TYPE  help", a short form first where there is one ("-h,--help").
string(REGEX MATCHALL "(^|\n) *(-[a-zA-Z],)?--[a-z][a-z0-9-]*" help_options "${help}")
list(TRANSFORM help_options REPLACE "^.*(--[a-z][a-z0-9-]*)$" "\\1")
list(REMOVE_DUPLICATES help_options)
require_some(help_options "options in --help")

# A row of the option table starts with its option in backticks: | `--name ARG` | meaning |
string(REGEX MATCHALL "\n\\| `--[a-z][a-z0-9-]*" readme_options "${readme}")
list(TRANSFORM readme_options REPLACE "^\n\\| `" "")
require_some(readme_options "rows in the README's option table")

missing_from(help_options readme_options "the README's option table (it is in --help)")
missing_from(readme_options help_options "turret-rally --help (the README's option table has it)")

# --- scenario verbs -----------------------------------------------------------------------------
file(READ "${SRC}/src/app/scenario_runner.cpp" runner)
string(REGEX MATCHALL "verb == \"[a-z][a-z-]*\"" runner_verbs "${runner}")
list(TRANSFORM runner_verbs REPLACE "^verb == \"([a-z-]+)\"$" "\\1")
list(REMOVE_DUPLICATES runner_verbs)
require_some(runner_verbs "verbs in the scenario runner")

# The verb column holds one or more spans such as `set-int KEY N`, `set-string KEY TEXT`: the first
# word of each span is a verb.
file(STRINGS "${SRC}/docs/SCENARIOS.md" scenario_lines)
set(in_verbs FALSE)
set(doc_verbs "")
foreach(line IN LISTS scenario_lines)
  if(line MATCHES "^## ")
    set(in_verbs FALSE)
    if(line STREQUAL "## Verbs")
      set(in_verbs TRUE)
    endif()
  elseif(in_verbs AND line MATCHES "^\\| *(`[^|]*)\\|")
    string(REGEX MATCHALL "`[a-z][a-z-]*" spans "${CMAKE_MATCH_1}")
    list(TRANSFORM spans REPLACE "^`" "")
    list(APPEND doc_verbs ${spans})
  endif()
endforeach()
require_some(doc_verbs "rows in docs/SCENARIOS.md's verb table")

missing_from(runner_verbs doc_verbs "docs/SCENARIOS.md's verb table (the runner knows it)")
missing_from(doc_verbs runner_verbs "the scenario runner (docs/SCENARIOS.md's verb table has it)")

file(READ "${SRC}/tests/app/scenario_garbage_test.cpp" garbage)
string(REGEX MATCH "verbs\\[\\] = {[^}]*}" garbage_list "${garbage}")
string(REGEX MATCHALL "\"[a-z][a-z-]*\"" garbage_verbs "${garbage_list}")
list(TRANSFORM garbage_verbs REPLACE "\"" "")
require_some(garbage_verbs "verbs in tests/app/scenario_garbage_test.cpp")
# "dump" writes the file it is given, so the garbage test leaves it out on purpose.
set(fuzzed_verbs ${runner_verbs})
list(REMOVE_ITEM fuzzed_verbs dump)
missing_from(fuzzed_verbs garbage_verbs "tests/app/scenario_garbage_test.cpp's verb list (the runner knows it)")

# --- folders and scripts ------------------------------------------------------------------------
string(REGEX MATCH "\n## Layout\n+```\n[^`]*```" layout "${readme}")
if(layout STREQUAL "")
  message(FATAL_ERROR "README.md has no Layout section with a ``` block")
endif()

# Entries start a line (`src/engine/   ...`); the text up to the next entry describes it.
string(REGEX MATCHALL "\n[a-z][a-z/]*/ " entries "${layout}")
list(TRANSFORM entries STRIP)
require_some(entries "entries in the README's Layout")
foreach(entry IN LISTS entries)
  if(NOT IS_DIRECTORY "${SRC}/${entry}")
    set(problems "${problems}\n  ${entry}: missing from the source tree (the README's Layout names it)")
  endif()
endforeach()

file(GLOB top_level RELATIVE "${SRC}" "${SRC}/*")
# A top-level folder is covered by its own entry or by entries inside it (src/platform/, ...).
string(REPLACE ";" "\n" entry_lines "\n${entries}")
foreach(name IN LISTS top_level)
  if(IS_DIRECTORY "${SRC}/${name}" AND NOT name MATCHES "^(\\.|build)")
    if(NOT entry_lines MATCHES "\n${name}/")
      set(problems "${problems}\n  ${name}/: missing from the README's Layout (it is in the source tree)")
    endif()
  endif()
endforeach()

# The text of one entry: from its line to the next entry's line.
function(entry_text entry out)
  string(FIND "${layout}" "\n${entry} " start)
  string(SUBSTRING "${layout}" ${start} -1 rest)
  string(SUBSTRING "${rest}" 1 -1 rest)
  string(REGEX REPLACE "\n[a-z][a-z/]*/ .*" "" text "${rest}")
  string(REGEX REPLACE "\n```$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(parent src/engine src/game src/app)
  entry_text("${parent}/" text)
  string(REGEX MATCHALL "[ \n][a-z][a-z_]*/" named "${text}")
  list(TRANSFORM named STRIP)
  list(TRANSFORM named REPLACE "/$" "")
  file(GLOB children RELATIVE "${SRC}/${parent}" "${SRC}/${parent}/*")
  set(folders "")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${SRC}/${parent}/${child}")
      list(APPEND folders "${child}")
    endif()
  endforeach()
  missing_from(folders named "the README's Layout under ${parent}/ (it is a folder there)")
  missing_from(named folders "${parent}/ (the README's Layout names it as a folder there)")
endforeach()

entry_text("scripts/" text)
string(REGEX MATCHALL "[a-z_-]+\\.(sh|py)" named_scripts "${text}")
file(GLOB scripts RELATIVE "${SRC}/scripts" "${SRC}/scripts/*.sh" "${SRC}/scripts/*.py")
missing_from(scripts named_scripts "the README's Layout under scripts/ (it is a script there)")
missing_from(named_scripts scripts "scripts/ (the README's Layout names it)")

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "the docs and the code disagree:${problems}")
endif()
