#!/usr/bin/env bash
# vexa run SCRIPT.js INPUT.vexa [-o OUTPUT.vexa] [--screenshots DIR]
set -euo pipefail
vexa="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export HOME="$dir/home"
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$dir/app.json" <<'JSON'
{"version":"3.0","children":[{"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home",
 "x":0,"y":0,"width":390,"height":844,"fill":"#ffffff","layout":"vertical","children":[
 {"uid":"bbbbbbbbbbbbbbbb","id":"title","type":"text","name":"Title","content":"Hi","fill":"#111111"}]}]}
JSON
"$vexa" convert "$dir/app.json" "$dir/app.vexa" > /dev/null

# A script that changes the file: the reply is printed, the file rewritten in place.
cat > "$dir/edit.js" <<'JS'
Add('home', { type: 'rectangle', name: 'Card', width: 100, height: 40, fill: '#3366ff' });
Change('home/title', { content: 'Hello from a script' });
TakeScreenshot(['home']);
JS
before=$(sha1sum < "$dir/app.vexa")
out=$("$vexa" run "$dir/edit.js" "$dir/app.vexa" --screenshots "$dir/shots") || fail "run exited $?"
grep -q '^vexa run$' <<< "$out" || fail "no label in: $out"
grep -q '^Created 1 node:$' <<< "$out" || fail "no created line in: $out"
grep -q '^Updated home/title "Title": content$' <<< "$out" || fail "no change line in: $out"
[[ $(sha1sum < "$dir/app.vexa") != "$before" ]] || fail "the file was not rewritten"
[[ -s "$dir/shots/aaaaaaaaaaaaaaaa.png" ]] || fail "no screenshot written: $(ls "$dir/shots" 2>&1)"
"$vexa" convert "$dir/app.vexa" "$dir/after.json" > /dev/null
grep -q 'Hello from a script' "$dir/after.json" || fail "the change is not in the file"
grep -q '"Card"' "$dir/after.json" || fail "the new layer is not in the file"

# A failed script: exit 1, the message with its repair handle, the file untouched.
echo "Change('home/title', { content: 'lost' }); Change('nowhere', {});" > "$dir/bad.js"
saved=$(sha1sum < "$dir/app.vexa")
set +e
out=$("$vexa" run "$dir/bad.js" "$dir/app.vexa")
code=$?
set -e
[[ $code -eq 1 ]] || fail "a failed script exited $code"
grep -q '^Execute failed: Change target not found: nowhere\.' <<< "$out" || fail "unexpected: $out"
grep -q 'editId "' <<< "$out" || fail "no editId in: $out"
[[ $(sha1sum < "$dir/app.vexa") == "$saved" ]] || fail "a failed script changed the file"

# -o writes elsewhere and leaves the input as it was.
echo "Change('home', { name: 'Start' })" > "$dir/rename.js"
"$vexa" run "$dir/rename.js" "$dir/app.vexa" -o "$dir/out.vexa" > /dev/null || fail "-o run failed"
[[ $(sha1sum < "$dir/app.vexa") == "$saved" ]] || fail "-o changed the input"
"$vexa" convert "$dir/out.vexa" "$dir/out.json" > /dev/null
grep -q '"Start"' "$dir/out.json" || fail "-o did not hold the change"

# A malformed command line.
set +e
"$vexa" run "$dir/edit.js" > /dev/null 2>&1
code=$?
set -e
[[ $code -eq 2 ]] || fail "a missing design file exited $code"
echo "vexa run: 4 passed, 0 failed"
