#!/usr/bin/env bash
# Builds like test.sh (installing what is missing) and makes the Debian
# package build/package/sorvane_<version>_<arch>.deb:
#
#   ./package.sh && sudo apt install ./build/package/sorvane_*.deb
set -euo pipefail

# shellcheck source=test.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/test.sh"

main() {
  local build="$SORVANE_ROOT/build"
  sorvane_install_packages
  sorvane_install_packages dpkg-dev
  sorvane_build "$build"
  rm -rf "$build/package"
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package"
  rm -rf "$build/package/_CPack_Packages"
  ls "$build"/package/sorvane_*.deb
}

main "$@"
