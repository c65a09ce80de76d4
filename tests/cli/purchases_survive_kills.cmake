# A gun shop of ITEMS guns is bought out one purchase at a time while the game is killed
# (SIGKILL, through execute_process's TIMEOUT) at random moments; after every kill the saved coins
# must equal the starting coins minus the prices of exactly the guns the save says are owned.
# Every rerun starts at the first gun again: guns already owned are passed over without a charge.
# -DEXE=turret-rally -DSRC=source tree -DWORK=scratch folder
# Optional: -DKILLS=N (default 3), -DITEMS=N (default 500), -DSEED=N (a fresh one by default)
if(NOT DEFINED KILLS)
  set(KILLS 3)
endif()
if(NOT DEFINED ITEMS)
  set(ITEMS 500)
endif()
if(NOT DEFINED SEED)
  string(RANDOM LENGTH 6 ALPHABET 0123456789 SEED)
endif()
string(RANDOM LENGTH 1 ALPHABET 0 RANDOM_SEED ${SEED} unused)
message("purchases_survive_kills: seed ${SEED}, ${KILLS} kills, ${ITEMS} purchases")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data" "${WORK}/assets/scenes")
file(COPY "${SRC}/assets/settings.json" DESTINATION "${WORK}/assets")
file(WRITE "${WORK}/assets/build_list.json" "{\"scenes\": [\"KillShop\"]}\n")

# Gun i costs 1 + i % 7 coins, so a purchase that took the wrong price would show.
math(EXPR last "${ITEMS}")
math(EXPR all_guns "${ITEMS} + 1")
set(start_coins 0)
set(guns "")
set(prices "")
set(stats "")
set(models "")
foreach(i RANGE 0 ${last})
  if(i EQUAL 0)
    set(price 0)
  else()
    math(EXPR price "1 + ${i} % 7")
  endif()
  math(EXPR start_coins "${start_coins} + ${price}")
  set(price_${i} ${price})
  if(i GREATER 0)
    string(APPEND guns ", ")
    string(APPEND prices ", ")
    string(APPEND stats ", ")
    string(APPEND models ",\n")
  endif()
  string(APPEND guns "\"#gun${i}\"")
  string(APPEND prices "${price}")
  string(APPEND stats "0.5")
  if(i EQUAL 0)
    string(APPEND models "{\"id\": \"gun${i}\", \"name\": \"Gun${i}\"}")
  else()
    string(APPEND models "{\"id\": \"gun${i}\", \"name\": \"Gun${i}\", \"active\": false}")
  endif()
endforeach()
file(WRITE "${WORK}/assets/scenes/KillShop.json" "{\"scene\": \"KillShop\", \"objects\": [
{\"name\": \"Shop\", \"components\": [{\"type\": \"GunSelection\", \"fields\": {
  \"Cars\": [${guns}], \"car_coins\": [${prices}],
  \"speed_value\": [${stats}], \"handling_value\": [${stats}], \"breaked_value\": [${stats}],
  \"speed\": \"#bar:Image\", \"handling\": \"#bar:Image\", \"breaked\": \"#bar:Image\",
  \"total_coins\": \"#coins:Text\", \"buy_coins\": \"#price:Text\", \"Buy_button\": \"#buy\", \"Next_buuton\": \"#next\"}}]},
{\"id\": \"bar\", \"name\": \"Bar\", \"components\": [{\"type\": \"Image\"}]},
{\"id\": \"coins\", \"name\": \"Coins\", \"components\": [{\"type\": \"Text\"}]},
{\"id\": \"price\", \"name\": \"Price\", \"components\": [{\"type\": \"Text\"}]},
{\"id\": \"buy\", \"name\": \"Buy\"},
{\"id\": \"next\", \"name\": \"Next\"},
${models}
]}\n")

set(buy_script "")
foreach(i RANGE 1 ${last})
  string(APPEND buy_script "call Shop GunSelection Next_car\ncall Shop GunSelection Buy_Car\nframes 1\n")
endforeach()
file(WRITE "${WORK}/buy.txt" "${buy_script}")
file(WRITE "${WORK}/setup.txt" "set-int total_coins ${start_coins}\n")
file(WRITE "${WORK}/check.txt" "dump ${WORK}/state.json\n")
set(ENV{TR_ASSETS_DIR} "${WORK}/assets")

function(run_game script)
  execute_process(COMMAND "${EXE}" --headless --data-dir "${WORK}/data" --script "${script}" ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(last_code "${code}" PARENT_SCOPE)
  set(last_output "${out}${err}" PARENT_SCOPE)
endfunction()

# Reads the save and checks that coins and ownership agree; sets `owned` to how many guns are.
function(check_save when)
  run_game("${WORK}/check.txt")
  if(NOT last_code EQUAL 0)
    message(FATAL_ERROR "${when}: the check run failed (${last_code})\n${last_output}")
  endif()
  file(READ "${WORK}/state.json" state)
  string(REGEX MATCH "\"total_coins\": (-?[0-9]+)" found "${state}")
  set(coins ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "\"unlock_gun[0-9]+\": 1" flags "${state}")
  set(spent 0)
  set(count 0)
  foreach(flag IN LISTS flags)
    string(REGEX MATCH "[0-9]+\"" index "${flag}")
    string(REPLACE "\"" "" index "${index}")
    math(EXPR spent "${spent} + ${price_${index}}")
    math(EXPR count "${count} + 1")
  endforeach()
  math(EXPR expected "${start_coins} - ${spent}")
  if(NOT coins EQUAL expected)
    message(FATAL_ERROR "${when}: ${count} guns owned for ${spent} coins, so ${expected} coins should be left, "
                        "but the save holds ${coins} (seed ${SEED})")
  endif()
  set(owned ${count} PARENT_SCOPE)
endfunction()

run_game("${WORK}/setup.txt")
string(TIMESTAMP t0 "%s%f")
check_save("before any purchase")
string(TIMESTAMP t1 "%s%f")
# A start and a stop of the game with no purchase: taken off each run's time below.
math(EXPR boot_us "${t1} - ${t0}")

# Every rerun first steps again over the guns already owned (each step saves the choice), so a
# kill is timed past that: the time one step takes, measured on the way, times the guns owned,
# plus a random moment in a window that spreads the kills over all the purchases.
set(step_us 4000)
set(mid_run 0)
set(previous 1)
foreach(k RANGE 1 ${KILLS})
  math(EXPR window_us "${step_us} * ${ITEMS} * 3 / (2 * ${KILLS})")
  if(window_us GREATER 300000)
    set(window_us 300000)
  endif()
  string(RANDOM LENGTH 4 ALPHABET 0123456789 r)
  math(EXPR after_us "${step_us} * ${previous} + 30000 + ${window_us} * ${r} / 10000")
  math(EXPR whole "${after_us} / 1000000")
  math(EXPR part "${after_us} % 1000000 + 1000000")
  string(SUBSTRING "${part}" 1 3 part)
  set(timeout "${whole}.${part}")
  string(TIMESTAMP t0 "%s%f")
  execute_process(COMMAND "${EXE}" --headless --data-dir "${WORK}/data" --script "${WORK}/buy.txt"
                  TIMEOUT ${timeout} RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  string(TIMESTAMP t1 "%s%f")
  check_save("after kill ${k} at ${timeout} s")
  if(owned GREATER previous AND owned LESS all_guns)
    math(EXPR mid_run "${mid_run} + 1")
    # On a busy machine one slow run must not push the next kill past the last purchase.
    math(EXPR measured "(${t1} - ${t0} - ${boot_us}) / ${owned}")
    math(EXPR ceiling "${step_us} * 3 / 2")
    if(measured GREATER ceiling)
      set(measured ${ceiling})
    endif()
    if(measured GREATER 0)
      set(step_us ${measured})
    endif()
  endif()
  set(previous ${owned})
  list(APPEND progress ${owned})
endforeach()

run_game("${WORK}/buy.txt")
check_save("after the last run")
if(NOT owned EQUAL ${all_guns})
  message(FATAL_ERROR "the last run left ${owned} of ${ITEMS} + 1 guns owned (seed ${SEED})\n${last_output}")
endif()
message("purchases_survive_kills: coins and ownership agreed after ${KILLS} kills, ${mid_run} of them in the middle "
        "of the purchases (guns owned after each kill: ${progress})")
