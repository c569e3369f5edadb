#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each from its seed corpus in fuzz/corpus, after replaying its saved findings in
# fuzz/regressions:
#
#   fuzz/run.sh [--runs N] [--seconds S] [--jobs J] [--build DIR] [--fresh] [TARGET...]
#
# --runs N      inputs per target (default 5000 when --seconds is not given either)
# --seconds S   time per target; with --runs too, whichever ends first
# --jobs J      J processes per target (libFuzzer's fork mode), for long sessions
# --build DIR   build folder (default build-fuzz at the top of the repository)
# --fresh       forget the inputs that earlier runs found (kept in DIR/fuzz/work/TARGET)
# TARGET        devreply, settings, ... (default: all); see fuzz/CMakeLists.txt
#
# A crash, leak, undefined behaviour, broken check or hang stops that target; the input is kept
# in DIR/fuzz/artifacts/TARGET/ and the script ends with status 1 after the other targets ran.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

runs=""
seconds=""
jobs=""
build="$top/build-fuzz"
fresh=0
targets=()
usage() {
    sed -n '5,13s/^# \{0,1\}//p' "$0" >&2
    exit "${1:-2}"
}
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --seconds) [ $# -ge 2 ] || usage; seconds=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --fresh) fresh=1; shift ;;
    -h | --help) usage 0 ;;
    -*) echo "unknown option $1" >&2; usage ;;
    *) targets+=("$1"); shift ;;
    esac
done
for number in "$runs" "$seconds" "$jobs"; do
    [[ -z "$number" || "$number" =~ ^[1-9][0-9]*$ ]] || { echo "not a count: $number" >&2; usage; }
done
[ -n "$runs$seconds" ] || runs=5000

all=()
for source in "$top"/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    all+=("${name#fuzz_}")
done
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for target in "${targets[@]}"; do
    if [ ! -f "$top/fuzz/fuzz_$target.cpp" ]; then
        echo "no fuzz target $target (${all[*]})" >&2
        exit 2
    fi
done

# The tools this stage needs, named before anything is built: clang with its libFuzzer runtime,
# and the symbolizer of that clang, which the sanitizers run to name the functions of a report.
# Without the symbolizer the stage still runs (the known toolkit leak is told apart without
# function names, see fuzz_ms2reply.cpp), but a report would show bare addresses.
command -v clang++ >/dev/null ||
    { echo "fuzz: clang++ not found (Debian package clang); see scripts/install-deps.sh" >&2; exit 1; }
clang_major=$(clang++ -dumpversion | cut -d. -f1)
fuzzer_runtime=$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a
[ -f "$fuzzer_runtime" ] || {
    echo "fuzz: clang $clang_major's libFuzzer runtime $fuzzer_runtime not found" \
        "(Debian package libclang-rt-$clang_major-dev); see scripts/install-deps.sh" >&2
    exit 1
}
symbolizer=
for candidate in "$(clang++ -print-prog-name=llvm-symbolizer)" \
    "/usr/lib/llvm-$clang_major/bin/llvm-symbolizer" "$(command -v "llvm-symbolizer-$clang_major")"; do
    if [[ "$candidate" == /* && -x "$candidate" ]]; then
        symbolizer=$candidate
        break
    fi
done
if [ -z "$symbolizer" ]; then
    echo "fuzz: warning: llvm-symbolizer of clang $clang_major not found (Debian package" \
        "llvm-$clang_major; scripts/install-deps.sh installs it): reports will show addresses only" >&2
fi

# -O1 keeps the runs quick; a Debug configuration keeps the toolkit's own assertions (an index
# out of range in a list) that the sanitizers cannot see.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DLUMETRA_FUZZ=ON -DBUILD_TESTING=OFF -DLUMETRA_WERROR=ON \
    >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$top/fuzz/lsan.supp:print_suppressions=0"
if [ -n "$symbolizer" ]; then
    export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
fi
# The targets' scratch files (a settings file per input) on a memory file system where there is
# one: the toolkit syncs each saved settings file to the disk.
scratch_parent=${TMPDIR:-/tmp}
[ ! -d /dev/shm ] || [ ! -w /dev/shm ] || scratch_parent=/dev/shm
scratch=$(mktemp -d "$scratch_parent/lumetra-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

limits=(-timeout=10 -rss_limit_mb=2048)
[ -z "$runs" ] || limits+=("-runs=$runs")
[ -z "$seconds" ] || limits+=("-max_total_time=$seconds")
[ -z "$jobs" ] || limits+=("-fork=$jobs")

failed=()
for target in "${targets[@]}"; do
    binary="$build/fuzz/fuzz_$target"
    work="$build/fuzz/work/$target"
    artifacts="$build/fuzz/artifacts/$target"
    log="$build/fuzz/logs/$target.log"
    [ "$fresh" -eq 0 ] || rm -rf "$work"
    mkdir -p "$work" "$artifacts" "$(dirname "$log")"
    options=("-artifact_prefix=$artifacts/")
    [ ! -f "$top/fuzz/dicts/$target.dict" ] || options+=("-dict=$top/fuzz/dicts/$target.dict")

    started=$SECONDS
    status=0
    regressions=()
    if [ -d "$top/fuzz/regressions/$target" ]; then
        while IFS= read -r -d '' file; do
            regressions+=("$file")
        done < <(find "$top/fuzz/regressions/$target" -type f ! -name '*.md' -print0 | sort -z)
    fi
    : >"$log"
    if [ ${#regressions[@]} -gt 0 ]; then
        "$binary" "${options[@]}" -timeout=10 "${regressions[@]}" >>"$log" 2>&1 || status=$?
    fi
    if [ "$status" -eq 0 ]; then
        # New inputs go to the work folder; the seeds in the repository are only read.
        "$binary" "${options[@]}" "${limits[@]}" "$work" "$top/fuzz/corpus/$target" \
            >>"$log" 2>&1 || status=$?
    fi

    if [ "$status" -eq 0 ]; then
        summary=$(grep -a -E '^(Done |#[0-9]+: cov)' "$log" | tail -n 1 || true)
        echo "fuzz $target: ok, ${summary:-no runs} ($((SECONDS - started)) s)"
    else
        failed+=("$target")
        echo "fuzz $target: FAILED (status $status) after $((SECONDS - started)) s; log $log"
        grep -a -m 1 -B 2 -A 30 -E '^==[0-9]+==|^==FUZZ CHECK|runtime error|ERROR: libFuzzer' \
            "$log" >&2 || tail -n 40 "$log" >&2
        ls -1 "$artifacts" >&2 || true
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]}; reproduce with $build/fuzz/fuzz_TARGET FILE" >&2
    exit 1
fi
