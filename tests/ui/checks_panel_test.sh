#!/usr/bin/env bash
# The checks panel under Xvfb (tests/ui/fixtures/checks.json): a phone screen
# with a 30 × 30 red back button (a tap target too small) and a gap off the
# spacing scale. The panel must list them (the host log says
# how many it found) and its first fix button, "Grow to 44 × 44", must grow
# the red button on the canvas as one undo step (Ctrl+Z shrinks it again).
source "$(dirname "$0")/design_session.sh" "$@"
require_tools xvfb-run xdotool xwininfo import convert
convert_fixture checks

cat >"$work/run.sh" <<'SCRIPT'
set -u
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
title() { xwininfo -root -tree 2>/dev/null | grep -o '"[^"]* — Vexa"' | head -1 | tr -d '"'; }
box() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format %@ info:; }
VEXA_OPEN=$DESIGN "$VEXA" >"$WORK/run.log" 2>&1 & p=$!
for _ in $(seq 150); do [[ $(title) == "checks — Vexa" ]] && break; sleep 0.1; done
[[ $(title) == "checks — Vexa" ]] || exit 1
last=
for _ in $(seq 40); do
  sleep 0.25
  import -window root "$SHOTS/checks-panel.png"
  now=$(box "$SHOTS/checks-panel.png" "#ff0000")
  [[ $now =~ ^30x30 && $now == "$last" ]] && break
  last=$now
done
echo "$now" >"$WORK/before"
sleep 2
import -window root "$SHOTS/checks-panel.png"
# The first finding's fix button: the panel's first row is the screen, then the
# kind, then the finding with its buttons under the message.
xdotool mousemove $FIX_X $FIX_Y click 1; sleep 1.5
import -window root "$SHOTS/checks-fixed.png"
box "$SHOTS/checks-fixed.png" "#ff0000" >"$WORK/after"
xdotool key ctrl+z; sleep 1
import -window root "$SHOTS/checks-undone.png"
box "$SHOTS/checks-undone.png" "#ff0000" >"$WORK/undone"
kill -TERM $p; wait $p
SCRIPT

WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots FIX_X=${FIX_X:-1210} FIX_Y=${FIX_Y:-652} \
  flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
before=$(cat "$work/before" 2>/dev/null)
[[ $before =~ ^30x30 ]] || fail "the red button is not drawn as 30 × 30 ($before): $(tail -5 "$work/run.log")"
log=$(cat "$work"/home/.vexa/vexa.log 2>/dev/null)
[[ $log == *"checks: 2 issues"* ]] || fail "the panel did not report its findings: $(grep checks: <<<"$log" | tail -3)"
after=$(cat "$work/after" 2>/dev/null)
[[ $after =~ ^44x44 ]] || fail "the fix button did not grow the button to 44 × 44 ($after)"
undone=$(cat "$work/undone" 2>/dev/null)
[[ $undone =~ ^30x30 ]] || fail "undo did not take the fix back in one step ($undone)"
echo "PASS (screenshots: $shots/checks-*.png)"
