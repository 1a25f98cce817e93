#!/usr/bin/env bash
# Installs the built library into a temporary prefix and builds the small C
# host (host.c) against the installed files twice: through pkg-config with
# a strict C99 compiler, and through find_package(qmdocx) in a CMake project.
# Each host round-trips PACKAGE.
#
#   install_test.sh BUILD_DIR PACKAGE [EXTRA_C_FLAGS]
#
# EXTRA_C_FLAGS are the sanitizer flags of a sanitizer build, whose library
# needs its runtime in the program as well.
set -euo pipefail
build=$1
package=$2
extra=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
for file in include/qmdocx.h; do
  [ -f "$work/prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
pc=$(find "$work/prefix" -name qmdocx.pc)
config=$(find "$work/prefix" -name qmdocxConfig.cmake)
[ -n "$pc" ] && [ -n "$config" ] || { echo "qmdocx.pc or qmdocxConfig.cmake not installed"; exit 1; }
libdir=$(dirname "$(dirname "$pc")")

# pkg-config
export PKG_CONFIG_PATH=$(dirname "$pc")
# shellcheck disable=SC2046,SC2086
cc -std=c99 -Wall -Wextra -Werror -pedantic $extra "$here/host.c" -o "$work/host-pc" \
  $(pkg-config --cflags --libs qmdocx)
LD_LIBRARY_PATH=$libdir "$work/host-pc" "$package" "$work/out-pc.docx"

# find_package
cmake -S "$here" -B "$work/host-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_C_FLAGS="-std=c99 -Wall -Wextra -Werror $extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" > "$work/configure.log"
cmake --build "$work/host-build" > "$work/build.log"
# The imported target's library is found through the build's run path.
"$work/host-build/host" "$package" "$work/out-cmake.docx"
