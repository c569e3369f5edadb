#!/usr/bin/env bash
# Tries Lumetra without instruments: brings up a lab of simulated instruments, starts the built
# lumetra in the lab's host namespace on this display, and tears the lab down when the window
# closes.
#
#   sudo tools/lab/demo.sh [LAB.json]          (default: tools/lab/labs/sample.json)
#
# Needs root (the lab's network namespaces) and an X11 display reached through its socket in
# /tmp/.X11-unix: a local display or Xvfb, not one forwarded over TCP. DISPLAY and XAUTHORITY are
# passed on. Started through sudo, the window runs as the user who called sudo, with that user's
# settings. The program is $LUMETRA_BIN, else build*/src/lumetra of this checkout; the simulator
# is the lumetra-labsim built beside it, else the one lumetra-lab finds ($LUMETRA_SIM).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
lab=${1:-$here/labs/sample.json}

die() {
    echo "demo: $*" >&2
    exit 1
}

[[ $(id -u) == 0 ]] || die "needs root for the lab's network namespaces (try: sudo $0)"
[[ -n ${DISPLAY:-} ]] || die "DISPLAY is not set"
[[ $DISPLAY == :* || $DISPLAY == unix:* ]] ||
    die "DISPLAY=$DISPLAY is not reached through a local socket, which the lab's namespace needs"
[[ -f $lab ]] || die "lab file '$lab' not found"

bin=${LUMETRA_BIN:-}
if [[ -z $bin ]]; then
    for candidate in "$top"/build*/src/lumetra; do
        if [[ -x $candidate ]]; then
            bin=$candidate
            break
        fi
    done
fi
[[ -n $bin && -x $bin ]] || die "lumetra is not built: run scripts/build.sh build, or set LUMETRA_BIN"
bin=$(readlink -f -- "$bin")

sim_args=()
sim=$(dirname "$bin")/../tools/labsim/lumetra-labsim
[[ -z ${LUMETRA_SIM:-} && -x $sim ]] && sim_args=(--sim "$sim")

up=$("$here/lumetra-lab" up "$lab" "${sim_args[@]}")
prefix=$(sed -n 's/^prefix //p' <<<"$up")
[[ -n $prefix ]] || die "the lab did not report its prefix"
trap '"$here/lumetra-lab" down "$prefix"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

env_args=("DISPLAY=$DISPLAY")
[[ -n ${XAUTHORITY:-} ]] && env_args+=("XAUTHORITY=$XAUTHORITY")
run_as=()
if [[ -n ${SUDO_USER:-} && $SUDO_USER != root ]]; then
    user_home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
    if [[ -z ${XAUTHORITY:-} && -f $user_home/.Xauthority ]]; then
        env_args+=("XAUTHORITY=$user_home/.Xauthority")
    fi
    env_args+=("HOME=$user_home" "USER=$SUDO_USER" "LOGNAME=$SUDO_USER")
    run_as=(runuser -u "$SUDO_USER" --)
fi

echo "demo: lab $prefix is up with $(basename "$lab"); close the Lumetra window to tear it down"
# In the background so that a signal to this script tears the lab down at once.
"$here/lumetra-lab" exec "$prefix" -- "${run_as[@]}" env "${env_args[@]}" "$bin" &
wait $!
