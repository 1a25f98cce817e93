#!/usr/bin/env bash
# Builds the filter and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (Debug, into build-asan/) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages.sh g++ cmake ninja-build pkg-config zlib1g-dev libxml2-dev libpng-dev \
  libgtest-dev libgmock-dev binutils zip unzip libxml2-utils pandoc
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_TESTS=ON
cmake --build build-asan
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
