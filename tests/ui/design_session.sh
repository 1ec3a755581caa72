# Sourced by the GUI tests that open a design: their arguments (the program,
# the screenshot folder, the source folder), a work folder removed at exit,
# and the design file made from a JSON fixture by the program's own converter.
set -u
vexa=$1
shots=$2
source_dir=$3
fail() { echo "FAIL: $*"; exit 1; }
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
}
work=$(mktemp -d)
trap 'kill -KILL $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$shots" "$work/home"
# convert_fixture NAME [FOLDER]: tests/ui/fixtures/NAME.json as FOLDER/NAME.vexa
# (FOLDER defaults to the work folder); the path is left in `design`.
convert_fixture() {
  local folder=${2:-$work}
  mkdir -p "$folder"
  design=$folder/$1.vexa
  HOME=$work/home timeout 60 "$vexa" convert "$source_dir/tests/ui/fixtures/$1.json" "$design" \
    >"$work/convert.log" 2>&1 || fail "the fixture $1 did not convert: $(head -c 400 "$work/convert.log")"
}
