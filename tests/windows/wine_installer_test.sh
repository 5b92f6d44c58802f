#!/usr/bin/env bash
# The Windows installer under Wine, in a throw-away prefix, as a user without administrator rights:
#   - installed silently (/S, /D=) over an older install, it upgrades it in place: the program,
#     the console program, the Start-menu shortcut and the uninstall entry under HKCU (version,
#     size, icon), nothing machine-wide; the installed program answers `status`;
#   - the silent uninstaller removes all of it and keeps the user's read history; with /PURGE the
#     history goes too;
#   - `quorvane update` against a loopback release server downloads the signed installer, verifies
#     it and hands over to it; the installed program is then the new version. Packages that are
#     badly signed or truncated change nothing.
# The update half runs a build of the program that trusts the test key (the real key's secret half
# is not here); the next release is that build with its version text changed to 0.0.2.
#
#   wine_installer_test.sh WINDOWS_BUILD_DIR UPDATE_TEST_PROGRAM TEST_KEYS_DIR
# Exit 77 (skipped) only when Wine cannot start at all.
set -euo pipefail
build=$(realpath "$1") testprogram=$2 keys=$3
repo=$(cd "$(dirname "$0")/../.." && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if ! WINEPREFIX=$build/wine wine cmd /c exit 0 >/dev/null 2>&1; then
  echo "SKIPPED: Wine cannot start here (wine cmd /c exit 0 failed), so the installer was not run" >&2
  exit 77
fi

tmp=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  WINEPREFIX=$tmp/prefix wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
. "$(dirname "$0")/wine_common.sh"

export WINEPREFIX=$tmp/prefix
wineboot -i >/dev/null 2>&1 &
boot=$!

# The installers, made while the prefix is made: this build's, an older one (whose quorvane.exe is
# the console program, so the upgrade is seen replacing it), and two of the update test program.
cp "$testprogram" "$tmp/next.exe"
python3 - "$tmp/next.exe" <<'PY'
import sys
path = sys.argv[1]
data = open(path, "rb").read()
found = data.count(b"\x000.0.1\x00")
if found != 1:
    sys.exit(f"expected the version text once in {path}, found it {found} times")
open(path, "wb").write(data.replace(b"\x000.0.1\x00", b"\x000.0.2\x00"))
PY
package() { "$repo/scripts/package-windows.sh" "$build" "$@" >/dev/null; }
mkdir -p "$tmp/serve"
package -o "$tmp/setup.exe" &
package --fast --version 0.0.0 --exe "$build/quorvane.com" -o "$tmp/older-setup.exe" &
package --fast --exe "$testprogram" --com "$testprogram" -o "$tmp/current-setup.exe" &
package --fast --version 0.0.2 --exe "$tmp/next.exe" --com "$tmp/next.exe" -o "$tmp/serve/next-setup.exe" &
for job in $(jobs -p); do wait "$job"; done
echo "installer: $(stat -c %s "$tmp/setup.exe") bytes"
check "the installer is an x86-64 program with its version" "34404 0.0.1" \
  "$(pe_machine "$tmp/setup.exe") $(strings -el "$tmp/setup.exe" | grep -A1 -x ProductVersion | tail -1)"

settle() { wineserver -w; }
unix_path() { wine winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null | tr -d '\r'; }
local_app_data=$(unix_path '%LOCALAPPDATA%')
start_menu=$(unix_path '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
value() {  # registry value of the uninstall entry; empty when it or the entry is missing
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
listing() { (cd "$1" 2>/dev/null && ls | tr '\n' ' ') || echo "(no folder)"; }

# An older build in a folder of the user's choosing; the upgrade finds it there without /D=.
custom='C:\Apps\Quorvane'
dir=$(wine winepath -u "$custom" 2>/dev/null | tr -d '\r')
wine "$tmp/older-setup.exe" /S "/D=$custom"
settle
check "older build installed with /D=" "0.0.0" "$(value DisplayVersion)"
mkdir -p "$local_app_data/Quorvane"
echo "planted" >"$local_app_data/Quorvane/history.sqlite3"

wine "$tmp/setup.exe" /S
settle
check "upgrade in place: the files" "quorvane.com quorvane.exe quorvane.ico uninstall.exe " "$(listing "$dir")"
# The older install's quorvane.exe was the console program.
check "upgrade in place: quorvane.exe is the new GUI program" 2 "$(pe_subsystem "$dir/quorvane.exe")"
check "uninstall entry: version" "0.0.1" "$(value DisplayVersion)"
check "uninstall entry: folder" "$custom" "$(value InstallLocation)"
check "uninstall entry: icon" "$custom\\quorvane.ico" "$(value DisplayIcon)"
check "uninstall entry: quiet uninstall" "\"$custom\\uninstall.exe\" /S" "$(value QuietUninstallString)"
# The size is in KiB; the files' total, give or take the rounding.
size=$(($(value EstimatedSize)))
total=$(( ($(find "$dir" -type f -printf '%s\n' | paste -sd+)) / 1024 ))
check "uninstall entry: size in KiB" "about $total" "about $((size >= total - 4 && size <= total + 4 ? total : size))"
check "nothing machine-wide" "absent" \
  "$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane' >/dev/null 2>&1 && echo present || echo absent)"
check "Start-menu shortcut to quorvane.exe" "$custom\quorvane.exe" \
  "$(strings -a "$start_menu/Quorvane.lnk" 2>/dev/null | grep -F -x "$custom\quorvane.exe")"
check "the installed program answers status" '{"pid":null,"running":false}' \
  "$(wine "$dir/quorvane.com" status 2>/dev/null | tr -d '\r')"

wine "$dir/uninstall.exe" /S
settle
check "uninstall: the folder is gone" "(no folder)" "$(listing "$dir")"
check "uninstall: the entry is gone" "" "$(value DisplayName)"
check "uninstall: the shortcut is gone" "absent" "$([ -e "$start_menu/Quorvane.lnk" ] && echo present || echo absent)"
check "uninstall: the read history stays" "planted" "$(cat "$local_app_data/Quorvane/history.sqlite3" 2>/dev/null)"

# The default folder, then /PURGE.
wine "$tmp/setup.exe" /S
settle
dir=$local_app_data/Programs/Quorvane
check "default folder is %LOCALAPPDATA%\\Programs\\Quorvane" "quorvane.com quorvane.exe quorvane.ico uninstall.exe " \
  "$(listing "$dir")"
wine "$dir/uninstall.exe" /S /PURGE
settle
check "uninstall /PURGE: the read history goes too" "(no folder) (no folder)" \
  "$(listing "$dir") $(listing "$local_app_data/Quorvane")"

# Updates: the update test program installed, a loopback release server, three offers.
wine "$tmp/current-setup.exe" /S
settle
installed=$dir/quorvane.com
check "update test program installed" "quorvane 0.0.1" "$(wine "$installed" --version 2>/dev/null | tr -d '\r')"
python3 "$(dirname "$0")/release_server.py" "$tmp/serve" "$tmp/port" &
server_pid=$!
for _ in $(seq 1 100); do [ -s "$tmp/port" ] && break; sleep 0.1; done
port=$(cat "$tmp/port")
export QUORVANE_UPDATE_ENDPOINT="http://127.0.0.1:$port/updates/{{target}}/{{arch}}/{{current_version}}"
minisign -G -f -W -p "$tmp/other.pub" -s "$tmp/other.key" >/dev/null
head -c 100000 "$tmp/serve/next-setup.exe" >"$tmp/serve/truncated-setup.exe"
offer() {  # package file, secret key of the signature, file the signature is made of
  minisign -S -s "$2" -m "$3" -x "$tmp/offer.minisig" -t "quorvane 0.0.2 windows-x86_64" >/dev/null
  printf '{"version":"0.0.2","notes":"Next","pub_date":"2026-12-01T00:00:00Z","platforms":{"windows-x86_64":{"url":"http://127.0.0.1:%s/%s","signature":"%s"}}}' \
    "$port" "$1" "$(base64 -w0 "$tmp/offer.minisig")" >"$tmp/serve/release.json"
}
update() {  # prints the exit status and the last line the command wrote (to stderr when it failed)
  local status=0 out
  wine "$installed" update >"$tmp/update.out" 2>"$tmp/update.err" || status=$?
  settle
  out=$tmp/update.out
  [ "$status" -eq 0 ] || out=$tmp/update.err
  echo "$status $(tr '\r' '\n' <"$out" | grep -v '^\s*$' | tail -1)"
}
for refused in "another key:next-setup.exe:$tmp/other.key:$tmp/serve/next-setup.exe" \
               "truncated:truncated-setup.exe:$keys/test.key:$tmp/serve/next-setup.exe"; do
  IFS=: read -r what file secret signed <<<"$refused"
  offer "$file" "$secret" "$signed"
  result=$(update)
  check "update refused ($what): exit 1, nothing changed" "1 …nothing was changed." \
    "${result%% *} …${result##*; }"
  check "update refused ($what): still 0.0.1" "quorvane 0.0.1 0.0.1" \
    "$(wine "$installed" --version 2>/dev/null | tr -d '\r') $(value DisplayVersion)"
done
offer next-setup.exe "$keys/test.key" "$tmp/serve/next-setup.exe"
check "update verified and handed to the installer" \
  "0 Quorvane 0.0.2 was verified; its installer puts it in place once this command has ended." "$(update)"
check "update installed: the program is the new version" "quorvane 0.0.2 0.0.2" \
  "$(wine "$installed" --version 2>/dev/null | tr -d '\r') $(value DisplayVersion)"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all installer checks passed"
