#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer, ASan and UBSan (clang-14) into
# ./build-fuzz and runs each of them.
#
#   ./fuzz.sh [SECONDS] [TARGET...]   run each target SECONDS (default 60)
#   ./fuzz.sh --replay [TARGET...]    only replay the seed corpus (-runs=0)
#   ./fuzz.sh --merge [SECONDS] [TARGET...]
#                                     run, then merge what raised coverage
#                                     into the committed corpus, fuzz/corpus
#   ./fuzz.sh --make-corpus           rewrite the seed corpus from its
#                                     generator (fuzz/make_corpus.cpp)
#
# Each run works on a copy of the seed corpus in build-fuzz/work/<target>;
# the committed corpus changes only with --merge or --make-corpus. Crashes,
# leaks, timeouts and out-of-memory inputs are kept in fuzz/crashes/. The
# summary gives executions, executions per second and coverage (cov: and
# ft: of libFuzzer's last line) per target. Exit status 1 when any target
# failed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BUILD="$ROOT/build-fuzz"
CORPUS="$ROOT/fuzz/corpus"
CRASHES="$ROOT/fuzz/crashes"
ALL_TARGETS=(detect_fuzz math_fuzz search_fuzz picture_fuzz manual_fuzz finder_fuzz)

usage() {
  sed -n '2,18p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 2
}

# The build's set-up (packages, configure and build helpers) comes from test.sh.
# shellcheck source=test.sh
source "$ROOT/test.sh"

install_clang() {
  sorvane_install_packages
  sorvane_install_packages clang-14 libclang-rt-14-dev
}

build() {
  local targets=("$@")
  if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
    local generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD" "${generator[@]}" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVANE_LIBFUZZER=ON -DSORVANE_BUILD_BENCH=OFF
  fi
  cmake --build "$BUILD" --target "${targets[@]}" -j"$(nproc)"
}

# The value of a field such as "cov:" in libFuzzer's last status line.
status_field() {
  local log="$1" field="$2"
  grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -n "s/.* $field \([0-9]*\).*/\1/p"
}

main() {
  local mode=run seconds=60 targets=()
  case "${1:-}" in
    --replay) mode=replay; shift ;;
    --merge) mode=merge; shift ;;
    --make-corpus) mode=make-corpus; shift ;;
    -h | --help) usage ;;
  esac
  if [[ $mode != replay && $mode != make-corpus && "${1:-}" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
  fi
  local t
  for t in "$@"; do
    [[ " ${ALL_TARGETS[*]} " == *" $t "* ]] || { echo "unknown target: $t" >&2; usage; }
    targets+=("$t")
  done
  [[ ${#targets[@]} -eq 0 ]] && targets=("${ALL_TARGETS[@]}")

  command -v dpkg >/dev/null 2>&1 && install_clang
  if [[ $mode == make-corpus ]]; then
    build fuzz_make_corpus
    "$BUILD/bin/fuzz_make_corpus" "$CORPUS"
    du -sh "$CORPUS"
    return 0
  fi
  build "${targets[@]}"

  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

  if [[ $mode == replay ]]; then
    local failed=0
    for t in "${targets[@]}"; do
      if "$BUILD/bin/$t" -runs=0 "$CORPUS/$t" >"$BUILD/$t.replay.log" 2>&1; then
        echo "$t: corpus replayed"
      else
        echo "$t: FAILED (see $BUILD/$t.replay.log)"
        failed=1
      fi
    done
    return $failed
  fi

  mkdir -p "$CRASHES"
  local rows=() failed=0
  for t in "${targets[@]}"; do
    local work="$BUILD/work/$t" log="$BUILD/$t.log" options=()
    rm -rf "$work"
    mkdir -p "$work"
    cp -r "$CORPUS/$t/." "$work/"
    [[ $t == detect_fuzz ]] && options+=(-dict="$ROOT/fuzz/detect.dict")
    echo "== $t: $seconds s"
    local status=ok
    if ! "$BUILD/bin/$t" "${options[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$CRASHES/$t-" \
        "$work" >"$log" 2>&1; then
      status=FAILED
      failed=1
      grep -E 'ERROR|SUMMARY|check failed|Test unit written' "$log" | head -n 8 || true
    fi
    local runs execs cov ft
    # The final statistics can stand twice in the log (again after a report).
    runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\)/\1/p' "$log" | tail -n 1)
    execs=$(sed -n 's/^stat::average_exec_per_sec: *\([0-9]*\)/\1/p' "$log" | tail -n 1)
    cov=$(status_field "$log" cov:)
    ft=$(status_field "$log" ft:)
    rows+=("$(printf '%-14s %12s %10s %8s %8s  %s' "$t" "${runs:--}" "${execs:--}" \
      "${cov:--}" "${ft:--}" "$status")")
    if [[ $mode == merge && $status == ok ]]; then
      "$BUILD/bin/$t" -merge=1 "$CORPUS/$t" "$work" >>"$log" 2>&1
    fi
  done

  echo
  printf '%-14s %12s %10s %8s %8s  %s\n' target executions exec/s cov ft result
  printf '%s\n' "${rows[@]}"
  echo "logs: $BUILD/<target>.log"
  return $failed
}

main "$@"
