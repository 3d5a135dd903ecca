#!/usr/bin/env bash
# Builds the Debian package in release mode and installs it with apt, which
# brings in what it depends on. With --build-only it stops after writing
# build-release/zelmo_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# A folder of its own, so the release build leaves the developer's build/ alone;
# without tests and benchmarks, which the package does not carry.
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# Debian's hardening, as its own packages are built: fortified functions,
# strong stack protection, read-only relocations bound at start, PIE.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DZELMO_BUILD_TESTS=OFF -DZELMO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target Zelmo Zelmo_Upd zelmo_debian_doc
rm -f build-release/zelmo_*.deb
(cd build-release && cpack -G DEB)
deb=$(ls build-release/zelmo_*.deb)
echo "Package: $deb"

if [ "${1:-}" = "--build-only" ]; then exit 0; fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --reinstall "./$deb"
