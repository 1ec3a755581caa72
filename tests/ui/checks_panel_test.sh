#!/usr/bin/env bash
# The checks panel under Xvfb (tests/ui/fixtures/checks.json): a phone screen
# with a 30 × 30 red back button (a tap target too small) and a gap off the
# spacing scale. The panel must list them (the host log says how many it
# found), mark the button on the canvas with a Standards dot beside its corner,
# keep the score in the document's trend, and its first fix button, "Grow to
# 44 × 44", must grow the red button as one undo step (Ctrl+Z shrinks it
# again). "Export a design report" then writes the report where the save
# dialog is told.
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
box "$SHOTS/checks-panel.png" "#dc2626" >"$WORK/standards-marker"
box "$SHOTS/checks-panel.png" "#7c3aed" >"$WORK/system-marker"
box "$SHOTS/checks-panel.png" "#ff0000" >"$WORK/button"
# The first finding's fix button: the panel's first row is the screen, then the
# kind, then the finding with its buttons under the message.
xdotool mousemove $FIX_X $FIX_Y click 1; sleep 1.5
import -window root "$SHOTS/checks-fixed.png"
box "$SHOTS/checks-fixed.png" "#ff0000" >"$WORK/after"
xdotool key ctrl+z; sleep 1
import -window root "$SHOTS/checks-undone.png"
box "$SHOTS/checks-undone.png" "#ff0000" >"$WORK/undone"
# The report: its save dialog takes a whole path in the name field.
xdotool mousemove $REPORT_X $REPORT_Y click 1; sleep 2
import -window root "$SHOTS/checks-report-dialog.png"
xdotool key ctrl+a; xdotool type --delay 20 "$WORK/report"; xdotool key Return; sleep 1.5
import -window root "$SHOTS/checks-report-saved.png"
kill -TERM $p; wait $p
SCRIPT

WORK=$work VEXA=$vexa DESIGN=$design SHOTS=$shots FIX_X=${FIX_X:-1210} FIX_Y=${FIX_Y:-652} \
  REPORT_X=${REPORT_X:-1290} REPORT_Y=${REPORT_Y:-893} \
  flock /tmp/vexa-xvfb.lock xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/run.sh"
before=$(cat "$work/before" 2>/dev/null)
[[ $before =~ ^30x30 ]] || fail "the red button is not drawn as 30 × 30 ($before): $(tail -5 "$work/run.log")"
log=$(cat "$work"/home/.vexa/vexa.log 2>/dev/null)
[[ $log == *"checks: 2 issues"* ]] || fail "the panel did not report its findings: $(grep checks: <<<"$log" | tail -3)"
after=$(cat "$work/after" 2>/dev/null)
[[ $after =~ ^44x44 ]] || fail "the fix button did not grow the button to 44 × 44 ($after)"
undone=$(cat "$work/undone" 2>/dev/null)
[[ $undone =~ ^30x30 ]] || fail "undo did not take the fix back in one step ($undone)"
# The marker: a dot of about 10 px just right of and above the button's
# top-right corner (geometry WxH+X+Y of the colour's pixels).
read -r bw bh bx by < <(sed -E 's/[x+]/ /g' "$work/button")
marker=$(cat "$work/standards-marker")
read -r mw mh mx my < <(sed -E 's/[x+]/ /g' <<<"$marker")
((mw >= 7 && mw <= 12 && mh >= 7 && mh <= 12)) || fail "no Standards marker of about 10 px ($marker)"
((mx >= bx + bw && mx <= bx + bw + 6 && my + mh <= by + 1 && my + mh >= by - 6)) ||
  fail "the Standards marker ($marker) is not beside the button's corner ($(cat "$work/button"))"
[[ $(cat "$work/system-marker") =~ ^([7-9]|1[0-2])x ]] ||
  fail "the gap off the scale has no Your system marker ($(cat "$work/system-marker"))"
trend=$(find "$work/home" -name checks-trends.json -exec cat {} + 2>/dev/null)
[[ $trend == *'vexa.lens.trend.checks01'* ]] || fail "the score trend was not kept: $trend"
report=$(cat "$work/report.html" 2>/dev/null)
[[ $report == *'<title>Design report · checks</title>'* ]] ||
  fail "the design report was not written to $work/report.html ($(ls "$work"))"
echo "PASS (screenshots: $shots/checks-*.png)"
