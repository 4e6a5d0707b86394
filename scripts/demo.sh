#!/usr/bin/env bash
# Builds and runs the demo: a small program whose instrumented functions print their spans
# and events.
set -euo pipefail
cd "$(dirname "$0")/.."
exec cargo run --offline -p ombrel-demo "$@"
