#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and nothing that is
# already there: Debian packages from scripts/deps.txt (apt-get update only when
# something is missing) and the pinned npm packages of package-lock.json.
# With --record, also what recording the browser corpora needs (scripts/deps-record.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

lists=(scripts/deps.txt)
[[ "${1:-}" == "--record" ]] && lists+=(scripts/deps-record.txt)
wanted=$(cat "${lists[@]}" | grep -v '^\s*#' | sed '/^\s*$/d')
missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
if ((${#missing[@]})); then
  echo "[setup] installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages: icon fonts shipped as assets, the MCP client used by the
# interoperability tests, the layout engine the layout bench compares against.
if [[ -f package-lock.json ]]; then
  stamp=node_modules/.package-lock.json
  if [[ ! -f "$stamp" || package-lock.json -nt "$stamp" ]]; then
    echo "[setup] installing npm packages"
    npm ci --no-audit --no-fund --loglevel=error >/dev/null
  fi
fi
