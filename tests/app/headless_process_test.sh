#!/usr/bin/env bash
# Starts the real executable without a window, with a temporary HOME, and checks
# start-up, the file hand-over rules, a second launch and a clean SIGTERM stop.
set -u
vexa=$1
fail() { echo "FAIL: $*"; exit 1; }
home=$(mktemp -d)
trap 'kill -KILL $(jobs -p) 2>/dev/null; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config
unset DISPLAY WAYLAND_DISPLAY
prefs=$home/.config/dev.vexa.app/prefs.json
mkdir -p "$home/a" "$home/b" "$home/c"
echo one > "$home/a/one.vexa"
echo two > "$home/b/two.vexa"
echo three > "$home/c/three.vexa"

wait_for() {  # wait_for SECONDS COMMAND...
  local limit=$1; shift
  for _ in $(seq $((limit * 20))); do "$@" && return 0; sleep 0.05; done
  return 1
}
running() { [[ -S $home/.vexa/instance.sock ]]; }
stop() {  # stop PID: SIGTERM must end it cleanly with code 0
  kill -TERM "$1"
  wait "$1"; local code=$?
  [[ $code -eq 0 ]] || fail "exit code $code after SIGTERM"
}

# 1. VEXA_OPEN wins, and an unreadable one opens nothing (the argument is not tried).
VEXA_OPEN=$home/missing.vexa "$vexa" --headless "$home/a/one.vexa" 2>"$home/err1" &
pid=$!
wait_for 30 running || fail "the editor did not start"
sleep 0.3
[[ -e $prefs ]] && fail "a file was opened although VEXA_OPEN could not be read"
grep -q '^\[vexa\] running without a window' "$home/err1" || fail "no console line: $(cat "$home/err1")"
stop $pid
grep -Eq '^[0-9]+ start Vexa/0\.0\.23 ' "$home/.vexa/vexa.log" || fail "no start line in the log"

# 2. A readable VEXA_OPEN is opened (its folder is remembered) instead of the argument.
VEXA_OPEN=$home/b/two.vexa "$vexa" --headless "$home/a/one.vexa" 2>/dev/null &
pid=$!
wait_for 30 running || fail "the editor did not start"
wait_for 30 grep -q "\"lastDir\":\"$home/b\"" "$prefs" || fail "VEXA_OPEN was not opened: $(cat "$prefs" 2>&1)"

# 3. A second launch hands its file to the running editor and ends at once.
"$vexa" --headless "$home/c/three.vexa" || fail "the second launch failed"
wait_for 30 grep -q "\"lastDir\":\"$home/c\"" "$prefs" || fail "the second launch's file did not arrive"
stop $pid
[[ -e $home/.vexa/instance.sock ]] && fail "the instance socket was left behind"

# 4. --mcp-stdio anywhere runs the relay only: no editor, no instance lock taken.
out=$(echo '{"jsonrpc":"2.0","id":7,"method":"ping"}' | "$vexa" --headless --mcp-stdio 2>&1)
[[ $out == '{"jsonrpc":"2.0","id":7,"error":{"code":-32000,"message":"Vexa is not running. Open the Vexa app, then try again."}}' ]] \
  || fail "relay answered: $out"

# 5. Without a display the window mode falls back to headless and says so.
"$vexa" 2>"$home/err2" &
pid=$!
wait_for 30 running || fail "the editor did not start without a display"
grep -q '^\[vexa\] no display found; running without a window' "$home/err2" || fail "no fallback line: $(cat "$home/err2")"
stop $pid

# 6. --version and --help.
[[ $("$vexa" --version) == "vexa 0.0.23" ]] || fail "--version"
"$vexa" --help | grep -q -- '--headless' || fail "--help"
echo PASS
