#!/usr/bin/env bash
# Takes a screenshot of each window on the demo, as a user sees it on a
# desktop: each program runs under a virtual X server (Xvfb) with a fresh
# home folder, so no remembered settings are involved.
#
#   ./screenshots.sh [--scale N] [OUTDIR]    (OUTDIR: docs/screenshots)
#
# Writes sorvane.png and quendal.png (with --scale 2: sorvane@2x.png, ...).
set -euo pipefail

# shellcheck source=test.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/test.sh"

main() {
  local scale=1 out="$SORVANE_ROOT/docs/screenshots"
  while [[ $# -gt 0 ]]; do
    case "$1" in
      --scale) scale="$2"; shift 2 ;;
      -h | --help) sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; return 0 ;;
      *) out="$1"; shift ;;
    esac
  done
  local build="$SORVANE_ROOT/build"
  sorvane_install_packages
  sorvane_install_packages xvfb xauth xdotool imagemagick
  sorvane_build "$build"
  mkdir -p "$out"
  local suffix=""
  [[ "$scale" != 1 ]] && suffix="@${scale}x"
  # One fixed folder, so that the paths the windows show stay the same.
  local home=/tmp/sorvane-screenshots
  rm -rf "$home"
  mkdir -p "$home"
  trap 'rm -rf "$home"' RETURN
  # The programs work on copies: nothing of the build's demo is touched.
  cp "$build/demo/demo-fullflash.bin" "$build/demo/demo-detect.txt" "$home/"
  local program title
  for program in sorvane quendal; do
    case "$program" in
      sorvane) title="Sorvane" ;;
      quendal) title="Quendal" ;;
    esac
    HOME="$home" QT_SCALE_FACTOR="$scale" QT_QPA_PLATFORM=xcb \
      xvfb-run -a -s "-screen 0 2600x1800x24" bash -c '
        "$1" "$2" "$3" & pid=$!
        id="$(xdotool search --sync --onlyvisible --name "$4" | head -1)"
        sleep 1.5
        import -window "$id" "$5"
        kill "$pid"; wait "$pid" 2>/dev/null || true' _ \
      "$build/bin/$program" "$home/demo-fullflash.bin" "$home/demo-detect.txt" "$title" \
      "$out/$program$suffix.png"
    echo "wrote $out/$program$suffix.png"
  done
}

main "$@"
