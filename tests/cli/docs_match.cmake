# The docs name what the code has: every option of `turret-rally --help` has a row in the README's
# option table and every row is a real option; every verb of the command table, with its arguments
# as `turret-rally --help-scenario` writes them, has a span in docs/SCENARIOS.md's verb table and
# every span there is a real verb with those arguments;
# every folder of src/ and every file of scripts/ is in the README's Layout, and every folder the
# Layout names exists; docs/MODELS.md names every model, texture and effect template of the assets and
# nothing else. A failure names the missing item and the side it is missing on.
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
# The command table, as --help-scenario prints it: a usage line ("  set-int KEY N") starts each verb
# of the first section; the recording lines follow under "Recording lines".
execute_process(COMMAND "${EXE}" --help-scenario RESULT_VARIABLE code OUTPUT_VARIABLE reference ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "turret-rally --help-scenario exited ${code}:\n${reference}${err}")
endif()
string(FIND "${reference}" "\nRecording lines" recording_start)
string(SUBSTRING "${reference}" 0 ${recording_start} script_reference)
string(REGEX MATCHALL "\n  [a-z][^\n]*" table_usages "${script_reference}")
list(TRANSFORM table_usages STRIP)
require_some(table_usages "verbs in turret-rally --help-scenario")

# The verb column holds one or more spans such as `set-int KEY N`, `set-string KEY TEXT`: each is a
# verb with its arguments, written as the table writes them (a `|` escaped in the doc's table).
file(STRINGS "${SRC}/docs/SCENARIOS.md" scenario_lines)
set(in_verbs FALSE)
set(doc_usages "")
foreach(line IN LISTS scenario_lines)
  if(line MATCHES "^## ")
    set(in_verbs FALSE)
    if(line STREQUAL "## Verbs")
      set(in_verbs TRUE)
    endif()
  elseif(in_verbs)
    # An escaped `|` inside a span is no column border: set it aside while the first column is cut.
    string(REPLACE "\\|" "<bar>" line "${line}")
    if(line MATCHES "^\\| *(`[^|]*)\\|")
      string(REPLACE "<bar>" "|" column "${CMAKE_MATCH_1}")
      string(REGEX MATCHALL "`[a-z][^`]*`" spans "${column}")
      list(TRANSFORM spans REPLACE "`" "")
      list(APPEND doc_usages ${spans})
    endif()
  endif()
endforeach()
require_some(doc_usages "rows in docs/SCENARIOS.md's verb table")

missing_from(table_usages doc_usages "docs/SCENARIOS.md's verb table (turret-rally --help-scenario has it)")
missing_from(doc_usages table_usages "turret-rally --help-scenario (docs/SCENARIOS.md's verb table has it)")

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

# --- models, textures and effects ---------------------------------------------------------------
# docs/MODELS.md's model table names every assets/models/*.obj, its texture list every picture of
# assets/models/textures/, and its effect table every Fx* template; each name there is a real file.
file(READ "${SRC}/docs/MODELS.md" models_doc)

# The backticked names of the first column of the table under `header`.
function(table_names header out)
  string(FIND "${models_doc}" "${header}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "docs/MODELS.md has no table \"${header}\"")
  endif()
  string(SUBSTRING "${models_doc}" ${start} -1 rest)
  string(FIND "${rest}" "\n\n" end)
  string(SUBSTRING "${rest}" 0 ${end} table)
  string(REGEX MATCHALL "\n\\| [^|]*" cells "${table}")
  set(names "")
  foreach(cell IN LISTS cells)
    string(REGEX MATCHALL "`[A-Za-z_]+`" found "${cell}")
    list(TRANSFORM found REPLACE "`" "")
    list(APPEND names ${found})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The stems of the files matching `pattern` under `dir`.
function(file_stems dir pattern out)
  file(GLOB found RELATIVE "${SRC}/${dir}" "${SRC}/${dir}/${pattern}")
  list(TRANSFORM found REPLACE "\\.[a-z]+$" "")
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

table_names("| Models | Notes |" doc_models)
require_some(doc_models "models in docs/MODELS.md's table")
file_stems(assets/models "*.obj" model_files)
missing_from(model_files doc_models "docs/MODELS.md's model table (assets/models has it)")
missing_from(doc_models model_files "assets/models (docs/MODELS.md's model table names it)")

string(REGEX MATCH "Textures: [^.]*\\." texture_line "${models_doc}")
string(REGEX MATCHALL "`[a-z_]+`" doc_textures "${texture_line}")
list(TRANSFORM doc_textures REPLACE "`" "")
require_some(doc_textures "textures in docs/MODELS.md's \"Textures:\" list")
file_stems(assets/models/textures "*.png" texture_files)
missing_from(texture_files doc_textures "docs/MODELS.md's texture list (assets/models/textures has it)")
missing_from(doc_textures texture_files "assets/models/textures (docs/MODELS.md's texture list names it)")

table_names("| Template | What it is |" doc_effects)
require_some(doc_effects "templates in docs/MODELS.md's effect table")
file_stems(assets/templates "*.json" template_files)
file_stems(assets/templates "Fx*.json" effect_files)
missing_from(effect_files doc_effects "docs/MODELS.md's effect table (it is an Fx template)")
missing_from(doc_effects template_files "assets/templates (docs/MODELS.md's effect table names it)")

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "the docs and the code disagree:${problems}")
endif()
