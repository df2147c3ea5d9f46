#!/usr/bin/env bash
# Rewrites data/sde and the built-in tables (library/database/generated/) from the game publisher's
# static data export in JSON Lines, then shows what changed.
#   bash scripts/update-database.sh PATH
# PATH is the export's zip (eve-online-static-data-<build>-jsonl.zip) or the folder it unpacks to.
# A record that lacks what the filter rules of data/sde/SOURCES.md need is reported with its file,
# line and key, and nothing is changed. The snapshot line and the checksums of SOURCES.md follow the
# new files. The tools are built in the folder build (or $QUARNELS_BUILD_DIR).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: bash scripts/update-database.sh eve-online-static-data-<build>-jsonl.zip|FOLDER" >&2
  exit 2
fi
input="$1"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUARNELS_BUILD_DIR:-$root/build}"
needed="_sde.jsonl blueprints.jsonl groups.jsonl types.jsonl typeDogma.jsonl mapSolarSystems.jsonl mapStargates.jsonl npcStations.jsonl"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

if [ -f "$input" ]; then
  # Only the files the rules read: the whole export unpacks to several gigabytes.
  members=()
  while IFS= read -r member; do
    for name in $needed; do
      case "$member" in "$name"|*/"$name") members+=("$member") ;; esac
    done
  done < <(unzip -Z1 "$input")
  if [ ${#members[@]} -eq 0 ]; then
    echo "update-database: $input holds none of: $needed" >&2
    exit 1
  fi
  unzip -q -o "$input" "${members[@]}" -d "$scratch"
  input="$scratch"
elif [ ! -d "$input" ]; then
  echo "update-database: $input is neither a file nor a folder" >&2
  exit 1
fi
# The export's files may stand in a folder of their own inside the zip or the folder given.
marker="$(find "$input" -maxdepth 2 -name _sde.jsonl -print -quit)"
if [ -z "$marker" ]; then
  echo "update-database: no _sde.jsonl in $1" >&2
  exit 1
fi
folder="$(dirname "$marker")"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target quarnels-sde-import quarnels-dbgen >/dev/null
"$build/bin/quarnels-sde-import" "$folder" "$root/data/sde"
# The checksums in SOURCES.md follow the files.
data="$root/data/sde"
while IFS= read -r line; do
  if [[ "$line" =~ ^[0-9a-f]{64}\ \ ([A-Za-z0-9_.]+)$ ]] && [ -f "$data/${BASH_REMATCH[1]}" ]; then
    (cd "$data" && sha256sum "${BASH_REMATCH[1]}")
  else
    printf '%s\n' "$line"
  fi
done <"$data/SOURCES.md" >"$scratch/SOURCES.md"
cp "$scratch/SOURCES.md" "$data/SOURCES.md"
"$build/bin/quarnels-dbgen" "$root/data/sde" "$root/library/database/generated"
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" --no-pager diff --stat -- data/sde library/database/generated
fi
