#!/usr/bin/env bash
# Double clicks reach into instances under Xvfb: a screen holds, in a group, a
# card instance whose body frame holds a red swatch and a badge instance
# (tests/ui/fixtures/instances.json). A click and three double clicks on the
# swatch select the screen, the group, the card and then the body inside the
# card; two more on the badge reach the badge's fill. Each time the outline
# must sit on the layer's edges, and nothing must outline the layer around it.
source "$(dirname "$0")/design_session.sh" "$@"
require_tools xvfb-run xdotool xwininfo import convert
convert_fixture instances

cat >"$work/run.sh" <<'SCRIPT'
set -u
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config
title() { xwininfo -root -tree 2>/dev/null | grep -o '"[^"]* — Vexa"' | head -1 | tr -d '"'; }
box() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format %@ info:; }
VEXA_OPEN=$DESIGN "$VEXA" >"$WORK/run.log" 2>&1 & p=$!
for _ in $(seq 150); do [[ $(title) == "instances — Vexa" ]] && break; sleep 0.1; done
[[ $(title) == "instances — Vexa" ]] || exit 1
# Wait until the swatch stays put (the window has taken its size and fitted).
last=
for _ in $(seq 40); do
  sleep 0.25
  import -window root "$SHOTS/instances.png"
  now=$(box "$SHOTS/instances.png" "#ff0000")
  [[ $now =~ ^30x30 && $now == "$last" ]] && break
  last=$now
done
echo "$now" >"$WORK/swatch"
[[ $now =~ ^30x30\+([0-9]+)\+([0-9]+)$ ]] || exit 1
sx=$((BASH_REMATCH[1] + 15)) sy=$((BASH_REMATCH[2] + 15))
xdotool mousemove $sx $sy click 1; sleep 0.8
for _ in 1 2 3; do xdotool mousemove $sx $sy click --repeat 2 --delay 80 1; sleep 0.8; done
import -window root "$SHOTS/instances-body.png"
# The badge: 20 px right of the swatch's end, 40 × 20.
bx=$((sx + 15 + 20 + 20)) by=$((sy - 5))
for _ in 1 2; do xdotool mousemove $bx $by click --repeat 2 --delay 80 1; sleep 0.8; done
import -window root "$SHOTS/instances-badge.png"
kill -TERM $p; wait $p
SCRIPT

WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
swatch=$(cat "$work/swatch" 2>/dev/null)
[[ $swatch =~ ^30x30\+([0-9]+)\+([0-9]+)$ ]] || fail "the swatch is not drawn as 30 × 30 at 100% ($swatch)"
left=${BASH_REMATCH[1]} top=${BASH_REMATCH[2]}
accent() {  # accent SHOT X Y W H → exact accent pixels in the rectangle
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -fill black +opaque "#0d99ff" -fill white -opaque "#0d99ff" \
    -format "%[fx:round(mean*w*h)]" info:
}
body=$shots/instances-body.png
[[ -f $body ]] || fail "the clicks did not finish: $(tail -5 "$work/run.log")"
# The body (100 × 50 from the swatch's corner): its right edge is outlined...
n=$(accent "$body" $((left + 98)) $((top + 10)) 5 30)
[[ $n -ge 25 ]] || fail "the body inside the card is not outlined ($n accent pixels on its right edge)"
# ...and the card around it (200 × 100, 10 px further out) is not.
n=$(accent "$body" $((left + 187)) $((top + 20)) 6 40)
[[ $n -eq 0 ]] || fail "the card is outlined too ($n accent pixels on its right edge)"
badge=$shots/instances-badge.png
# The badge's fill (40 × 20 at 50 px right of the swatch): its bottom edge.
n=$(accent "$badge" $((left + 55)) $((top + 18)) 30 5)
[[ $n -ge 25 ]] || fail "the badge's fill is not outlined ($n accent pixels on its bottom edge)"
# The body is no longer selected: its bottom edge is clear.
n=$(accent "$badge" $((left + 10)) $((top + 48)) 80 5)
[[ $n -eq 0 ]] || fail "the body still has an outline ($n accent pixels)"
echo "PASS (screenshots: $shots/instances*.png)"
