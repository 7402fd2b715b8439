# Sourced by the benchmark scripts: a scratch folder and the sample site.
# Expects $site (the quellix-samplesite program) and $script (the script's
# name, for messages); sets work (removed on exit, with the site stopped).

work=$(mktemp -d)
site_pid=
cleanup() {
  if [[ -n $site_pid ]]; then kill -TERM "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# start_site OPTION...: starts the site on a free port; sets site_pid and hostport.
start_site() {
  : > "$work/site.out"
  "$site" --port 0 "$@" > "$work/site.out" &
  site_pid=$!
  for _ in $(seq 1 500); do
    if grep -q '^http://' "$work/site.out"; then break; fi
    sleep 0.01
  done
  hostport=$(sed -n 's|^http://\([^/]*\)/$|\1|p' "$work/site.out")
  [[ -n $hostport ]] || { echo "$script: the sample site did not start" >&2; exit 1; }
}
stop_site() {
  kill -TERM "$site_pid"
  wait "$site_pid" || true
  site_pid=
}

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# require_programs PROGRAM...: ends the script when one of them is missing.
require_programs() {
  local program
  for program in "$@"; do
    [[ -x $program ]] || { echo "$script: $program is missing (build the target quellix_bench_e2e)" >&2; exit 2; }
  done
}
