#!/usr/bin/env bash
# Builds the web player into build/web/ (installing what it needs through
# scripts/setup.sh) and serves it on http://127.0.0.1:PORT/ (default 8000).
# build/web/ is a set of static files: copy it to any web server.
#
#   bash scripts/web.sh [--build-only] [--port N]
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
port=8000
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --port) port=${2:?--port needs a number}; shift ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
bash scripts/setup.sh web
[ "$build_only" = 1 ] && exit 0
echo "Serving build/web on http://127.0.0.1:$port/  (a film: http://127.0.0.1:$port/?src=film.zth; Ctrl-C stops)"
exec python3 - "$port" <<'PY'
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.js': 'text/javascript', '.zth': 'application/octet-stream'})
server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])),
                                         functools.partial(Handler, directory='build/web'))
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
