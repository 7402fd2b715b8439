#!/usr/bin/env bash
# Stop latency of quellix-cli collect: how long from Ctrl+C (SIGINT) until
# the program has ended, against quellix-samplesite in its silent mode (it
# accepts every connection and never answers): every page silent (the run
# waits for its first result page), or only the item pages (the run waits for
# several item pages at once). SIGINT is sent 0.5 s into the run, when the
# run waits for the silent pages; the time runs until the program has exited
# (the rows so far exported, the history written).
#
#   bench/stop.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build-bench) must hold bin/quellix-cli and
# bin/quellix-samplesite (the target quellix_bench_e2e builds them); RUNS
# (default 9) runs of each case; prints the median and the worst time in ms.
# The same measure for a run that the desktop program aborts on close is
# bin/quellix_bench_stop.
set -euo pipefail

build=${1:-build-bench}
runs=${2:-9}
cli="$build/bin/quellix-cli"
site="$build/bin/quellix-samplesite"
for program in "$cli" "$site"; do
  [[ -x $program ]] || { echo "stop.sh: $program is missing (build the target quellix_bench_e2e)" >&2; exit 2; }
done

script=stop.sh
# shellcheck source=bench/site.sh
source "$(dirname "$0")/site.sh"
worst() { sort -g | tail -1; }

# once SETTING: one run; prints the milliseconds from SIGINT to the exit.
once() {
  local extra=()
  [[ -n $1 ]] && extra=(--set "$1")
  rm -rf "$work/data"
  mkdir -p "$work/app"
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    "$cli" --quiet --appdir "$work/app" --config "$work/none.ini" --all-hosts "$hostport" collect \
    --set m_pid=mm_10101010_0_0 --set volume=1 "${extra[@]}" --export "csv:$work/stop.csv" > /dev/null 2>&1 &
  local cli_pid=$!
  sleep 0.5
  local sent
  sent=$(date +%s%N)
  kill -INT "$cli_pid"
  wait "$cli_pid" || true
  echo $(( ($(date +%s%N) - sent) / 1000 )) | awk '{ printf "%.1f\n", $1 / 1000 }'
}

printf '%-44s %10s %10s  (%d runs each)\n' case "median ms" "worst ms" "$runs"
for silence in "every page" "item pages"; do
  if [[ $silence == "every page" ]]; then start_site --items 400 --silent; else start_site --items 400 --silent --fault-path /item.htm; fi
  for setting in "" "connections=1"; do
    : > "$work/times.txt"
    for _ in $(seq 1 "$runs"); do once "$setting" >> "$work/times.txt"; done
    printf '%-44s %10s %10s\n' "Ctrl+C, $silence silent, ${setting:-connections=4}" \
      "$(median < "$work/times.txt")" "$(worst < "$work/times.txt")"
  done
  stop_site
done
