#!/usr/bin/env bash
# The version history in the real window under Xvfb: two saves make two
# versions, the History popover lists them with a thumbnail, restoring the
# first is one undo step, and saving then writes the first state again.
source "$(dirname "$0")/design_session.sh" "$@"
require_tools xvfb-run xdotool xwininfo import convert python3
convert_fixture flow "$work/designs"

cat >"$work/run.sh" <<'SCRIPT'
set -u
cd "$WORK"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
title() { xwininfo -root -tree 2>/dev/null | grep -o '"[^"]* — Vexa"' | head -1 | tr -d '"'; }
wait_title() {  # wait_title TEXT SECONDS
  for _ in $(seq $(($2 * 10))); do [[ $(title) == "$1" ]] && return 0; sleep 0.1; done
  echo "title is \"$(title)\", expected \"$1\"" >>"$WORK/steps"; return 1
}
step() { echo "$1" >>"$WORK/steps"; }
shot() { import -window root "$SHOTS/$1.png"; }
popups() { xwininfo -root -tree | grep -cE '"vexa" "vexa"\)  [0-9]+x[0-9]+' ; }

VEXA_OPEN=$DESIGN "$VEXA" >"$WORK/run.log" 2>&1 & p=$!
wait_title "flow — Vexa" 15 && step opened || exit 1
sleep 1.5
# Version 1: the design as it came.
xdotool key ctrl+s; sleep 1
cp "$DESIGN" "$WORK/first.vexa"
# Version 2: a layer dragged away.
xdotool mousemove 520 600 click 1; sleep 0.4
xdotool mousemove 520 600 mousedown 1; sleep 0.2
for i in $(seq 12); do xdotool mousemove $((520 + i * 9)) $((600 + i * 4)); sleep 0.04; done
xdotool mouseup 1
wait_title "flow • — Vexa" 5 && step dragged || exit 1
xdotool key ctrl+s
wait_title "flow — Vexa" 5 && step saved || exit 1
before=$(popups)
xdotool key ctrl+alt+h; sleep 1.5
[[ $(popups) -gt $before ]] && step popover
shot history-popover
# The newest is selected; the one below it is the first version.
xdotool key Down; sleep 1
shot history-first-selected
xdotool key Return
wait_title "flow • — Vexa" 5 && step restored || exit 1
sleep 0.5
shot history-restored
xdotool key ctrl+s
wait_title "flow — Vexa" 5 && step saved-restored || exit 1
cp "$DESIGN" "$WORK/restored.vexa"
# Undo takes the restore back in one step.
xdotool key ctrl+z
wait_title "flow • — Vexa" 5 && step undone || exit 1
xdotool key ctrl+s
wait_title "flow — Vexa" 5 || exit 1
cp "$DESIGN" "$WORK/undone.vexa"
kill -TERM $p; wait $p; echo "exit $?" >>"$WORK/steps"
SCRIPT

WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots \
  flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
steps=$(tr '\n' ' ' <"$work/steps" 2>/dev/null)
logs() { echo "steps: $steps"; tail -20 "$work/run.log" 2>/dev/null; }
for s in opened dragged saved popover restored saved-restored undone "exit 0"; do
  [[ $steps == *"$s"* ]] || fail "no step \"$s\": $(logs)"
done
# The screens of a package, to compare states.
screens() {
  python3 - "$1" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print("".join(z.read(n).decode() for n in sorted(z.namelist()) if n.startswith("screens/")))
PY
}
[[ $(screens "$work/restored.vexa") == "$(screens "$work/first.vexa")" ]] ||
  fail "restoring version 1 did not bring back the first state"
[[ $(screens "$work/undone.vexa") != "$(screens "$work/first.vexa")" ]] ||
  fail "undo did not take the restore back"
# The popover shows the list and a thumbnail: many colours where it opened.
colours=$(convert "$shots/history-popover.png" -format %k info:)
[[ $colours -gt 40 ]] || fail "the history screenshot looks empty ($colours colours)"
echo "PASS (screenshots: $shots/history-*.png)"
