#!/usr/bin/env bash
# Runs every test: the C++ core's unit tests (CMake + ctest), then the Rust workspace
# (bridge, instrumentation library, demo and the end-to-end tests in tests/).
#   BUILD_DIR   C++ build directory (default: build)
#   JOBS        parallel jobs (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
if ! command -v cargo >/dev/null 2>&1; then export PATH="$HOME/.cargo/bin:$PATH"; fi

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 4)}
GENERATOR=()
if command -v ninja >/dev/null 2>&1; then GENERATOR=(-G Ninja); fi

echo "== core: configure and build ($BUILD_DIR, Debug)"
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Debug
fi
cmake --build "$BUILD_DIR" -j "$JOBS"

LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT

echo "== core: unit tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" | tee "$LOGS/ctest"

echo "== rust workspace"
cargo test --workspace --offline 2>&1 | tee "$LOGS/cargo"

echo "== rust workspace: clippy and rustfmt"
cargo clippy --workspace --all-targets --offline -- -D warnings
cargo fmt --all --check

# One closing line for the whole run: ctest's count and the sum of cargo's test results.
core=$(sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$LOGS/ctest" | tail -n 1)
read -r core_total core_failed <<<"${core:-0 0}"
read -r rust_passed rust_failed < <(sed -n 's/^test result: [a-zA-Z]*\. \([0-9]*\) passed; \([0-9]*\) failed.*/\1 \2/p' "$LOGS/cargo" |
    awk '{p += $1; f += $2} END {print p + 0, f + 0}')
echo "tests: $((core_total - core_failed + rust_passed)) passed, $((core_failed + rust_failed)) failed"
