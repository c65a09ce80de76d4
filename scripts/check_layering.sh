#!/usr/bin/env bash
# Checks the layering of the sources, one line per violation (file:line: what), exit 1 if any:
#   - a file under src/game/ includes only platform/ and game/ headers and the standard library;
#   - a file under src/platform/ includes only platform/ headers, the standard library and the
#     value libraries its interfaces speak (GLM, nlohmann-json), never a backend library;
#   - no file under src/engine/ names a game class (every class or struct that a header under
#     src/game/ defines at file level), outside comments.
# Usage: check_layering.sh [SOURCE_ROOT]   (the project root by default)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
src=$root/src
for dir in game platform engine; do
  if [ ! -d "$src/$dir" ]; then
    echo "check_layering: $src/$dir is not a folder" >&2
    exit 2
  fi
done

standard_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
  charconv chrono cinttypes climits clocale cmath compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution filesystem format forward_list fstream functional future
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
  memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
  stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version "
standard_headers=$(echo $standard_headers)
# Value libraries that platform headers may expose: math types and the JSON of scene data.
platform_value_libraries="glm/ nlohmann/"

problems=0
report() {
  echo "$1"
  problems=$((problems + 1))
}

is_standard() {
  case " $standard_headers " in *" $1 "*) return 0 ;; esac
  return 1
}

# Prints "line<TAB>kind<TAB>name" for every #include of a file; kind is "quote" or "angle".
includes_of() {
  awk '{
    if (match($0, /^[ \t]*#[ \t]*include[ \t]*[<"][^>"]*[>"]/)) {
      text = substr($0, RSTART, RLENGTH)
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", text)
      kind = substr(text, 1, 1) == "<" ? "angle" : "quote"
      print FNR "\t" kind "\t" substr(text, 2, length(text) - 2)
    }
  }' "$1"
}

source_files() {
  find "$1" -type f \( -name '*.hpp' -o -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.inl' \) | LC_ALL=C sort
}

# ---- game: platform/, game/ and the standard library only ----
while IFS= read -r file; do
  rel=${file#"$root"/}
  while IFS=$'\t' read -r line kind name; do
    if [ "$kind" = quote ]; then
      case "$name" in
        platform/* | game/*) case "$name" in *..*) report "$rel:$line: includes \"$name\", which leaves its folder" ;; esac ;;
        *) report "$rel:$line: includes \"$name\"; game code includes platform/ and game/ headers only" ;;
      esac
    elif ! is_standard "$name"; then
      report "$rel:$line: includes <$name>, a library header; game code reaches libraries through platform/ only"
    fi
  done < <(includes_of "$file")
done < <(source_files "$src/game")

# ---- platform: no backend library, no engine header ----
while IFS= read -r file; do
  rel=${file#"$root"/}
  while IFS=$'\t' read -r line kind name; do
    if [ "$kind" = quote ]; then
      case "$name" in
        platform/*) ;;
        *) report "$rel:$line: includes \"$name\"; platform headers include platform/ headers only" ;;
      esac
    elif ! is_standard "$name"; then
      allowed=0
      for prefix in $platform_value_libraries; do
        case "$name" in "$prefix"*) allowed=1 ;; esac
      done
      [ $allowed = 1 ] || report "$rel:$line: includes <$name>, a backend library header; only the engine may"
    fi
  done < <(includes_of "$file")
done < <(source_files "$src/platform")

# ---- engine: no game class named outside comments ----
mapfile -t game_classes < <(source_files "$src/game" | grep -E '\.(hpp|h)$' | xargs -r cat |
  grep -E '^(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*' | grep -vE '^(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*;' |
  sed -E 's/^(class|struct)[[:space:]]+([A-Za-z_][A-Za-z0-9_]*).*/\2/' | LC_ALL=C sort -u)
if [ ${#game_classes[@]} -eq 0 ]; then
  echo "check_layering: found no game classes under $src/game" >&2
  exit 2
fi
names=$(IFS='|'; echo "${game_classes[*]}")
# A game class as code names it: not a member reached through ::, . or -> and not a call (the
# engine's own Transform::rotate(...) is not the game's rotate behaviour).
engine_hits=$(source_files "$src/engine" | xargs -r awk -v names="$names" -v root="$root/" '
    BEGIN { n = split(names, list, "|") }
    FNR == 1 { in_block = 0; rel = substr(FILENAME, 1, length(root)) == root ? substr(FILENAME, length(root) + 1) : FILENAME }
    {
      # Drop comments, keep string literals (a type looked up by name is named in a string).
      out = ""; s = $0; i = 1; in_string = 0
      while (i <= length(s)) {
        c = substr(s, i, 1); two = substr(s, i, 2)
        if (in_block) { if (two == "*/") { in_block = 0; i += 2 } else i++; continue }
        if (in_string) {
          out = out c
          if (c == "\\") { out = out substr(s, i + 1, 1); i += 2; continue }
          if (c == "\"") in_string = 0
          i++; continue
        }
        if (two == "//") break
        if (two == "/*") { in_block = 1; i += 2; continue }
        if (c == "\"") in_string = 1
        out = out c; i++
      }
      for (k = 1; k <= n; k++)
        if (match(out, "(^|[^A-Za-z0-9_:.>])" list[k] "([^A-Za-z0-9_(]|$)"))
          print rel ":" FNR ": names the game class " list[k]
    }')
if [ -n "$engine_hits" ]; then
  while IFS= read -r hit; do report "$hit"; done <<< "$engine_hits"
fi

if [ $problems -gt 0 ]; then
  echo "check_layering: $problems layering problem(s)" >&2
  exit 1
fi
echo "check_layering: game, platform and engine keep their layers (${#game_classes[@]} game classes checked)"
