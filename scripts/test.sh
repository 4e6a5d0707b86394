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

echo "== core: unit tests"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"

echo "== rust workspace"
cargo test --workspace --offline

echo "== rust workspace: clippy and rustfmt"
cargo clippy --workspace --all-targets --offline -- -D warnings
cargo fmt --all --check

echo "== all tests passed"
