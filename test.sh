#!/usr/bin/env bash
# Builds the filter and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (Debug, into build-asan/) and runs every test;
# then builds the filter for Windows (./build-windows.sh, into
# build-windows/) and runs its tests under Wine, among them the comparison of
# what both builds make of the repository's documents; then builds the
# concurrency test with ThreadSanitizer (into build-tsan/,
# nothing else but what it needs) and runs it; then builds the fuzzers with
# clang (into build-fuzz/) and runs each for a short time: the import's on
# bytes and the one that mutates an XML part of a package for 60 seconds
# each, seeded with the tests' packages and fixtures, the OLE object's for 30
# seconds, and the export's for 30 seconds, seeded with the host document
# blocks that every package seed imports to (tests/fuzz/README.md says how
# to run them for longer). A failing test, a crash, a leak or a sanitizer
# report fails the run.
set -euo pipefail
cd "$(dirname "$0")"
tools/ensure-packages.sh g++ cmake ninja-build pkg-config zlib1g-dev libxml2-dev libpng-dev \
  libgtest-dev libgmock-dev binutils zip unzip libxml2-utils pandoc \
  clang-14 libclang-rt-14-dev python3-olefile
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_TESTS=ON
cmake --build build-asan
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

./build-windows.sh --linux-build build-asan
trap 'tools/run-under-wine.sh "$PWD/build-windows/wine" --stop' EXIT
ctest --test-dir build-windows --output-on-failure -j "$(nproc)"
tools/run-under-wine.sh "$PWD/build-windows/wine" --stop
trap - EXIT

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TSAN=ON -DQM_TESTS=ON
cmake --build build-tsan --target test_concurrency
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir build-tsan -L '^test_concurrency$' --output-on-failure -j "$(nproc)"

cmake -S tests/fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz
fuzz_dirs="seeds corpus block-seeds block-corpus ole-seeds ole-corpus xml-corpus"
(cd build-fuzz && rm -rf $fuzz_dirs && mkdir -p $fuzz_dirs)
build-fuzz/write_seeds build-fuzz/seeds build-fuzz/block-seeds build-fuzz/ole-seeds \
  tests/import/fixtures/*/*.docx samples/sample.docx
for fixture in tests/import/fixtures/*/*.docx; do
  cp "$fixture" "build-fuzz/seeds/$(basename "$(dirname "$fixture")")-$(basename "$fixture")"
done
cp samples/sample.docx build-fuzz/seeds/
fuzz() {  # target, seconds, corpus, seeds
  (cd build-fuzz && "./$1" -max_total_time="$2" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$3" "$4")
}
fuzz import_fuzzer 60 corpus seeds
fuzz xml_part_fuzzer 60 xml-corpus seeds
fuzz ole_fuzzer 30 ole-corpus ole-seeds
fuzz export_fuzzer 30 block-corpus block-seeds
