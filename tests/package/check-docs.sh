#!/usr/bin/env bash
# The documentation against the programs it describes:
#   1. every option that quellix-cli's help shows (the general help and each
#      command's --help) is described in its manual page, and so is every
#      option of quellix-samplesite;
#   2. the manual pages format without a warning;
#   3. every picture, page and style sheet the manual refers to exists;
#   4. the AppStream file is valid (no error) when appstreamcli is installed.
#
# Usage: check-docs.sh SOURCE_DIR QUELLIX_CLI QUELLIX_SAMPLESITE
set -euo pipefail

source_dir=$1
cli=$2
site=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Options named in a help text: --name at the start of a word.
options_of() { grep -oE -- '(^|[^a-z-])--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
# A man page writes each "-" of an option as "\-".
check_options() {
  local page=$1 option escaped
  shift
  for option in "$@"; do
    escaped=${option//-/\\-}
    grep -qF -- "$escaped" "$page" || fail "$(basename "$page") does not describe $option"
  done
}

commands=(query collect taobao fetch history convert)
cli_help=$("$cli" --help)
for command in "${commands[@]}"; do
  [[ $cli_help == *"  $command "* ]] || fail "quellix-cli --help no longer lists $command"
  cli_help+=$'\n'$("$cli" "$command" --help)
done
mapfile -t cli_options < <(options_of <<<"$cli_help")
((${#cli_options[@]} > 10)) || fail "found only ${#cli_options[@]} options in quellix-cli's help"
check_options "$source_dir/data/man/quellix-cli.1" "${cli_options[@]}"

mapfile -t site_options < <("$site" --help | options_of)
((${#site_options[@]} > 10)) || fail "found only ${#site_options[@]} options in quellix-samplesite's help"
check_options "$source_dir/data/man/quellix-samplesite.1" "${site_options[@]}"

for page in "$source_dir"/data/man/*.1; do
  warnings=$(groff -k -man -ww -z -Tutf8 "$page" 2>&1)
  [[ -z $warnings ]] || fail "$(basename "$page") formats with warnings: $warnings"
done

# The relative addresses of the manual's pictures, links and style sheets
# (not those in its examples, which are text), without their #part.
mapfile -t references < <(xmllint --html --xpath '//@src | //a/@href | //link/@href' "$source_dir/data/help/index.html" 2>/dev/null |
  sed -E 's/^ *(src|href)="([^"#]*).*$/\2/' | grep -vE '^$|^[a-z]+:' | sort -u)
((${#references[@]} > 0)) || fail "the manual refers to no picture"
for reference in "${references[@]}"; do
  [[ -e $source_dir/data/help/$reference ]] || fail "the manual refers to $reference, which does not exist"
done

if command -v appstreamcli >/dev/null; then
  # The component id is the desktop file's name, "quellix": the project owns
  # no domain to build a reverse-domain id from, so that one warning stays.
  report=$(appstreamcli validate --no-net "$source_dir/data/quellix.metainfo.xml" 2>&1 || true)
  if grep -qE '^E:' <<<"$report"; then
    fail "the AppStream file has errors: $report"
  fi
  if grep -E '^W:' <<<"$report" | grep -qv 'cid-desktopapp-is-not-rdns'; then
    fail "the AppStream file has warnings: $report"
  fi
else
  echo "appstreamcli is not installed: the AppStream file is not validated"
fi

((failures == 0)) || exit 1
echo "documentation checked: ${#cli_options[@]} options of quellix-cli, ${#site_options[@]} of quellix-samplesite, ${#references[@]} references of the manual"
