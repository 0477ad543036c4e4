#!/usr/bin/env bash
# Makes the Debian package build/package/sorvane_<version>_<arch>.deb:
#
#   ./package.sh && sudo apt install ./build/package/sorvane_*.deb
#
# It installs what the build needs (as test.sh does, without the tools that
# only the tests use), builds only what the package holds, in its own folder
# build/package-build, with Debian's compiler and linker flags
# (dpkg-buildflags, hardening=+all), and packs it. The version names the
# commit (1.0.22+git20270103.161230.72123a3), and the commit's time is the
# package's SOURCE_DATE_EPOCH: two runs on one commit give the same bytes.
set -euo pipefail

# shellcheck source=test.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/test.sh"

# What the package holds: the four programs, the picture module of the
# command lines and the compressed documents.
SORVANE_PACKED_TARGETS=(sorvane quendal sorvane-cli quendal-cli sorvane_cli_pictures sorvane-docs)

main() {
  local build="$SORVANE_ROOT/build/package-build" out="$SORVANE_ROOT/build/package"
  sorvane_install_packages
  sorvane_install_packages dpkg-dev
  if [[ -z "${SOURCE_DATE_EPOCH:-}" ]] && git -C "$SORVANE_ROOT" rev-parse HEAD >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH="$(git -C "$SORVANE_ROOT" log -1 --format=%ct)"
    export SOURCE_DATE_EPOCH
  fi
  export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
  # The paths of this checkout and of the build folder do not reach the
  # programs (debug information, file names in messages).
  local prefix_map="-ffile-prefix-map=$SORVANE_ROOT=. -ffile-prefix-map=$build=."
  local cxxflags ldflags
  # Fortify level 3 (GCC 12 and glibc 2.36 have it) checks the copies whose
  # sizes are known only when they run, as in the picture libraries.
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $prefix_map"
  cxxflags="${cxxflags//-D_FORTIFY_SOURCE=2/-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3}"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
  local generator=()
  if [[ ! -f "$build/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S "$SORVANE_ROOT" -B "$build" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_LIBDIR="lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
  cmake --build "$build" -j"${SORVANE_JOBS:-$(nproc)}" --target "${SORVANE_PACKED_TARGETS[@]}"
  rm -rf "$out"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out"
  rm -rf "$out/_CPack_Packages"
  ls "$out"/sorvane_*.deb
}

main "$@"
