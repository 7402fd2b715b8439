#!/usr/bin/env bash
# The Windows zip of quellix-cli in a new wine prefix: unpacked into a folder
# with Chinese characters and a space in its name, it runs a collection
# against the sample site (the Windows one, under wine) and writes every
# export; with a Linux build beside it (LINUX_BUILD, default build), the same
# collection by the Linux program must give byte-identical exports.
#   tests/package/windows-package-test.sh BUILD_DIR [LINUX_BUILD]
set -euo pipefail
build="$(cd "${1:?usage: windows-package-test.sh BUILD_DIR [LINUX_BUILD]}" && pwd)"
linux="${2:-$(dirname "$0")/../../build}"
zip="$(ls "$build"/quellix-cli-*-windows-x86_64.zip)"
scratch="$build/package-test"
rm -rf "$scratch" && mkdir -p "$scratch"
export WINEPREFIX="$scratch/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wineserver -w
wineserver -p
site_pid=""
cleanup() {
  if [[ -n $site_pid ]]; then kill "$site_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

folder="$WINEPREFIX/drive_c/Quellix 工具"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
program="$(ls -d "$folder"/quellix-cli-*-windows-x86_64)/quellix-cli.exe"
# Nothing but the system's DLLs and those of the zip.
for dll in $(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p'); do
  if [[ -e $(dirname "$program")/$dll ]]; then continue; fi
  case "${dll,,}" in
    kernel32.dll | advapi32.dll | bcrypt.dll | crypt32.dll | msvcrt.dll | ole32.dll | shell32.dll | ws2_32.dll | user32.dll) ;;
    *) echo "FAIL: $dll is neither the system's nor in the zip" >&2; exit 1 ;;
  esac
done

wine "$build/bin/quellix-samplesite.exe" --port 0 >"$scratch/site.out" 2>&1 &
site_pid=$!
for _ in $(seq 100); do
  grep -q "^http://" "$scratch/site.out" 2>/dev/null && break
  sleep 0.1
done
hostport="$(sed -n 's|^http://\([^/]*\)/.*|\1|p' "$scratch/site.out" | tr -d '\r')"
[[ -n $hostport ]] || { echo "FAIL: the sample site did not start" >&2; cat "$scratch/site.out" >&2; exit 1; }

collect() { # program, folder of the exports (as the program names it), then more arguments
  local cli="$1" out="$2"
  shift 2
  "$@" "$cli" --quiet --all-hosts "$hostport" collect --set m_pid=mm_1_2_3 --set m_pagesize=2 \
    --export "csv:$out/商品 列表.csv" --export "json:$out/goods.js" --export "xml:$out/goods.xml"
}
mkdir -p "$scratch/windows"
status=0
collect "$program" "$(winepath -w "$scratch/windows")" wine >"$scratch/windows.out" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: the collection under wine ended with $status" >&2
  cat "$scratch/windows.out" >&2
  exit 1
fi
rows=$(($(grep -c $'\r$' "$scratch/windows/商品 列表.csv") - 1))
[[ $rows -gt 0 ]] || { echo "FAIL: no rows in the CSV" >&2; exit 1; }

if [[ -x $linux/bin/quellix-cli ]]; then
  appdir="$scratch/linux-app"
  mkdir -p "$appdir" "$scratch/linux"
  cp -r "$linux/bin/template" "$appdir/"
  "$linux/bin/quellix-cli" --quiet --appdir "$appdir" --all-hosts "$hostport" collect --set m_pid=mm_1_2_3 \
    --set m_pagesize=2 --export "csv:$scratch/linux/商品 列表.csv" --export "json:$scratch/linux/goods.js" \
    --export "xml:$scratch/linux/goods.xml" >/dev/null
  for file in "商品 列表.csv" goods.js goods.xml; do
    cmp "$scratch/windows/$file" "$scratch/linux/$file" || { echo "FAIL: $file differs between Windows and Linux" >&2; exit 1; }
  done
  echo "windows-package-test: $rows rows; the exports are byte-identical to the Linux program's"
else
  echo "windows-package-test: $rows rows (no Linux build to compare with)"
fi
