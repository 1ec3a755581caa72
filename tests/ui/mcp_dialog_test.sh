#!/usr/bin/env bash
# The MCP button in the real window under Xvfb: its green dot shows the running
# endpoint, a click opens the "MCP connection" dialog, Escape closes it.
# Screenshots are kept in the build folder.
set -u
vexa=$1
shots=$2
fail() { echo "FAIL: $*"; exit 1; }
for tool in xvfb-run xdotool xwininfo import convert; do
  command -v $tool >/dev/null || fail "$tool is not installed"
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$shots"
export VEXA_BIN=$vexa VEXA_HOME=$home SHOTS=$shots
flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  steps=$VEXA_HOME/steps
  HOME=$VEXA_HOME XDG_CONFIG_HOME=$VEXA_HOME/.config "$VEXA_BIN" >"$VEXA_HOME/log" 2>&1 & p=$!
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q "Untitled — Vexa" && break
    sleep 0.1
  done
  sleep 1.5
  import -window root "$SHOTS/mcp-closed.png"
  # The button is where its green dot is, in the top bar.
  dot=$(convert "$SHOTS/mcp-closed.png" -crop 1600x60+0+0 +repage txt:- | grep -i "#3ECF6E" | head -1 | cut -d: -f1)
  echo "dot $dot" >> $steps
  if [[ -n $dot ]]; then
    xdotool mousemove $((${dot%,*} + 15)) ${dot#*,} click 1
    sleep 1
    popup=$(xwininfo -root -tree | grep -E "\"vexa\" \"vexa\"\)  [0-9]+x[0-9]+" | grep -v "1440x920" | head -1)
    echo "popup $popup" >> $steps
    import -window root "$SHOTS/mcp-dialog.png"
    id=$(echo "$popup" | awk "{print \$1}")
    [[ -n $id ]] && echo "open $(xwininfo -id $id | grep "Map State")" >> $steps
    xdotool key Escape
    sleep 0.5
    [[ -n $id ]] && echo "after $(xwininfo -id $id 2>&1 | grep -E "Map State|BadWindow")" >> $steps
  fi
  kill -TERM $p; wait $p; echo "exit $?" >> "$VEXA_HOME/log"'
steps=$(cat "$home/steps" 2>/dev/null)
grep -q "^dot [0-9]" <<<"$steps" || fail "no green dot in the top bar: the endpoint is not shown as running ($(cat "$home/log"))"
[[ $(grep "^popup" <<<"$steps") =~ \)\ +([0-9]+)x([0-9]+)\+ ]] || fail "the dialog did not open: $steps"
(( BASH_REMATCH[1] >= 560 && BASH_REMATCH[2] >= 400 )) || fail "the dialog is too small: $steps"
grep -q "^open .*IsViewable" <<<"$steps" || fail "the dialog is not shown: $steps"
grep -q "^after .*\(IsUnMapped\|BadWindow\)" <<<"$steps" || fail "Escape did not close the dialog: $steps"
grep -q '^exit 0$' "$home/log" || fail "the window did not close cleanly: $(cat "$home/log")"
colours=$(convert "$shots/mcp-dialog.png" -format %k info:)
[[ $colours -gt 20 ]] || fail "the dialog screenshot looks empty ($colours colours)"
echo "PASS (screenshots: $shots/mcp-closed.png $shots/mcp-dialog.png)"
