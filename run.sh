#!/usr/bin/env bash
# Sets up and builds like test.sh, writes the demo fullflash and opens it:
#
#   ./run.sh           the editor (build/bin/sorvane) on the demo
#   ./run.sh quendal   the search program (build/bin/quendal) on the demo
#
# Without a display, or before that program is built, it runs
# sorvane-cli scan on the demo instead.
set -euo pipefail

# shellcheck source=test.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/test.sh"

main() {
  local program=sorvane
  case "${1:-}" in
    "" | sorvane) ;;
    quendal) program=quendal ;;
    *)
      echo "usage: ./run.sh [sorvane|quendal]" >&2
      exit 2
      ;;
  esac

  local build="$SORVANE_ROOT/build"
  sorvane_install_packages
  sorvane_build "$build"

  local flash="$build/demo/demo-fullflash.bin" detect="$build/demo/demo-detect.txt"
  if [[ ! -f "$flash" || ! -f "$detect" ]]; then
    "$build/bin/sorvane-demo" "$build/demo"
  fi

  local exe="$build/bin/$program"
  if [[ -x "$exe" ]]; then
    if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
      exec "$exe" "$flash" "$detect"
    fi
    echo "no display: running sorvane-cli scan instead"
  else
    echo "$program is not built yet: running sorvane-cli scan instead"
  fi
  exec "$build/bin/sorvane-cli" scan "$flash" "$detect"
}

main "$@"
