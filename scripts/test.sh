#!/usr/bin/env bash
# Sets everything up and checks the repository the way CI does (.ci/run calls
# this script):
#   1. the formatting of every tracked C++ file (clang-format, .clang-format);
#   2. a build in build/ with warnings as errors, and every test headless;
#   3. a second build in build-asan/ with AddressSanitizer and
#      UndefinedBehaviorSanitizer, and every test once more on it.
# It stops at the first step that fails. The benchmarks are not built here:
# scripts/bench.sh builds them.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# A compiler cache where the machine has one (as package.sh): a second run then
# compiles only what changed, in both build folders.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Each step says how long the run has taken so far; the last lines stay
# ctest's summary, which CI reads.
step() { echo "== test.sh [$((SECONDS / 60)) min $((SECONDS % 60)) s]: $*"; }

bash scripts/setup.sh

step "formatting (clang-format --dry-run --Werror)"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ((${#sources[@]} == 0)); then
  echo "No C++ files from git ls-files: run this in a git checkout of the repository."
  exit 1
fi
unformatted=()
for f in "${sources[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    unformatted+=("$f")
  fi
done
if ((${#unformatted[@]})); then
  # The first differences of each file, as clang-format reports them.
  for f in "${unformatted[@]}"; do
    clang-format --dry-run "$f" 2>&1 | head -n 12
  done
  echo "Files not formatted as .clang-format says:"
  printf '  %s\n' "${unformatted[@]}"
  echo "Fix with: clang-format -i ${unformatted[*]}"
  exit 1
fi
echo "${#sources[@]} files formatted"

step "build in build/ (warnings as errors)"
cmake -S . -B build "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMO_WERROR=ON -DZELMO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$jobs"

step "tests in build/"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

step "build in build-asan/ (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMO_WERROR=ON \
  -DZELMO_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"

# The tests of build-asan/ carry the sanitizers' options themselves
# (tests/CMakeLists.txt), so ctest run by hand there behaves the same.
step "tests in build-asan/ (AddressSanitizer, UndefinedBehaviorSanitizer)"
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs"
