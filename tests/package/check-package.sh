#!/usr/bin/env bash
# The Debian package of a build folder, checked from the outside:
#   1. cpack builds quellix_VERSION_ARCH.deb into a scratch folder;
#   2. its control fields and file list are checked, and dpkg -x unpacks it
#      into a scratch root;
#   3. the unpacked quellix-cli prints its version and runs a collection
#      against the unpacked quellix-samplesite, exported as CSV and as a single
#      page, which only works when the installed templates are found.
# The programs run with HOME in the scratch folder, so nothing of the user's
# own configuration is read or written.
#
# Usage: check-package.sh CPACK CPACK_CONFIG SCRATCH VERSION WITH_GUI(0|1)
set -euo pipefail

cpack=$1
cpack_config=$2
scratch=$3
version=$4
with_gui=$5

site_pid=
cleanup() {
  if [[ -n $site_pid ]]; then
    kill "$site_pid" 2>/dev/null || true
    wait "$site_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT
# A command that fails outside a check still says where.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch/pkg" "$scratch/root" "$scratch/home" "$scratch/out"

# ---- 1. The package ---------------------------------------------------------
if ! "$cpack" -G DEB --config "$cpack_config" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack could not build the package"
fi
arch=$(dpkg --print-architecture)
deb="$scratch/pkg/quellix_${version}_${arch}.deb"
[[ -f $deb ]] || fail "no $(basename "$deb") in $scratch/pkg: $(ls "$scratch/pkg")"
echo "package: $(basename "$deb")"

# ---- 2. Control fields and contents -----------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == quellix ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
echo "Depends: $depends"
wanted=(libc6 libstdc++6 libcurl4 libpcre2-8-0 libxml2 zlib1g libsqlite3-0)
if [[ $with_gui == 1 ]]; then
  wanted+=(fonts-noto-cjk libqt6widgets6 libqt6webenginewidgets6)
fi
for package in "${wanted[@]}"; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] || fail "Depends lacks $package"
done

dpkg -x "$deb" "$scratch/root"
root="$scratch/root"
expected=(
  usr/bin/quellix-cli
  usr/bin/quellix-samplesite
  usr/share/quellix/help/index.html
  usr/share/quellix/template/1/template.temp
  usr/share/quellix/template/2/template.temp
  usr/share/quellix/template/3/template.temp
  usr/share/quellix/template/2/style
  usr/share/man/man1/quellix-cli.1.gz
  usr/share/man/man1/quellix-samplesite.1.gz
  usr/share/quellix/notice/notice.html
  usr/share/doc/quellix/copyright
  usr/share/quellix/systemd/quellix-collect.service
  usr/share/quellix/systemd/quellix-collect.timer
  usr/share/locale/zh_CN/LC_MESSAGES/quellix.mo
)
if [[ $with_gui == 1 ]]; then
  expected+=(
    usr/bin/quellix
    usr/share/applications/quellix.desktop
    usr/share/icons/hicolor/scalable/apps/quellix.svg
    usr/share/man/man1/quellix.1.gz
    usr/share/metainfo/quellix.metainfo.xml
  )
fi
for path in "${expected[@]}"; do
  [[ -e $root/$path ]] || fail "the package lacks /$path"
done
# The copyright file is machine-readable and names the licence of every file.
copyright=$root/usr/share/doc/quellix/copyright
[[ $(head -1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "the copyright file is not machine-readable: $(head -1 "$copyright")"
grep -q '^Files: \*$' "$copyright" || fail "the copyright file has no stanza for all files"
grep -q '^License: GPL-3+$' "$copyright" || fail "the copyright file does not name GPL-3+"
# No made-up contact: no mail address in the control fields.
[[ $(field Maintainer) != *@* ]] || fail "Maintainer names a mail address: $(field Maintainer)"
# Nothing beside the programs: the installed layout keeps data under share/.
[[ ! -e $root/usr/bin/template && ! -e $root/usr/bin/help ]] || fail "data beside the programs in /usr/bin"
for program in "$root"/usr/bin/*; do
  # grep reads all of readelf's output, so pipefail never sees a broken pipe.
  if readelf -d "$program" 2>/dev/null | grep -E 'R(UN)?PATH' >/dev/null; then
    fail "$(basename "$program") carries a run path: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"
  fi
done

# ---- 3. The unpacked programs -----------------------------------------------
run() { HOME="$scratch/home" XDG_CONFIG_HOME= timeout 60 "$@"; }

version_text=$(run "$root/usr/bin/quellix-cli" --version)
version_line=${version_text%%$'\n'*}
licence_line=${version_text#*$'\n'}
[[ $version_line == "Quellix V$version" ]] || fail "quellix-cli --version printed '$version_line'"
[[ $licence_line == "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>" ]] ||
  fail "quellix-cli --version gave no licence line: '$version_text'"
# The installed program finds its Chinese messages in share/locale.
if locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  help_text=$(LC_ALL=zh_CN.UTF-8 run "$root/usr/bin/quellix-cli" --help)
  [[ $help_text == *全局选项* ]] || fail "quellix-cli --help is not Chinese under zh_CN.UTF-8: ${help_text%%$'\n'*}"
fi

HOME="$scratch/home" "$root/usr/bin/quellix-samplesite" --port 0 >"$scratch/site.log" 2>&1 &
site_pid=$!
address=
for _ in $(seq 1 100); do
  # The whole line: the site prints it once it listens.
  address=$(grep -m1 -o '^http://127\.0\.0\.1:[0-9]*/$' "$scratch/site.log" || true)
  [[ -n $address ]] && break
  kill -0 "$site_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -n $address ]] || fail "the sample site did not start: $(cat "$scratch/site.log")"
host=${address#http://}
host=${host%/}

out="$scratch/out"
pid=mm_24681357_0_0
if ! run "$root/usr/bin/quellix-cli" --quiet --all-hosts "$host" collect --set m_pid=$pid \
    --export "csv:$out/goods.csv" --export "page=2:$out/shop.html" >"$scratch/collect.log" 2>&1; then
  cat "$scratch/collect.log" >&2
  fail "the collection failed"
fi

# CSV: the header and one line per item of the one result page (40 items), GBK, CR LF.
[[ -f $out/goods.csv ]] || fail "no goods.csv: $(cat "$scratch/collect.log")"
csv=$(iconv -f GBK -t UTF-8 "$out/goods.csv") || fail "goods.csv is not GBK"
header=${csv%%$'\n'*}
[[ $header == '"商品标题","图片地址","商品价格","卖家昵称","商品佣金","佣金比率"," 推广量","已支佣金","商品网址","店铺网址","推广链接"'$'\r' ]] ||
  fail "CSV header: $header"
lines=$(wc -l <<<"$csv")
[[ $lines -eq 41 ]] || fail "goods.csv has $lines lines, not 41"
crlf=$(grep -c $'\r$' "$out/goods.csv" || true)
[[ $crlf -eq 41 ]] || fail "goods.csv has $crlf lines ending in CR LF, not 41"
[[ $(sed -n 2p <<<"$csv") == *"$pid"* ]] || fail "the first item's promotion link lacks the PID"

# Single page from the installed template 2: head and tail carry the PID,
# items from the fourth on get the class Number4-10, the style folder is copied.
[[ -f $out/shop.html ]] || fail "no shop.html: $(cat "$scratch/collect.log")"
page=$(iconv -f GBK -t UTF-8 "$out/shop.html") || fail "shop.html is not GBK"
[[ $page == *"name=\"pid\" value=\"$pid\""* ]] || fail "the page head lacks the PID"
[[ $page == *"search?pid=$pid&amp;"* ]] || fail "the page tail lacks the PID"
[[ $page == *'Number4-10'* && $page == *'Number1-3'* ]] || fail "shop.html lacks the class rewrite of template 2"
[[ $page != *'tmp_sta'* && $page != *'$(商品标题)'* ]] || fail "shop.html holds unfilled template text"
items=$(grep -o 'class="card Number' <<<"$page" | wc -l)
[[ $items -eq 15 ]] || fail "shop.html has $items items, not 15"
[[ -f $out/style/2/style.css ]] || fail "the style folder of template 2 was not copied"

# config.ini belongs in the user's configuration folder, never beside /usr/bin.
[[ -d $scratch/home/.config/quellix ]] || fail "no configuration folder in HOME"
[[ ! -e $root/usr/bin/config.ini ]] || fail "config.ini beside the installed programs"

echo "ok: $(basename "$deb") installs and runs from a scratch root"
rm -rf "$scratch"
