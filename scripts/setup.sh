#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing: cmake, a C++
# compiler, ninja, GoogleTest, Google Benchmark, clang with its fuzzer runtime, and the
# standard library's sources that the parser's corpus test reads. Installs nothing that is
# already there; needs cargo to be installed already.
set -euo pipefail

have_header() { [ -f "/usr/include/$1" ] || [ -f "/usr/local/include/$1" ]; }

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
have_header gtest/gtest.h || missing+=(libgtest-dev)
have_header benchmark/benchmark.h || missing+=(libbenchmark-dev)
command -v clang++ >/dev/null 2>&1 || missing+=(clang)
if ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
    missing+=(libclang-rt-dev)
fi
compgen -G "/usr/src/rustc-*/library" >/dev/null || missing+=(rust-src)

if [ ${#missing[@]} -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
    $SUDO apt-get update
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

if ! command -v cargo >/dev/null 2>&1 && [ ! -x "$HOME/.cargo/bin/cargo" ]; then
    echo "cargo is missing: install a Rust toolchain with clippy and rustfmt" >&2
    exit 1
fi
