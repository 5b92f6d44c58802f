#!/usr/bin/env bash
# Installs what building, testing and running need, and nothing when it is all there already.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config make git
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev nlohmann-json3-dev libbrotli-dev libcurl4-openssl-dev libsodium-dev
  libsqlite3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  chromium xvfb xauth xdg-utils minisign dpkg-dev
  libseccomp-dev clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js may come from another packaging that bundles npm; Debian's npm would conflict with it.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locked front-end tools (Vite, Vitest, ESLint and their plug-ins) need Node.js 20.19 or newer;
# Debian 12's own nodejs is 18. Stop here with what to do rather than fail later inside a tool.
node_needed=20.19.0
node_version=$(node -p 'process.versions.node')
if ! node -e '
  const [have, need] = process.argv.slice(1).map((v) => v.split(".").map(Number));
  for (let i = 0; i < 3; i++) if (have[i] !== need[i]) process.exit(have[i] > need[i] ? 0 : 1);
' "$node_version" "$node_needed"; then
  cat >&2 <<MESSAGE
deps: Node.js $node_version is too old: the front-end tools need Node.js $node_needed or newer.
      Debian 12's nodejs package is 18. Install a current Node.js LTS (22), for example from the
      NodeSource apt repository (https://github.com/nodesource/distributions) or the official
      binaries (https://nodejs.org/en/download), put its bin folder first on PATH and run make again.
MESSAGE
  exit 1
fi

# Front-end packages come only from the committed lock file. Playwright never downloads a browser:
# the tests drive Debian's chromium.
if [ -f frontend/package-lock.json ]; then
  stamp=frontend/node_modules/.deps-stamp
  if [ ! -f "$stamp" ] || [ frontend/package-lock.json -nt "$stamp" ]; then
    (cd frontend && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
    touch "$stamp"
  fi
fi
