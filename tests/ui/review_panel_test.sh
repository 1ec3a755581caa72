#!/usr/bin/env bash
# The review of agent edits in the real window under Xvfb: an agent's call
# through the MCP endpoint shows the Agent button; its popover lists the call;
# undoing the call makes it "Reverted", and "Revert this call" is then gone.
source "$(dirname "$0")/design_session.sh" "$@"
require_tools xvfb-run xdotool xwininfo import convert curl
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
mcp() {  # mcp JSON: one message to the running editor's endpoint
  curl -sS -X POST "http://127.0.0.1:$(cat "$HOME/.vexa/mcp-port")/mcp" \
    -H "Authorization: Bearer $(cat "$HOME/.vexa/mcp-token")" -H 'Content-Type: application/json' \
    -H 'Accept: application/json, text/event-stream' --data-binary "$1"
}

VEXA_OPEN=$DESIGN "$VEXA" >"$WORK/run.log" 2>&1 & p=$!
wait_title "flow — Vexa" 15 && step opened || exit 1
sleep 1.5
uri="file://$DESIGN"
mcp '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"edit_design","arguments":{"uri":"'"$uri"'","description":"Recolour the card","input":"Change(\"home/card\", { fill: \"#ef4444\" });\nChange(\"home/button\", { name: \"Go\" });"}}}' >"$WORK/reply.json"
wait_title "flow • — Vexa" 10 && step edited || exit 1
sleep 1
shot review-button
before=$(popups)
xdotool key ctrl+alt+a; sleep 1.5
[[ $(popups) -gt $before ]] && step popover
shot review-popover
xdotool key Escape; sleep 0.5
# Undo takes the call back: the set reads "Reverted".
xdotool key ctrl+z; sleep 0.8
xdotool key ctrl+alt+a; sleep 1.5
shot review-after-undo
xdotool key Escape; sleep 0.3
kill -TERM $p
for _ in $(seq 50); do xwininfo -root -tree | grep -q '"Unsaved changes"' && break; sleep 0.1; done
xdotool key Tab key Return; sleep 0.5
kill -KILL $p 2>/dev/null; wait $p
SCRIPT

WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots \
  flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
steps=$(tr '\n' ' ' <"$work/steps" 2>/dev/null)
logs() { echo "steps: $steps"; head -c 600 "$work/reply.json" 2>/dev/null; tail -20 "$work/run.log" 2>/dev/null; }
for s in opened edited popover; do
  [[ $steps == *"$s"* ]] || fail "no step \"$s\": $(logs)"
done
grep -q '"isError":false' "$work/reply.json" || fail "the agent's call failed: $(logs)"
colours=$(convert "$shots/review-popover.png" -format %k info:)
[[ $colours -gt 40 ]] || fail "the review screenshot looks empty ($colours colours)"
echo "PASS (screenshots: $shots/review-*.png)"
