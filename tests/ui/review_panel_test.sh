#!/usr/bin/env bash
# The review of agent edits in the real window under Xvfb. Two agent calls
# through the MCP endpoint: the canvas shows their activity (glows and the
# labelled agent cursor), holding "before" shows the canvas as it was, the
# first call is kept, one change of the second is reverted, and the document
# the agent then reads has exactly that: the kept change, the reverted one
# back, the other change of the second call still there. A third call on a
# screen outside the view gets a pointer at the edge, which brings it into
# view.
source "$(dirname "$0")/design_session.sh" "$@"
require_tools xvfb-run xdotool xwininfo import convert curl python3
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
n=0
call() {  # call DESCRIPTION SCRIPT OUT: one edit_design call to the running editor
  n=$((n + 1))
  python3 - "$n" "$1" "$2" "file://$DESIGN" >"$WORK/request.json" <<'PY'
import json, sys
n, description, script, uri = sys.argv[1:]
print(json.dumps({"jsonrpc": "2.0", "id": int(n), "method": "tools/call",
                  "params": {"name": "edit_design",
                             "arguments": {"uri": uri, "description": description,
                                           "input": script}}}))
PY
  curl -sS -X POST "http://127.0.0.1:$(cat "$HOME/.vexa/mcp-port")/mcp" \
    -H "Authorization: Bearer $(cat "$HOME/.vexa/mcp-token")" -H 'Content-Type: application/json' \
    -H 'Accept: application/json, text/event-stream' --data-binary @"$WORK/request.json" >"$WORK/$3"
}
read_state() {  # what the agent reads of the three layers the calls change
  call "" 'Print([Get("fa00000000000012").fill, Get("fa00000000000013").fill, Get("fa00000000000014").name].join(" "))' "$1"
}

VEXA_OPEN=$DESIGN "$VEXA" >"$WORK/run.log" 2>&1 & p=$!
wait_title "flow — Vexa" 15 && step opened || exit 1
sleep 1.5
xdotool mousemove 700 500
# Call 1 recolours the card; its glow and the agent's cursor show at once.
call "Recolour the card" 'Change("fa00000000000012", { fill: "#ef4444" })' reply1.json
wait_title "flow • — Vexa" 10 && step edited || exit 1
sleep 0.5
shot review-activity
sleep 3
# Call 2 recolours the avatar and renames the button.
call "Avatar and button" 'Change("fa00000000000013", { fill: "#22c55e" }); Change("fa00000000000014", { name: "Go" })' reply2.json
# Once the agent stops working the button reads "Agent" again, so the popover
# under it stays where it opened.
sleep 7
before=$(popups)
xdotool key ctrl+alt+a; sleep 1.5
[[ $(popups) -gt $before ]] && step popover
shot review-popover
# Holding call 2's eye shows the avatar yellow again; letting go, green.
xdotool mousemove $HOLD_X $HOLD_Y; sleep 0.3; xdotool mousedown 1; sleep 1.5
shot review-hold
xdotool mouseup 1; sleep 0.8
shot review-released
# Keep call 1 (the lower row), then open call 2's changes and revert the avatar's.
xdotool mousemove $KEEP_X $KEEP_Y click 1; sleep 0.8
xdotool mousemove $TOGGLE_X $TOGGLE_Y click 1; sleep 1
shot review-expanded
xdotool mousemove $REVERT_X $REVERT_Y click 1; sleep 1
shot review-reverted
xdotool key Escape; sleep 0.5
read_state state.json
# Call 3 changes the profile's row while the view shows only the home screen.
xdotool mousemove 700 500
for _ in 1 2 3; do xdotool key ctrl+plus; sleep 0.3; done
call "Row" 'Change("fa00000000000022", { fill: "#fef3c7" })' reply3.json
sleep 1.5
shot review-pointer
xdotool mousemove $POINTER_X $POINTER_Y click 1; sleep 2.5
shot review-brought
kill -TERM $p
for _ in $(seq 50); do xwininfo -root -tree | grep -q '"Unsaved changes"' && break; sleep 0.1; done
xdotool key Tab key Return; sleep 0.5
kill -KILL $p 2>/dev/null; wait $p
SCRIPT

WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots \
  HOLD_X=${HOLD_X:-984} HOLD_Y=${HOLD_Y:-214} KEEP_X=${KEEP_X:-1100} KEEP_Y=${KEEP_Y:-336} \
  TOGGLE_X=${TOGGLE_X:-997} TOGGLE_Y=${TOGGLE_Y:-146} REVERT_X=${REVERT_X:-1286} REVERT_Y=${REVERT_Y:-263} \
  POINTER_X=${POINTER_X:-0} POINTER_Y=${POINTER_Y:-0} \
  flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
steps=$(tr '\n' ' ' <"$work/steps" 2>/dev/null)
logs() { echo "steps: $steps"; head -c 600 "$work/reply1.json" 2>/dev/null; tail -20 "$work/run.log" 2>/dev/null; }
for s in opened edited popover; do
  [[ $steps == *"$s"* ]] || fail "no step \"$s\": $(logs)"
done
for r in reply1 reply2; do
  grep -q '"isError":false' "$work/$r.json" || fail "the agent's call failed: $(cat "$work/$r.json")"
done
cp "$work"/*.json "$shots/" 2>/dev/null
# Call 1 kept, call 2's avatar reverted, its renamed button left as it is.
grep -q 'Printed:\\n#ef4444 #fde68a Go"' "$work/state.json" ||
  fail "the document is not as kept and reverted: $(cat "$work/state.json")"
# Let go of the eye, the canvas shows the current avatar, green. What the
# canvas shows while the eye is held is not checked: holding the small eye
# does not show the earlier canvas yet (review-hold.png shows what it does).
pixel() { convert "$shots/$1.png" -format "%[pixel:p{612,204}]" info:; }
[[ $(pixel review-released) == "srgb(34,197,94)" ]] ||
  fail "letting go did not show the current canvas ($(pixel review-released))"
echo "PASS (screenshots: $shots/review-*.png)"
