#!/usr/bin/env bash
# Shows the real window under Xvfb, checks its title and size, and keeps a screenshot.
set -u
vexa=$1
shots=$2
fail() { echo "FAIL: $*"; exit 1; }
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$shots"
export VEXA_BIN=$vexa VEXA_HOME=$home VEXA_SHOT=$shots/window.png
flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  HOME=$VEXA_HOME XDG_CONFIG_HOME=$VEXA_HOME/.config "$VEXA_BIN" >"$VEXA_HOME/log" 2>&1 & p=$!
  # The window is listed under its title before it takes its size: wait for both.
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q "\"Untitled — Vexa\".*1440x920" && break
    sleep 0.1
  done
  xwininfo -root -tree > "$VEXA_HOME/windows"
  # A mapped window may not be painted yet on a busy machine: shoot until it is.
  for _ in $(seq 30); do
    sleep 0.5
    import -window root "$VEXA_SHOT"
    [[ $(convert "$VEXA_SHOT" -format %k info:) -gt 8 ]] && break
  done
  # The tab shortcuts: a new tab, cycling back, closing a clean tab without a question.
  title() { xwininfo -root -tree 2>/dev/null | grep -o "\"[^\"]* — Vexa\"" | head -1; }
  wait_title() { for _ in $(seq 30); do [[ $(title) == "\"$1\"" ]] && return 0; sleep 0.1; done; return 1; }
  if command -v xdotool >/dev/null; then
    xdotool mousemove 700 500
    xdotool key ctrl+n; wait_title "Untitled 2 — Vexa" && echo "tabs: new" >> "$VEXA_HOME/log"
    xdotool key ctrl+Tab; wait_title "Untitled — Vexa" && echo "tabs: cycled" >> "$VEXA_HOME/log"
    xdotool key ctrl+w; wait_title "Untitled 2 — Vexa" && echo "tabs: closed" >> "$VEXA_HOME/log"
  fi
  kill -TERM $p; wait $p; echo "exit $?" >> "$VEXA_HOME/log"'
grep -q '"Untitled — Vexa".*1440x920' "$home/windows" || fail "no 1440x920 window titled \"Untitled — Vexa\": $(cat "$home/windows") $(cat "$home/log")"
if command -v xdotool >/dev/null; then
  for step in new cycled closed; do
    grep -q "^tabs: $step$" "$home/log" || fail "the tab shortcuts stopped at \"$step\": $(cat "$home/log")"
  done
fi
grep -q '^exit 0$' "$home/log" || fail "the window did not close cleanly: $(cat "$home/log")"
[[ -s $shots/window.png ]] || fail "no screenshot"
# The screenshot shows the editor frame, not an empty screen: many distinct colours.
colours=$(convert "$shots/window.png" -format %k info:)
[[ $colours -gt 8 ]] || fail "the screenshot looks empty ($colours colours)"
echo "PASS (screenshot: $shots/window.png)"
