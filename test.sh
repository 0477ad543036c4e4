#!/usr/bin/env bash
# Sets up a Debian 12 machine (installs what is missing), builds everything
# into ./build and runs every test through CTest.
#
#   ./test.sh                  Release-with-debug-info build in ./build
#   ./test.sh --sanitize       AddressSanitizer + UBSan build in ./build-sanitize
#   ./test.sh --tsan           ThreadSanitizer build in ./build-tsan (Qt's own
#                              internals suppressed by tests/tsan.supp)
#   ./test.sh --clang          the same build as the first with clang-14, in
#                              ./build-clang
#   ./test.sh --tidy           builds ./build-clang, then runs clang-tidy (the
#                              checks of .clang-tidy) over every product file
#   ./test.sh [...] -R NAME    further arguments go to ctest
#
# Every C++ file must be formatted as .clang-format says, and the builds treat
# compiler warnings as errors.
#
# run.sh sources this file for its set-up functions.
set -euo pipefail

SORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SORVANE_PACKAGES=(build-essential cmake qt6-base-dev qt6-tools-dev qt6-l10n-tools libgl1-mesa-dev
                  libgtest-dev googletest
                  libbenchmark-dev xvfb xauth clang-format)
# What only the tests use: the package's making and checking.
SORVANE_TEST_PACKAGES=(dpkg-dev lintian appstream desktop-file-utils)

# sorvane_install_packages [PACKAGE...]: installs those of the packages (by
# default the build's own) that dpkg does not report as installed; apt-get
# update runs only when something is missing.
sorvane_install_packages() {
  if ! command -v dpkg >/dev/null 2>&1; then
    echo "no dpkg: not a Debian system, assuming the build tools are installed" >&2
    return 0
  fi
  local wanted=("$@")
  [[ ${#wanted[@]} -eq 0 ]] && wanted=("${SORVANE_PACKAGES[@]}")
  local missing=() pkg
  for pkg in "${wanted[@]}"; do
    if ! dpkg -s "$pkg" 2>/dev/null | grep -q '^Status: install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "missing packages (${missing[*]}) and not root: install them first" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

# sorvane_build DIR [cmake options...]: configures (once) and builds DIR.
sorvane_build() {
  local dir="$1"
  shift
  local generator=()
  if [[ ! -f "$dir/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
  fi
  cmake -S "$SORVANE_ROOT" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"$(nproc)"
}

# sorvane_source_files: every C++ file of the project, one per line (the ones
# git tracks, or every one below the root outside the build folders).
sorvane_source_files() {
  if git -C "$SORVANE_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$SORVANE_ROOT" ls-files -- '*.cpp' '*.h'
  else
    (cd "$SORVANE_ROOT" && find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) \
       -print | sed 's|^\./||')
  fi
}

# sorvane_check_format: every C++ file as .clang-format has it; otherwise says
# which files are not and the command that formats them, and fails.
sorvane_check_format() {
  local files=() unformatted=() file
  mapfile -t files < <(sorvane_source_files)
  for file in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$SORVANE_ROOT/$file" >/dev/null 2>&1; then
      unformatted+=("$file")
    fi
  done
  [[ ${#unformatted[@]} -eq 0 ]] && return 0
  echo "not formatted as .clang-format says: ${unformatted[*]}" >&2
  echo "fix with: (cd '$SORVANE_ROOT' && clang-format -i ${unformatted[*]})" >&2
  return 1
}

# sorvane_product_files: the C++ sources of the programs and their libraries
# (not the tests, benchmarks, fuzz targets or test support), one per line.
sorvane_product_files() {
  sorvane_source_files | grep -E '^(core|finder|imaging|ui|editor|search|cli|demo)/.*\.cpp$' |
    grep -vE '_test\.cpp$|/testing/'
}

# sorvane_tidy BUILD: clang-tidy over every product file with BUILD's
# compile commands, as many at once as there are cores; says what it found
# and fails when it found anything.
sorvane_tidy() {
  local build="$1" log
  log="$build/clang-tidy.log"
  (cd "$SORVANE_ROOT" && sorvane_product_files) |
    (cd "$SORVANE_ROOT" && xargs -P "$(nproc)" -n 4 clang-tidy-14 -p "$build" --quiet) >"$log" 2>&1 ||
    true
  local findings
  findings=$(grep -E '(warning|error): .*\[[a-z]' "$log" | sort -u || true)
  if [[ -n "$findings" ]]; then
    echo "$findings"
    echo "clang-tidy: $(echo "$findings" | wc -l) finding(s) in the product files (whole output: $log)" >&2
    return 1
  fi
  echo "clang-tidy: no findings"
}

sorvane_test_main() {
  # The suite's own builds treat every warning as an error.
  local build="$SORVANE_ROOT/build" options=(-DSORVANE_WERROR=ON)
  if [[ "${1:-}" == "--sanitize" ]]; then
    shift
    build="$SORVANE_ROOT/build-sanitize"
    # The benchmarks measure speed; under the sanitizers they would only be slow.
    options+=(-DSORVANE_SANITIZE=ON -DSORVANE_BUILD_BENCH=OFF)
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  elif [[ "${1:-}" == "--clang" ]]; then
    shift
    build="$SORVANE_ROOT/build-clang"
    sorvane_install_packages clang-14
    export CC=clang-14 CXX=clang++-14
  elif [[ "${1:-}" == "--tidy" ]]; then
    shift
    sorvane_install_packages
    sorvane_install_packages clang-14 clang-tidy-14
    sorvane_check_format
    export CC=clang-14 CXX=clang++-14
    sorvane_build "$SORVANE_ROOT/build-clang" "${options[@]}"
    sorvane_tidy "$SORVANE_ROOT/build-clang"
    return
  elif [[ "${1:-}" == "--tsan" ]]; then
    shift
    build="$SORVANE_ROOT/build-tsan"
    options+=(-DSORVANE_TSAN=ON -DSORVANE_BUILD_BENCH=OFF)
    # Qt is not built with ThreadSanitizer: what its libraries do is left
    # out (tests/tsan.supp), and every race in our code fails its test.
    export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$SORVANE_ROOT/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1}"
  fi
  sorvane_install_packages
  sorvane_install_packages "${SORVANE_TEST_PACKAGES[@]}"
  sorvane_check_format
  sorvane_build "$build" "${options[@]}"
  export QT_QPA_PLATFORM=offscreen
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  sorvane_test_main "$@"
fi
