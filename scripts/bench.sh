#!/usr/bin/env bash
# Sets everything up and builds the benchmark programs into build/bin/ (the
# test run does not build them). The README's Benchmarks section says how to
# run each one.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Figures are taken on the same optimised build the tests use.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build -j"$(nproc)" --target zelmo_benchmarks
echo "Benchmarks built:"
find build/bin -maxdepth 1 -type f -name 'zelmo_bench*' -perm -u+x | sort | sed 's/^/  /'
