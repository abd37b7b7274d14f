#!/usr/bin/env bash
# Installs what is missing, builds the demo's web page into build-web/web and
# serves it at http://127.0.0.1:8000/ (Ctrl-C stops the server).
set -euo pipefail
cd "$(dirname "$0")"
.ci/install-web-deps
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"
echo "Serving the demo at http://127.0.0.1:8000/"
exec python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/web
