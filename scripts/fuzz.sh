#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined
# behaviour sanitizers in build-fuzz/, and runs them.
#
#   scripts/fuzz.sh [target|all] [seconds]
#
# Targets: inifile, paradoxtable, blobfile, sqlsplit, zipextract (all by default), each run for the
# given time (600 s by default), one after another. The fuzzer grows its own
# corpus in build-fuzz/corpus/<target>/ from the committed seeds in
# tests/fuzz/corpus/<target>/; what it finds lands in build-fuzz/crashes/<target>/.
# A finding worth keeping goes into tests/fuzz/corpus/<target>/ once it is
# mended, so the normal test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:-all}
seconds=${2:-600}
all=(inifile paradoxtable blobfile sqlsplit zipextract)
if [[ $target == all ]]; then
  targets=("${all[@]}")
elif [[ " ${all[*]} " == *" $target "* ]]; then
  targets=("$target")
else
  echo "unknown target: $target (one of: ${all[*]}, all)" >&2
  exit 2
fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang is missing; installing it"
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y clang
fi

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DZELMO_FUZZ=ON -DZELMO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Settings files are short; tables and .MB files need room for a few blocks.
declare -A max_len=([inifile]=2048 [paradoxtable]=20000 [blobfile]=16384 [sqlsplit]=4096 [zipextract]=65536)
failed=()
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  crashes=build-fuzz/crashes/$t
  mkdir -p "$corpus" "$crashes"
  echo "== fuzz_$t for $seconds s"
  # A hang of more than 10 s on one input counts as a finding.
  build-fuzz/bin/fuzz_$t -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -max_len="${max_len[$t]}" -artifact_prefix="$crashes/" "$corpus" "tests/fuzz/corpus/$t" || failed+=("$t")
done
if ((${#failed[@]})); then
  echo "findings in: ${failed[*]} (see build-fuzz/crashes/)" >&2
  exit 1
fi
