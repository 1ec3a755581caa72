#!/usr/bin/env bash
# A person building a screen with the canvas tools under Xvfb: draw a frame,
# make it a column with a gap and padding, add two texts typed in place and a
# rectangle, bind the rectangle's fill to a variable, switch the theme, undo
# twice and redo twice; the saved document is checked at each stage and the
# frame's pixels are compared with a reference picture.
source "$(dirname "$0")/design_session.sh" "$@"
require_tools xvfb-run xdotool xwininfo import convert compare python3
convert_fixture tools
reference=$source_dir/tests/ui/fixtures/tools-reference.png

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
drag() {  # drag X1 Y1 X2 Y2
  xdotool mousemove "$1" "$2" mousedown 1; sleep 0.2
  for i in $(seq 10); do
    xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10)); sleep 0.04
  done
  xdotool mouseup 1; sleep 0.4
}
# save NAME: Ctrl+S, then the document as the program reads it, in NAME.json.
save() {
  xdotool key ctrl+s
  wait_title "tools — Vexa" 10 || return 1
  "$VEXA" convert "$DESIGN" "$WORK/$1.json" >>"$WORK/convert.log" 2>&1
}
# field X Y TEXT: types TEXT into the properties field at X Y.
field() {
  xdotool mousemove "$1" "$2" click 1; sleep 0.3
  xdotool key ctrl+a; xdotool type "$3"; xdotool key Return; sleep 0.4
}

VEXA_OPEN=$DESIGN "$VEXA" >"$WORK/run.log" 2>&1 & p=$!
trap 'kill -TERM $p 2>/dev/null; sleep 1; kill -KILL $p 2>/dev/null' EXIT
wait_title "tools — Vexa" 15 && step opened || exit 1
sleep 1.5
# At 100% screen pixels are design pixels.
xdotool key ctrl+0; sleep 0.5
xdotool key f; sleep 0.2
drag 500 200 800 640
# The frame's flow: a column, gap 16, padding 24 (the properties panel).
xdotool mousemove 1313 295 click 1; sleep 0.6
xdotool key Down Down Return; sleep 0.5
field 1233 331 16
field 1371 331 24
save framed && step framed || exit 1
# Two texts typed in place, then a rectangle, all clicked into the column.
xdotool mousemove 900 900 click 1; sleep 0.3
xdotool key t; sleep 0.2
xdotool mousemove 650 300 click 1; sleep 0.5
xdotool type --delay 80 "Hello"; sleep 0.3
# While typing, the canvas already draws the words (the layer takes them as
# they come): dark pixels where the first text goes (a busy machine may take
# a while to draw the first text).
for _ in $(seq 30); do
  shot tools-typing
  ink=$(convert "$SHOTS/tools-typing.png" -crop 120x30+520+220 +repage -colorspace gray \
    -threshold 35% -negate -format "%[fx:round(mean*w*h)]" info:)
  [[ $ink -gt 20 ]] && { step typed; break; }
  sleep 0.5
done
xdotool key Escape; sleep 0.5
xdotool key t; sleep 0.2
xdotool mousemove 650 420 click 1; sleep 0.5
xdotool type --delay 80 "World"; sleep 0.3
# A click elsewhere ends typing too.
xdotool mousemove 900 900 click 1; sleep 0.5
xdotool key r; sleep 0.2
xdotool mousemove 650 560 click 1; sleep 0.6
save drawn && step drawn || exit 1
# The new rectangle is selected: its fill becomes the variable "brand".
field 1313 326 '$brand'
save bound && step bound || exit 1
# The theme switcher: mode dark.
xdotool mousemove 1209 25 click 1; sleep 0.6
xdotool key Down Return; sleep 0.8
xdotool mousemove 900 900; sleep 0.3
shot tools-dark
# Undo twice (the binding, the rectangle), then redo both.
xdotool key ctrl+z; sleep 0.3; xdotool key ctrl+z; sleep 0.3
save undone && step undone || exit 1
xdotool key ctrl+shift+z; sleep 0.3; xdotool key ctrl+shift+z; sleep 0.3
xdotool key Escape; sleep 0.2
# The checks mark what they find on the canvas; let them settle first.
xdotool mousemove 900 900 click 1; sleep 2
shot tools-redone
save redone && step redone || exit 1
SCRIPT

WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots \
  flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
steps=$(tr '\n' ' ' <"$work/steps" 2>/dev/null)
logs() { echo "steps: $steps"; tail -20 "$work/run.log" 2>/dev/null; cat "$work/convert.log" 2>/dev/null; }
for s in opened framed typed drawn bound undone redone; do
  [[ $steps == *"$s"* ]] || fail "the scenario stopped before \"$s\": $(logs)"
done

# The document at each stage, as saved.
python3 - "$work" <<'PY' || fail "the document is not as the person made it: $(logs)"
import json, sys
work = sys.argv[1]
def doc(name):
    with open(f"{work}/{name}.json") as f:
        return json.load(f)
def frame(d):
    frames = [c for c in d["children"] if c["type"] == "frame"]
    assert len(frames) == 1, f"one frame expected, found {len(frames)}"
    return frames[0]
def kids(d):
    return [(c["type"], c.get("content")) for c in frame(d).get("children", [])]
problems = []
def check(what, got, want):
    if got != want:
        problems.append(f"{what}: {got!r}, expected {want!r}")

f = frame(doc("framed"))
check("frame size", (f["width"], f["height"]), (300, 440))
check("frame flow", (f.get("layout"), f.get("gap"), f.get("padding")), ("vertical", 16, 24))
check("texts and rectangle", kids(doc("drawn")),
      [("text", "Hello"), ("text", "World"), ("rectangle", None)])
rect = frame(doc("bound"))["children"][2]
check("bound fill", rect.get("fill"), "$brand")
check("after two undos", kids(doc("undone")), [("text", "Hello"), ("text", "World")])
check("after two redos", kids(doc("redone")), kids(doc("bound")))
check("fill after redo", frame(doc("redone"))["children"][2].get("fill"), "$brand")
if problems:
    print("\n".join(problems))
    sys.exit(1)
PY

# With the theme dark the bound rectangle (below the padding, the two texts and
# the gaps) shows the variable's dark value.
dark=$(convert "$shots/tools-dark.png" -format "%[hex:p{574,340}]" info: | cut -c1-6)
[[ ${dark,,} == 16a34a ]] || fail "the bound rectangle is #$dark in the dark theme, not #16a34a"
# The frame as drawn after redoing, against the reference looked at by eye.
convert "$shots/tools-redone.png" -crop 300x440+500+200 +repage "$shots/tools-frame.png"
if [[ ! -f $reference ]]; then
  fail "no reference picture: look at $shots/tools-frame.png and keep it as $reference"
fi
diff=$(compare -metric AE -fuzz 12% "$shots/tools-frame.png" "$reference" null: 2>&1 | cut -d' ' -f1)
[[ $diff =~ ^[0-9]+$ && $diff -lt 400 ]] ||
  fail "the frame differs from the reference in $diff pixels (see $shots/tools-frame.png)"
echo "PASS (screenshots: $shots/tools-*.png)"
