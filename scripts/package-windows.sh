#!/usr/bin/env bash
# Makes the package that Excel users install from: dist/Quarnels-<version>-win64.zip, <version> being
# the product version that the built library carries. At its top level it holds Quarnels64.dll,
# QuarnelCheck.exe, Quarnels.bas (the VBA module) and Install.txt (the README's Excel part, made by
# scripts/install-text.sh), the two texts with Windows line ends, which the VBA editor's import needs.
# The two programs are built as scripts/build-windows.sh builds them, in build-package/, always with
# the placeholder client id and no secret, whatever the environment or an earlier build of that folder
# held: one package serves everyone, and each user gives the client id of their own application at
# run time. The build's output goes to standard error; standard output gets the zip's path alone.
#   bash scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
folder="$root/build-package"

# Empty values, not unset ones: they replace whatever the folder's cache kept.
QUARNELS_WINDOWS_FOLDER="$(basename "$folder")" QUARNELS_CLIENT_ID= QUARNELS_CLIENT_SECRET= \
  bash scripts/build-windows.sh >&2

version="$(x86_64-w64-mingw32-windres -i "$folder/bin/Quarnels64.dll" -O rc |
  sed -nE 's/^ *PRODUCTVERSION +([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+).*/\1.\2.\3.\4/p')"
if [ -z "$version" ]; then
  echo "package-windows: no product version in $folder/bin/Quarnels64.dll" >&2
  exit 1
fi

stage="$folder/package"
rm -rf "$stage"
mkdir -p "$stage" dist
# Without the debugging information, which users have no use for: half the size.
for program in Quarnels64.dll QuarnelCheck.exe; do
  x86_64-w64-mingw32-strip --strip-debug -o "$stage/$program" "$folder/bin/$program"
done
# Windows line ends whatever the checkout gave the module.
sed 's/\r$//; s/$/\r/' docs/Quarnels.bas >"$stage/Quarnels.bas"
bash scripts/install-text.sh >"$stage/Install.txt"

zip="$root/dist/Quarnels-$version-win64.zip"
rm -f "$zip"
(cd "$stage" && zip -q -X -D "$zip" Quarnels64.dll QuarnelCheck.exe Quarnels.bas Install.txt)
echo "$zip"
