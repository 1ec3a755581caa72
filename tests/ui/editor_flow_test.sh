#!/usr/bin/env bash
# A person's first session with the real window under Xvfb: open a design, see
# it drawn, select and drag a layer, undo, save, edit again, quit and answer
# the unsaved-changes question, then start again and get the session back.
source "$(dirname "$0")/design_session.sh" "$@"
require_tools xvfb-run xdotool xwininfo import convert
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

VEXA_OPEN=$DESIGN "$VEXA" >"$WORK/run1.log" 2>&1 & p=$!
wait_title "flow — Vexa" 15 && step opened || exit 1
sleep 1.5
shot flow-opened
# The first screen sits in the middle of the canvas after the fit.
xdotool mousemove 520 600 click 1; sleep 0.4
xdotool mousemove 520 600 mousedown 1; sleep 0.2
for i in $(seq 12); do xdotool mousemove $((520 + i * 7)) $((600 + i * 3)); sleep 0.04; done
xdotool mouseup 1
wait_title "flow • — Vexa" 5 && step dragged || exit 1
shot flow-dragged
xdotool key ctrl+z; sleep 0.5
shot flow-undone
xdotool key ctrl+s
wait_title "flow — Vexa" 5 && step saved || exit 1
# Edit again and quit: the question comes up and Save is the default answer.
xdotool mousemove 520 600 mousedown 1; sleep 0.2
for i in $(seq 10); do xdotool mousemove $((520 - i * 6)) 600; sleep 0.04; done
xdotool mouseup 1
wait_title "flow • — Vexa" 5 && step edited || exit 1
kill -TERM $p
for _ in $(seq 50); do xwininfo -root -tree | grep -q '"Unsaved changes"' && break; sleep 0.1; done
xwininfo -root -tree | grep -q '"Unsaved changes"' && step asked || exit 1
shot flow-unsaved-question
xdotool key Return
wait $p; echo "exit $?" >>"$WORK/steps"
# The next start brings the file back.
"$VEXA" >"$WORK/run2.log" 2>&1 & p=$!
wait_title "flow — Vexa" 15 && step restored || exit 1
sleep 1
shot flow-restored
kill -TERM $p; wait $p
SCRIPT

before=$(md5sum <"$design")
WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots \
  flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
steps=$(tr '\n' ' ' <"$work/steps" 2>/dev/null)
logs() { echo "steps: $steps"; cat "$work"/run*.log 2>/dev/null | tail -20; }
[[ $steps == *"opened"* ]] || fail "the design did not open: $(logs)"
[[ $steps == *"dragged"* ]] || fail "dragging a layer did not make the document dirty: $(logs)"
[[ $steps == *"saved"* ]] || fail "Ctrl+S did not save: $(logs)"
[[ $steps == *"asked"* ]] || fail "quitting with unsaved changes did not ask: $(logs)"
[[ $steps == *"exit 0"* ]] || fail "answering Save did not end the program cleanly: $(logs)"
[[ $steps == *"restored"* ]] || fail "the next start did not bring the file back: $(logs)"
[[ $(md5sum <"$design") != "$before" ]] || fail "the file was never written"

# The design is drawn: the header's indigo covers a good part of the first shot.
indigo=$(convert "$shots/flow-opened.png" -fill black +opaque "#4f46e5" -fill white -opaque "#4f46e5" \
  -format "%[fx:round(mean*w*h)]" info:)
[[ $indigo -gt 20000 ]] || fail "the design is not drawn (only $indigo indigo pixels)"
# Each layer is where the design puts it: the indigo spans the Home screen's
# header and button (x 0–390, y 0–812), which places every other point.
box=$(convert "$shots/flow-opened.png" -fill black +opaque "#4f46e5" -fill white -opaque "#4f46e5" -format %@ info:)
[[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no indigo on the canvas ($box)"
w=${BASH_REMATCH[1]} left=${BASH_REMATCH[3]} top=${BASH_REMATCH[4]}
colour_at() {  # colour_at WORLD_X WORLD_Y → #rrggbb on the first shot
  local x y
  x=$(printf '%.0f' "$(echo "$left + $1 * $w / 390" | bc -l)")
  y=$(printf '%.0f' "$(echo "$top + $2 * $w / 390" | bc -l)")
  convert "$shots/flow-opened.png" -format "#%[hex:p{$x,$y}]" info: | tr 'A-F' 'a-f' | cut -c1-7
}
for probe in "334 68 #fde68a Avatar" "195 254 #eef2ff Card" "195 500 #ffffff Home" "665 100 #0ea5e9 Banner" \
             "665 600 #f8fafc Profile"; do
  read -r x y want name <<<"$probe"
  got=$(colour_at "$x" "$y")
  [[ $got == "$want" ]] || fail "$name at ($x, $y) is $got, not $want"
done
echo "PASS (screenshots: $shots/flow-*.png)"
