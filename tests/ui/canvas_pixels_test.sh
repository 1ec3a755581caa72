#!/usr/bin/env bash
# The canvas draws the design itself, under Xvfb: a screen with automatic
# layout, text, a gradient, a shadow, icons and a picture (tests/ui/fixtures/
# rich.json). The screenshot is measured where the layout puts each layer;
# the selection outline must be crisp (whole pixels of the accent colour); a
# save writes the boxes the canvas laid out into the file's layout cache.
source "$(dirname "$0")/design_session.sh" "$@"
require_tools xvfb-run xdotool xwininfo import convert unzip bc
convert_fixture rich

cat >"$work/run.sh" <<'SCRIPT'
set -u
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
title() { xwininfo -root -tree 2>/dev/null | grep -o '"[^"]* — Vexa"' | head -1 | tr -d '"'; }
step() { echo "$1" >>"$WORK/steps"; }
VEXA_OPEN=$DESIGN "$VEXA" >"$WORK/run.log" 2>&1 & p=$!
for _ in $(seq 150); do [[ $(title) == "rich — Vexa" ]] && break; sleep 0.1; done
[[ $(title) == "rich — Vexa" ]] && step opened || exit 1
# Shoot until the button's green is on screen and the picture has arrived.
for _ in $(seq 40); do
  sleep 0.25
  import -window root "$SHOTS/canvas-rich.png"
  green=$(convert "$SHOTS/canvas-rich.png" -fill black +opaque "#16a34a" -fill white -opaque "#16a34a" \
    -format "%[fx:round(mean*w*h)]" info:)
  photo=$(convert "$SHOTS/canvas-rich.png" -fill black +opaque "#f43f5e" -fill white -opaque "#f43f5e" \
    -format "%[fx:round(mean*w*h)]" info:)
  [[ $green -gt 2000 && $photo -gt 200 ]] && break
done
step drawn
# The screen's empty lower part: a click selects the screen.
echo "$CLICK" | { read -r cx cy; xdotool mousemove "$cx" "$cy" click 1; }
sleep 0.6
import -window root "$SHOTS/canvas-rich-selected.png"
xdotool key ctrl+s
for _ in $(seq 50); do unzip -l "$DESIGN" 2>/dev/null | grep -q cache/layout.xml && break; sleep 0.1; done
step saved
kill -TERM $p; wait $p
SCRIPT

probe() {  # probe SHOT → "left top scale" of the screen (390 × 844, background #f8fafc)
  local box
  box=$(convert "$1" -fill black +opaque "#f8fafc" -fill white -opaque "#f8fafc" -format %@ info:)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  echo "${BASH_REMATCH[3]} ${BASH_REMATCH[4]} $(echo "${BASH_REMATCH[2]} / 844" | bc -l)"
}
# The 1440 × 920 window fits the screen into the middle of the canvas; the
# click lands in the screen's empty lower part (checked on the shot below).
WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots CLICK="620 780" \
  flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
steps=$(tr '\n' ' ' <"$work/steps" 2>/dev/null)
[[ $steps == *"drawn"* ]] || fail "the design did not open: $steps $(tail -5 "$work/run.log")"

shot=$shots/canvas-rich.png
read -r left top scale < <(probe "$shot") || fail "the screen's background is not on the screenshot"
# A world point of the screen → the screenshot's pixel.
px() { printf '%.0f %.0f' "$(echo "$left + $1 * $scale" | bc -l)" "$(echo "$top + $2 * $scale" | bc -l)"; }
rgb() {  # rgb SHOT X Y → "r g b"
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}
near() {  # near "r g b" "#rrggbb" tolerance
  local r g b; read -r r g b <<<"$1"
  local hex=${2#\#}
  local er=$((16#${hex:0:2})) eg=$((16#${hex:2:2})) eb=$((16#${hex:4:2}))
  (( ${r#-} - er <= $3 && er - r <= $3 && g - eg <= $3 && eg - g <= $3 && b - eb <= $3 && eb - b <= $3 ))
}
at() { rgb "$shot" $(px "$1" "$2"); }

# The scale is the fitted zoom: the screen is 390 wide too.
width=$(convert "$shot" -fill black +opaque "#f8fafc" -fill white -opaque "#f8fafc" -format %@ info: | cut -dx -f1)
(( $(echo "($width / $scale - 390)^2 < 16" | bc -l) )) || fail "the screen is $width px wide at scale $scale"

# The picture, laid out in the card (padding 16, centred): its two halves.
near "$(at 60 324)" "#10b981" 4 || fail "the picture's left half is $(at 60 324)"
near "$(at 100 324)" "#f43f5e" 4 || fail "the picture's right half is $(at 100 324)"
# The button below the card, by automatic layout at y 400.
near "$(at 70 426)" "#16a34a" 2 || fail "the button is $(at 70 426)"
# The hero's gradient runs between its two colours across its width.
a=$(at 34 168) b=$(at 356 168) m=$(at 195 168)
{ near "$a" "#f97316" 40 && near "$b" "#7c3aed" 40; } || { near "$a" "#7c3aed" 40 && near "$b" "#f97316" 40; } ||
  fail "the gradient's ends are $a and $b"
near "$m" "#f97316" 40 || near "$m" "#7c3aed" 40 && fail "the gradient's middle ($m) is one of its ends"
# The card's shadow darkens the background just below the card.
read -r r g b <<<"$(at 195 390)"
(( r < 240 && g < 242 && b < 244 )) || fail "no shadow below the card ($r $g $b)"
near "$(at 195 830)" "#f8fafc" 0 || fail "the background far from the card is $(at 195 830)"
# Text and icons are drawn: dark title pixels, blue icon pixels.
count() {  # count SHOT X0 Y0 X1 Y1 COLOUR FUZZ → pixels near the colour in the world rectangle
  read -r x0 y0 <<<"$(px "$2" "$3")"; read -r x1 y1 <<<"$(px "$4" "$5")"
  convert "$1" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -fuzz "$7" -fill white -opaque "$6" \
    -fill black +opaque white -format "%[fx:round(mean*w*h)]" info:
}
title_px=$(count "$shot" 64 24 260 72 "#0f172a" 8%)
[[ $title_px -gt 150 ]] || fail "the title text is not drawn ($title_px dark pixels)"
icon_px=$(count "$shot" 24 34 52 62 "#2563eb" 8%)
[[ $icon_px -gt 30 ]] || fail "the home icon is not drawn ($icon_px blue pixels)"

# The selection outline: at least a whole column of exact accent pixels along
# the screen's left edge (a blurred line has none of the exact colour).
sel=$shots/canvas-rich-selected.png
read -r x0 _ <<<"$(px 0 0)"
edge=$(convert "$sel" -crop "7x$(printf '%.0f' "$(echo "844 * $scale" | bc -l)")+$((x0 - 3))+$(printf '%.0f' "$top")" +repage \
  -fill white -opaque "#0d99ff" -fill black +opaque white -format "%[fx:round(mean*w*h)]" info:)
screen_h=$(printf '%.0f' "$(echo "844 * $scale" | bc -l)")
[[ $edge -ge $((screen_h * 9 / 10)) ]] || fail "the selection outline is not crisp ($edge accent pixels along $screen_h)"

# The save wrote the boxes the canvas laid out.
[[ $steps == *"saved"* ]] || fail "the save did not finish"
cache=$(unzip -p "$design" cache/layout.xml 2>/dev/null)
[[ $cache == *'uid="rb00000000000014" x="24" y="400" w="342" h="52"'* ]] ||
  fail "the layout cache lacks the button's box: ${cache:0:400}"
[[ $cache == *'uid="rb00000000000131" x="40" y="294" w="80" h="60"'* ]] ||
  fail "the layout cache lacks the picture's box: ${cache:0:400}"
echo "PASS (screenshots: $shots/canvas-rich*.png)"
