#!/usr/bin/env bash
# Checks a package made by scripts/package-windows.sh as a user receives it, and fails naming what
# is wrong:
# - its name is Quarnels-<version>-win64.zip, <version> being the product version of the library in
#   it and the project version of CMakeLists.txt;
# - it holds exactly Quarnels64.dll, QuarnelCheck.exe, Quarnels.bas and Install.txt, at its top level;
# - every line of the two texts ends in CR LF; Quarnels.bas is docs/Quarnels.bas, and Install.txt is
#   what scripts/install-text.sh makes of the README now;
# - the library carries the placeholder client id and none of the client ids and secrets that the
#   environment (QUARNELS_CLIENT_ID, QUARNELS_CLIENT_SECRET) or a build folder of this checkout
#   was given.
#   bash scripts/check-package.sh <zip>
set -euo pipefail
zip="$(realpath "$1")"
cd "$(dirname "$0")/.."
status=0
fail() { echo "check-package: $*" >&2; status=1; }

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip" -d "$unpacked"

expected="Install.txt Quarnels.bas Quarnels64.dll QuarnelCheck.exe"
held="$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"
[ "$held" = "$(echo $expected | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')" ] ||
  fail "the zip holds \"$held\", not the four files $expected at its top level"

project="$(sed -nE 's/^project\(Quarnels VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)"
dll="$unpacked/Quarnels64.dll"
if [ -f "$dll" ]; then
  product="$(x86_64-w64-mingw32-windres -i "$dll" -O rc |
    sed -nE 's/^ *PRODUCTVERSION +([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+).*/\1.\2.\3.\4/p')"
  [ "$(basename "$zip")" = "Quarnels-$product-win64.zip" ] ||
    fail "the zip is named $(basename "$zip"), but its library's product version is \"$product\""
  [ "$product" = "$project" ] ||
    fail "the library's product version \"$product\" is not the project version \"$project\" of CMakeLists.txt"

  placeholder="$(sed -nE 's/^#define QUARNELS_PLACEHOLDER_CLIENT_ID "(.*)"$/\1/p' library/sso/endpoints.cpp)"
  [ -n "$placeholder" ] && grep -qaF "$placeholder" "$dll" ||
    fail "the library does not carry the placeholder client id \"$placeholder\""
  # What a build of this checkout was given, or the environment would give one.
  given="$(sed -nE 's/^QUARNELS_CLIENT_(ID|SECRET):STRING=(.+)$/\2/p' build*/CMakeCache.txt 2>/dev/null || true)"
  for value in $(printf '%s\n' $given ${QUARNELS_CLIENT_ID:-} ${QUARNELS_CLIENT_SECRET:-} | sort -u); do
    if grep -qaF "$value" "$dll"; then fail "the library carries \"$value\", a client id or secret given to a build"; fi
  done
fi

for text in Quarnels.bas Install.txt; do
  file="$unpacked/$text"
  [ -f "$file" ] || continue
  bare="$(perl -ne '$n++ unless /\r\n\z/; END { print $n // 0 }' "$file")"
  [ "$bare" = 0 ] || fail "$text has $bare lines without Windows line ends"
done
if [ -f "$unpacked/Quarnels.bas" ]; then
  tr -d '\r' <"$unpacked/Quarnels.bas" | cmp -s - <(tr -d '\r' <docs/Quarnels.bas) ||
    fail "Quarnels.bas is not docs/Quarnels.bas"
fi
if [ -f "$unpacked/Install.txt" ]; then
  cmp -s "$unpacked/Install.txt" <(bash scripts/install-text.sh) ||
    fail "Install.txt is not what scripts/install-text.sh makes of the README now"
fi

[ "$status" = 0 ] && echo "check-package: $(basename "$zip") holds the four files as users need them"
exit "$status"
