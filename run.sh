#!/usr/bin/env bash
# Builds the filter (Release, into build/) and runs the main job through the
# host harness: a round trip of the repository's sample document (import,
# then export of the result), printing both summaries.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages.sh g++ cmake ninja-build pkg-config zlib1g-dev libxml2-dev libpng-dev \
  libgtest-dev libgmock-dev
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF
cmake --build build
build/qmhost roundtrip samples/sample.docx build/sample-roundtrip.docx
