#!/usr/bin/env bash
# Runs a test inside a lab network of its own: run-in-lab.sh LAB SIMULATOR TEST [ARGS...]
# Exits 77 (reported as skipped) where namespaces cannot be made.
set -u
lab=$1 sim=$2
shift 2
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1; then
    echo "SKIP: the lab network needs root and iproute2"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../tools/lab/lumetra-lab" run "$lab" --sim "$sim" -- "$@"
