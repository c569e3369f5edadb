#!/usr/bin/env bash
# Installs what is missing, builds Lumetra and runs the whole test suite twice: once as built
# for use, once as a debug build with AddressSanitizer and UndefinedBehaviorSanitizer, failing on
# any report; checks the Debian package of the first build in between; then runs every fuzz
# target for a few thousand inputs; last, builds against Qt 6 and runs the whole suite there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
# What labs killed outright in an earlier run left (their namespaces and state folders); live
# labs, of this run's neighbours too, are left alone.
[ "$(id -u)" -ne 0 ] || "$top/tools/lab/lumetra-lab" clean

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== Build and test"
"$top/scripts/build.sh" "$top/build" -DLUMETRA_WERROR=ON
ctest --test-dir "$top/build" --output-on-failure --parallel "$jobs"

echo "== Debian package of that build: its contents checked; as root installed, run and removed"
"$top/packaging/check-package.sh" "$top/build"

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
# A debug build: it compiles in half the time of an optimised one with the sanitizers, and
# Qt's and the code's assertions are checked as well.
"$top/scripts/build.sh" "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DLUMETRA_SANITIZE=ON \
    -DLUMETRA_WERROR=ON
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir "$top/build-sanitize" --output-on-failure --parallel "$jobs"

echo "== Fuzz targets: a short pass of each"
# Built with clang, libFuzzer and both sanitizers; fuzz/run.sh also replays the saved findings.
"$top/fuzz/run.sh" --build "$top/build-fuzz" --runs 5000 --fresh

echo "== Build and test with Qt 6"
# The same sources built against Qt 6 (LUMETRA_QT=6), optimised, and its whole suite. Its lab test
# tst_clirecords compares a session's files, output and wire bytes with the recording that the
# Qt 5 build met above. The Debian package stays the Qt 5 build's.
"$top/scripts/build.sh" "$top/build-qt6" -DLUMETRA_QT=6 -DCMAKE_BUILD_TYPE=Release \
    -DLUMETRA_WERROR=ON
ctest --test-dir "$top/build-qt6" --output-on-failure --parallel "$jobs"
