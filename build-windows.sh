#!/usr/bin/env bash
# Builds the filter for 64-bit Windows from the same sources, with Debian's
# mingw-w64 cross compiler, into build-windows/: qmdocx.dll, qmhost.exe and
# the Windows tests, which ctest runs under Wine
# (ctest --test-dir build-windows). Installs what it needs. libxml2 and
# libpng have no Debian package for mingw-w64: their Debian source packages
# are fetched with an apt configuration of this build's own (the system's is
# left as it is) and built as static libraries, as is googletest from its
# Debian sources; they are kept in build-windows/deps and built again only
# when their versions change.
#
# Options: --linux-build DIR also registers the test that compares the
# Windows build's import blocks and packages with those of the Linux build
# in DIR.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
linux_build=
while [ $# -gt 0 ]; do
  case "$1" in
    --linux-build) linux_build=$(cd "$2" && pwd); shift 2 ;;
    *) echo "usage: $0 [--linux-build DIR]" >&2; exit 64 ;;
  esac
done

tools/ensure-packages.sh g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
  wine wine64 cmake ninja-build dpkg-dev googletest
out=$root/build-windows
deps=$out/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
mkdir -p "$deps"

# The source packages: the versions of the Linux build's libraries where the
# archive still has them, so that both builds parse and write alike.
apt_dir=$deps/apt
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
source_version() {  # the version that the Linux build's package came from
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}
stamp=$deps/versions
wanted="libxml2=$(source_version libxml2-dev) libpng1.6=$(source_version libpng-dev)"
# Raised whenever the way the libraries are built below changes.
recipe=1
wanted="$wanted googletest=$(dpkg-query -W -f='${Version}' googletest) recipe=$recipe"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$wanted" ]; then
  rm -rf "$deps/src" "$deps/build" "$prefix" "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
  : > "$apt_dir/sources.list"
  # The system's Debian entries, as source entries.
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' "$list" >> "$apt_dir/sources.list"
  done
  for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] && grep -q 'debian' "$sources" &&
      sed 's/^Types: *deb$/Types: deb-src/' "$sources" > "$apt_dir/sources.list.d/$(basename "$sources")"
  done
  apt-get "${apt_options[@]}" update
  (cd "$deps/src"
    for package in libxml2:libxml2-dev libpng1.6:libpng-dev; do
      name=${package%%:*}
      version=$(source_version "${package#*:}")
      apt-get "${apt_options[@]}" source "$name=$version" || apt-get "${apt_options[@]}" source "$name"
    done)
  cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
    -DQM_WINDOWS_DEPS="$prefix" -DBUILD_SHARED_LIBS=OFF)
  # libxml2: the parser alone, compiled as the static library it is, so that
  # none of its functions is marked for export from the filter's DLL.
  cmake -S "$deps"/src/libxml2-*/ -B "$deps/build/libxml2" "${cross[@]}" -DCMAKE_C_FLAGS=-DLIBXML_STATIC \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_MODULES=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF
  cmake --build "$deps/build/libxml2" && cmake --install "$deps/build/libxml2"
  cmake -S "$deps"/src/libpng1.6-*/ -B "$deps/build/libpng" "${cross[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
  cmake --build "$deps/build/libpng" && cmake --install "$deps/build/libpng"
  cmake -S /usr/src/googletest -B "$deps/build/googletest" "${cross[@]}"
  cmake --build "$deps/build/googletest" && cmake --install "$deps/build/googletest"
  echo "$wanted" > "$stamp"
fi

# The Wine prefix of the tests, made before anything runs in it. The build
# runs the test programs under Wine to list their tests; its Wine server is
# ended when the build is done.
wine_prefix=$out/wine
[ -d "$wine_prefix" ] || tools/run-under-wine.sh "$wine_prefix" wineboot --init
trap 'tools/run-under-wine.sh "$wine_prefix" --stop' EXIT

extra=()
[ -n "$linux_build" ] && extra+=(-DQM_LINUX_BUILD="$linux_build")
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=ON \
  -DQM_WINDOWS_DEPS="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tools/run-under-wine.sh;$wine_prefix" "${extra[@]}"
cmake --build "$out"
