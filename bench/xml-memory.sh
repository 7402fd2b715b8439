#!/usr/bin/env bash
# Peak memory of the XML export: quellix-cli collect of 100 pages (4,000
# items, every optional field on) against quellix-samplesite on loopback,
# once exporting CSV only and once exporting CSV and XML; prints the peak
# RSS of quellix-cli for each and their ratio (median of RUNS runs each).
#
#   bench/xml-memory.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build-bench) must hold bin/quellix-cli,
# bin/quellix-samplesite and bin/quellix_bench_rusage (target
# quellix_bench_e2e).
set -euo pipefail

build=${1:-build-bench}
runs=${2:-3}
cli="$build/bin/quellix-cli"
site="$build/bin/quellix-samplesite"
rusage="$build/bin/quellix_bench_rusage"
script=xml-memory.sh
# shellcheck source=bench/site.sh
source "$(dirname "$0")/site.sh"
require_programs "$cli" "$site" "$rusage"

fields=(volume itemtype special desc itemattribute pay shopgrade evaluation goods level loc shopname shopclick)
field_sets=()
for f in "${fields[@]}"; do field_sets+=(--set "$f=1"); done

# peak EXPORT...: one run of 100 pages with these --export options; prints
# the peak RSS in KiB and the rows collected.
peak() {
  rm -rf "$work/data" "$work"/out.*
  mkdir -p "$work/app"
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" "$rusage" "$work/time.txt" \
    "$cli" --quiet --appdir "$work/app" --config "$work/none.ini" --all-hosts "$hostport" collect \
    --set m_pid=mm_10101010_0_0 --set m_pagesize=99 "${field_sets[@]}" "$@" > "$work/cli.out"
  local wall user sys rss
  read -r wall user sys rss < "$work/time.txt"
  echo "$rss $(sed -n 's/^已采集 \([0-9]*\) 条商品数据$/\1/p' "$work/cli.out")"
}

start_site --items 4000
: > "$work/csv.txt"
: > "$work/xml.txt"
for _ in $(seq 1 "$runs"); do
  peak --export "csv:$work/out.csv" >> "$work/csv.txt"
  peak --export "csv:$work/out.csv" --export "xml:$work/out.xml" >> "$work/xml.txt"
  xml_bytes=$(stat -c %s "$work/out.xml")
done
stop_site
rows=$(awk '{print $2}' "$work/xml.txt" | median)
without=$(awk '{print $1}' "$work/csv.txt" | median)
with=$(awk '{print $1}' "$work/xml.txt" | median)
awk -v r="$rows" -v a="$without" -v b="$with" -v x="$xml_bytes" 'BEGIN {
  printf "rows %d  XML %.1f MB  peak RSS without XML %.1f MB  with XML %.1f MB  ratio %.3f\n", r, x / 1e6, a / 1024, b / 1024, b / a
}'
