# Shared by the project's scripts: package installation and the build presets.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ROOT"

say() { printf '\033[1m==> %s\033[0m\n' "$*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs every package listed in scripts/deps/*.txt that dpkg does not report as installed.
ensure_packages() {
  local wanted missing=()
  wanted=$(grep -hv '^\s*#' "$ROOT"/scripts/deps/*.txt | awk 'NF {print $1}' | sort -u)
  for pkg in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "Installing ${#missing[@]} missing packages: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }

build_preset() {
  local preset=$1
  say "Configuring ($preset)"
  cmake --preset "$preset" >/dev/null
  say "Building ($preset)"
  cmake --build --preset "$preset" -j "$(jobs)"
}
