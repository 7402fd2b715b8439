#!/usr/bin/env bash
# End-to-end benchmark: quellix-cli collect against quellix-samplesite on
# loopback, every optional field on, exporting CSV.
#
#   bench/e2e.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build-bench) must hold bin/quellix-cli,
# bin/quellix-samplesite and bin/quellix_bench_rusage (the target
# quellix_bench_e2e builds the three); RUNS (default 3) is how often each
# measurement is repeated (the median is reported). Prints:
#   (a) 10 pages of 40 items, no latency: items/s, requests/s, CPU time per item
#       of quellix-cli alone (user + system as the kernel accounts them for
#       that process, to the microsecond), peak RSS;
#   (b) the same with --latency-ms 20: wall time / (requests x 20 ms), and
#       wall time / (requests x the site's measured time per request, which
#       adds the timer's overshoot of the 20 ms to them);
#   (c) 3 pages with --latency-ms 20: wall time of the default settings (several
#       requests in flight) against --set connections=1, and whether the CSV is identical;
#   (d) stop (SIGINT) against a site whose item pages never answer: time to exit;
#   memory: peak RSS of quellix-cli for 1, 10, 50 and 100 pages with the CSV size.
# The request count is the site's own (/test/stats), so it includes every
# detail page and second page the run asked for. Every run records into an
# item history of its own, empty when the run starts (the program's folder
# is not used for it: quellix-cli runs with --appdir and XDG folders under a
# scratch folder), so that earlier runs do not change the figures.
set -euo pipefail

build=${1:-build-bench}
runs=${2:-3}
cli="$build/bin/quellix-cli"
site="$build/bin/quellix-samplesite"
rusage="$build/bin/quellix_bench_rusage"
for program in "$cli" "$site" "$rusage"; do
  [[ -x $program ]] || { echo "e2e.sh: $program is missing (build the target quellix_bench_e2e)" >&2; exit 2; }
done

script=e2e.sh
# shellcheck source=bench/site.sh
source "$(dirname "$0")/site.sh"
requests_so_far() {
  curl -s "http://$hostport/test/stats" | awk '{print $2}'
}

fields=(volume itemtype special desc itemattribute pay shopgrade evaluation goods level loc shopname shopclick)
field_sets=()
for f in "${fields[@]}"; do field_sets+=(--set "$f=1"); done

# collect PAGES [ARG...]: one run (ARG... go to collect, e.g. --set connections=1);
# prints "items requests wall user sys maxrss_kb csv_bytes cpu" (cpu = user + sys).
collect() {
  local pages=$1
  shift
  local before after
  before=$(requests_so_far)
  rm -f "$work/out.csv"
  rm -rf "$work/data"
  mkdir -p "$work/app"
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" "$rusage" "$work/time.txt" \
    "$cli" --quiet --appdir "$work/app" --config "$work/none.ini" --all-hosts "$hostport" collect \
    --set m_pid=mm_10101010_0_0 --set "m_pagesize=$((pages - 1))" "${field_sets[@]}" "$@" \
    --export "csv:$work/out.csv" > "$work/cli.out"
  after=$(requests_so_far)
  local items
  items=$(sed -n 's/^已采集 \([0-9]*\) 条商品数据$/\1/p' "$work/cli.out")
  # The /test/stats request itself is counted by the next one: subtract it.
  local wall user sys rss
  read -r wall user sys rss < "$work/time.txt"
  echo "$items $((after - before - 1)) $wall $user $sys $rss $(stat -c %s "$work/out.csv") $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
}


# measure PAGES [ARG...]: RUNS runs; prints the median of each column.
measure() {
  local pages=$1
  shift
  : > "$work/runs.txt"
  for _ in $(seq 1 "$runs"); do collect "$pages" "$@" >> "$work/runs.txt"; done
  local line=""
  for column in 1 2 3 4 5 6 7 8; do line+="$(awk -v c=$column '{print $c}' "$work/runs.txt" | median) "; done
  echo "$line"
}

echo "== (a) 10 pages x 40 items, all 13 optional fields, no latency (median of $runs runs)"
start_site --items 400
read -r items requests wall user sys rss csv cpu <<< "$(measure 10)"
awk -v i="$items" -v r="$requests" -v w="$wall" -v u="$user" -v s="$sys" -v c="$cpu" -v m="$rss" 'BEGIN {
  printf "items %d  requests %d  wall %.3f s  cpu %.3f s (medians: user %.3f, sys %.3f)\n", i, r, w, c, u, s
  printf "items/s %.1f   requests/s %.1f   cpu per item %.3f ms   peak RSS %.1f MB\n", i / w, r / w, c / i * 1000, m / 1024
}'
stop_site

echo "== (b) the same with --latency-ms 20 (median of $runs runs)"
start_site --items 400 --latency-ms 20
read -r items requests wall user sys rss csv cpu <<< "$(measure 10)"
# The site's own time per request: 200 empty answers to curl over one
# kept-alive connection (the requested 20 ms plus the timer's overshoot).
calls=()
for _ in $(seq 1 200); do calls+=("http://$hostport/test/empty"); done
start=$(date +%s.%N)
curl -s -o /dev/null "${calls[@]}"
per_request=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print (e - s) / 200 }')
awk -v i="$items" -v r="$requests" -v w="$wall" -v p="$per_request" 'BEGIN {
  printf "items %d  requests %d  wall %.2f s  injected %.2f s  ratio wall/injected %.3f\n", i, r, w, r * 0.020, w / (r * 0.020)
  printf "site time per request (curl, empty page) %.2f ms  ratio wall/(requests x that) %.3f\n", p * 1000, w / (r * p)
}'
stop_site

echo "== (c) 3 pages, --latency-ms 20: default settings against --set connections=1 (median of $runs runs)"
start_site --items 400 --latency-ms 20
read -r items requests wall1 user sys rss csv cpu <<< "$(measure 3 --set connections=1)"
cp "$work/out.csv" "$work/one.csv"
read -r items requests wall user sys rss csv cpu <<< "$(measure 3)"
same=$(cmp -s "$work/one.csv" "$work/out.csv" && echo yes || echo NO)
awk -v i="$items" -v r="$requests" -v w="$wall" -v w1="$wall1" -v s="$same" 'BEGIN {
  printf "items %d  requests %d  wall default %.2f s  wall connections=1 %.2f s  ratio %.3f  CSV identical: %s\n", i, r, w, w1, w / w1, s
}'
stop_site

echo "== (d) stop against a site whose item pages never answer: Ctrl+C 1 s into the run, time to exit"
start_site --items 400 --silent --fault-path /item.htm
for setting in "" "connections=1"; do
  extra=()
  [[ -n $setting ]] && extra=(--set "$setting")
  rm -rf "$work/data"
  mkdir -p "$work/app"
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    "$cli" --quiet --appdir "$work/app" --config "$work/none.ini" --all-hosts "$hostport" collect \
    --set m_pid=mm_10101010_0_0 "${field_sets[@]}" "${extra[@]}" --export "csv:$work/stop.csv" > /dev/null 2>&1 &
  cli_pid=$!
  sleep 1
  sent=$(date +%s.%N)
  kill -INT "$cli_pid"
  wait "$cli_pid" || true
  awk -v s="$sent" -v e="$(date +%s.%N)" -v c="${setting:-default}" 'BEGIN { printf "%-14s run ended %.3f s after the stop\n", c, e - s }'
done
stop_site

echo "== memory: peak RSS of quellix-cli by pages (one run each, no latency)"
start_site --items 4000
printf '%6s %6s %12s %12s\n' pages items csv_MB peak_RSS_MB
for pages in 1 10 50 100; do
  read -r items requests wall user sys rss csv cpu <<< "$(collect "$pages")"
  awk -v p="$pages" -v i="$items" -v c="$csv" -v m="$rss" 'BEGIN { printf "%6d %6d %12.2f %12.1f\n", p, i, c / 1e6, m / 1024 }'
done
stop_site
