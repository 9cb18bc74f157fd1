#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one for
# the given number of seconds (default 60), one after the other.
#   fuzz/run.sh 300            every target, five minutes each
#   fuzz/run.sh 60 split_url   only the named targets
# Findings land in build-fuzz/findings/<target>/; the exit status is non-zero
# when any target found something.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DVELMORA_FUZZ=ON -DVELMORA_BUILD_GUI=OFF >/dev/null
fi

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for src in "$root"/fuzz/*_fuzz.cpp; do
    n="$(basename "$src" .cpp)"
    targets+=("${n%_fuzz}")
  done
fi

cmake --build "$build" --target "${targets[@]/%/_fuzz}" -j2

status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  seeds=()
  [[ -d "$root/fuzz/seeds/$t" ]] && seeds=("$root/fuzz/seeds/$t")
  echo "== $t: ${seconds}s"
  if ! UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$build/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
      "$corpus" "${seeds[@]}" >"$build/findings/$t.log" 2>&1; then
    echo "   FINDING: see $findings/ and $build/findings/$t.log"
    status=1
  fi
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)" "$build/findings/$t.log" | sed 's/^/   /' || true
done
exit $status
