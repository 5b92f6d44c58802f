#!/usr/bin/env bash
# The Windows program under Wine, end to end, against the Linux build of the same sources:
#   - quorvane.exe is a GUI program and quorvane.com a console one; "quorvane" typed in cmd runs
#     quorvane.com, prints to cmd's output and gives cmd its exit status;
#   - `read --image` prints byte for byte what the Linux build prints;
#   - with the fm.exe stand-in holding the image's memory, `status` names its pid and `read` finds
#     it through the process snapshot, walks its regions and reads every player the Linux read of
#     the image reads;
#   - `detect` with Steam's registry values set by `reg add` in a throw-away Wine prefix;
#   - `update --check` over WinHTTP against a loopback server.
#
#   wine_cli_test.sh QUORVANE_COM QUORVANE_EXE FM_EXE LINUX_BUILD_DIR
# Exit 77 (skipped) only when Wine cannot start at all.
set -euo pipefail
exe=$1 gui=$2 fm=$3 linux=$4
export WINEDEBUG=-all
: "${WINEPREFIX:?the Wine prefix of the build folder}"
export WINEPREFIX

if ! wine cmd /c exit 0 >/dev/null 2>&1; then
  echo "SKIPPED: Wine cannot start here (wine cmd /c exit 0 failed), so the Windows program was not run" >&2
  exit 77
fi
for tool in "$linux/quorvane" "$linux/quorvane-mkimage"; do
  [ -x "$tool" ] || { echo "the Linux build's $tool is missing: build it first (make build)" >&2; exit 1; }
done

tmp=$(mktemp -d)
game_pid=
server_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
. "$(dirname "$0")/wine_common.sh"
win() { wine "$exe" "$@" 2>"$tmp/stderr" | tr -d '\r' || true; }
winpath() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

check "quorvane.exe is a GUI program (no console window)" 2 "$(pe_subsystem "$gui")"
check "quorvane.com is a console program" 3 "$(pe_subsystem "$exe")"
# Their version resources (UTF-16 texts), as the file's properties show them.
resource() { strings -el "$1" | grep -A1 -x "$2" | tail -1; }
for program in "$gui" "$exe"; do
  check "$(basename "$program") carries its name and version" "$(basename "$program") 0.0.1 0.0.1" \
    "$(resource "$program" OriginalFilename) $(resource "$program" FileVersion) $(resource "$program" ProductVersion)"
done
# Both in one folder, as installed: cmd finds quorvane.com for "quorvane", waits for it and takes
# its exit status (2 for an unknown command).
mkdir -p "$tmp/installed"
cp "$exe" "$gui" "$tmp/installed/"
installed=$(winpath "$tmp/installed")
check "typed in cmd: status prints to the console" '{"pid":null,"running":false}' \
  "$(wine cmd /c "cd /d $installed && quorvane status" 2>/dev/null | tr -d '\r')"
status=0
wine cmd /c "cd /d $installed && quorvane nonsense 2>nul" >/dev/null 2>&1 || status=$?
check "typed in cmd: the exit status reaches cmd" 2 "$status"

"$linux/quorvane-mkimage" --players 3000 --seed 13 -o "$tmp/game.qvmem" >/dev/null
"$linux/quorvane" read --image "$tmp/game.qvmem" >"$tmp/linux.json"
image=$(winpath "$tmp/game.qvmem")

wine "$exe" read --image "$image" >"$tmp/windows-image.json" 2>"$tmp/stderr" || true
if cmp -s "$tmp/linux.json" "$tmp/windows-image.json"; then
  echo "ok   read --image prints what the Linux build prints ($(stat -c %s "$tmp/linux.json") bytes)"
else
  echo "FAIL read --image differs from the Linux build: $(cmp "$tmp/linux.json" "$tmp/windows-image.json" 2>&1 | head -1)"
  head -c 300 "$tmp/stderr"
  failures=$((failures + 1))
fi

check "status without the game" '{"pid":null,"running":false}' "$(win status)"
check "read without the game" "Football Manager 26 is not running" "$(wine "$exe" read 2>&1 >/dev/null | tr -d '\r')"

wine "$fm" --image "$image" --lifetime 120 >"$tmp/fm.pid" 2>"$tmp/fm.err" &
game_pid=$!
for _ in $(seq 1 300); do
  [ -s "$tmp/fm.pid" ] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
pid=$(tr -d '\r\n' <"$tmp/fm.pid")
if [ -z "$pid" ]; then
  echo "FAIL the fm.exe stand-in did not start: $(cat "$tmp/fm.err")"
  exit 1
fi
check "status names the stand-in's pid" "{\"pid\":$pid,\"running\":true}" "$(win status)"
wine "$exe" read >"$tmp/windows-live.json" 2>"$tmp/stderr" || true
if cmp -s "$tmp/linux.json" "$tmp/windows-live.json"; then
  echo "ok   read of the running fm.exe gives every player of the Linux read of its image"
else
  echo "FAIL read of the running fm.exe differs from the Linux read of the image:"
  echo "     $(cmp "$tmp/linux.json" "$tmp/windows-live.json" 2>&1 | head -1); stderr: $(head -c 300 "$tmp/stderr")"
  failures=$((failures + 1))
fi
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
game_pid=

# Steam's registry values, in a prefix of their own that is thrown away afterwards.
(
  failures=0
  export WINEPREFIX=$tmp/registry-prefix
  wineboot -i >/dev/null 2>&1
  drive=$WINEPREFIX/drive_c
  game="steamapps/common/Football Manager 26"
  mkdir -p "$drive/steam-a/$game" "$drive/steam-b/$game" "$drive/steam-c/steamapps" "$drive/lib-d/$game"
  touch "$drive/steam-a/$game/fm.exe" "$drive/steam-b/$game/fm.exe" "$drive/lib-d/$game/fm.exe"
  printf '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"C:\\\\lib-d"\n\t}\n}\n' >"$drive/steam-c/steamapps/libraryfolders.vdf"
  user='HKCU\Software\Valve\Steam'
  machine='HKLM\SOFTWARE\WOW6432Node\Valve\Steam'
  found() {  # the detect answer for a game folder
    local dir=${1//\\/\\\\}
    echo "{\"exePath\":\"$dir\\\\fm.exe\",\"found\":true,\"installDir\":\"$dir\"}"
  }
  detect() { wine "$exe" detect 2>/dev/null | tr -d '\r'; }
  set_values() {  # user-type user-data machine-data ("-" leaves a key out)
    wine reg delete "$user" /f >/dev/null 2>&1 || true
    wine reg delete "$machine" /f >/dev/null 2>&1 || true
    [ "$1" != "-" ] && wine reg add "$user" /v SteamPath /t "$1" /d "$2" /f >/dev/null
    [ "$3" != "-" ] && wine reg add "$machine" /v InstallPath /t REG_SZ /d "$3" /f >/dev/null
    true
  }
  set_values - - -
  check "registry: no Steam" '{"exePath":null,"found":false,"installDir":null}' "$(detect)"
  set_values REG_SZ "" 'C:\steam-b'
  check "registry: SteamPath empty, InstallPath used" "$(found 'C:\steam-b\steamapps/common/Football Manager 26')" "$(detect)"
  set_values REG_SZ 'c:/steam-a' 'C:\steam-b'
  check "registry: forward-slash root, backslash form first" \
    "$(found 'c:\steam-a\steamapps/common/Football Manager 26')" "$(detect)"
  set_values REG_DWORD 7 'C:\steam-b'
  check "registry: SteamPath of the wrong type counts as absent" \
    "$(found 'C:\steam-b\steamapps/common/Football Manager 26')" "$(detect)"
  set_values REG_BINARY 43003a00 'C:\steam-b'
  check "registry: binary SteamPath counts as absent" \
    "$(found 'C:\steam-b\steamapps/common/Football Manager 26')" "$(detect)"
  set_values REG_EXPAND_SZ 'C:\steam-a' -
  check "registry: expandable string is text" "$(found 'C:\steam-a\steamapps/common/Football Manager 26')" "$(detect)"
  set_values REG_SZ 'C:\steam-c' 'C:\steam-b'
  check "registry: libraryfolders.vdf names the library holding the game" \
    "$(found 'C:\lib-d\steamapps/common/Football Manager 26')" "$(detect)"
  set_values REG_SZ 'C:\nowhere' 'C:\steam-b'
  check "registry: a present SteamPath without the game does not lead to InstallPath" \
    '{"exePath":null,"found":false,"installDir":null}' "$(detect)"
  wineserver -k 2>/dev/null || true
  exit "$failures"
) || failures=$((failures + $?))

# The update check through WinHTTP against a loopback server: 204, then a failing status.
port_file=$tmp/port
mkdir -p "$tmp/releases"
python3 "$(dirname "$0")/release_server.py" "$tmp/releases" "$port_file" &
server_pid=$!
for _ in $(seq 1 100); do [ -s "$port_file" ] && break; sleep 0.1; done
port=$(cat "$port_file")
check "update --check over WinHTTP: 204" "Quorvane 0.0.1 is up to date." \
  "$(QUORVANE_UPDATE_ENDPOINT="http://127.0.0.1:$port/updates/{{target}}/{{arch}}/{{current_version}}" win update --check)"
check "update --check over WinHTTP: 500" "quorvane update: The update check failed: the update server answered with status 500." \
  "$(QUORVANE_UPDATE_ENDPOINT="http://127.0.0.1:$port/other" wine "$exe" update --check 2>&1 >/dev/null | tr -d '\r')"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all Wine checks passed"
