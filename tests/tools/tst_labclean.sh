#!/usr/bin/env bash
# A lab killed outright (SIGKILL: its traps cannot run) is removed by the next lab's start and by
# "lumetra-lab clean"; labs that are alive, being made, or made by an older version of the script
# are left alone. tst_labclean.sh SIMULATOR
#
# Every lab here lives in a state folder of this test's own, so that the labs that other runs on
# this machine have at the same time are not even looked at. Exits 77 (skipped) without root.
set -u
sim=$1
here=$(cd "$(dirname "$0")" && pwd)
lab_script=$here/../../tools/lab/lumetra-lab
lab_file=$here/../../tools/lab/labs/empty.json
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1; then
    echo "SKIP: the lab network needs root and iproute2"
    exit 77
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/tst_labclean.XXXXXX")
export LUMETRA_LAB_STATE_DIR=$state
lab() { "$lab_script" "$@"; }

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

# Every lab this test made, so that its end can take down what is still there.
made=()
background=()
finish() {
    local prefix pid
    for pid in "${background[@]}"; do
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${background[@]}"; do
        wait "$pid" 2>/dev/null
    done
    for prefix in "${made[@]}"; do
        if [ -e "/run/netns/${prefix}h" ] || [ -e "/run/netns/${prefix}s" ] ||
            [ -d "$state/lumetra-lab-$prefix" ]; then
            lab down "$prefix" >/dev/null 2>&1
        fi
    done
    rm -rf -- "$state"
}
trap finish EXIT

lab_alive() {
    [ -e "/run/netns/$1h" ] && [ -e "/run/netns/$1s" ] && [ -d "$state/lumetra-lab-$1" ] &&
        lab exec "$1" -- true
}
lab_gone() {
    [ ! -e "/run/netns/$1h" ] && [ ! -e "/run/netns/$1s" ] && [ ! -e "$state/lumetra-lab-$1" ]
}
process_gone() {
    local try
    for ((try = 0; try < 50; try++)); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Prints the prefix of the one lab in the state folder that is not in the given list, once its
# simulator is ready (at most 10 s).
new_ready_lab() {
    local try dir prefix known
    for ((try = 0; try < 100; try++)); do
        for dir in "$state"/lumetra-lab-*; do
            [ -s "$dir/ready" ] || continue
            prefix=${dir##*/lumetra-lab-}
            known=0
            for other in "$@"; do
                [ "$other" != "$prefix" ] || known=1
            done
            if [ "$known" -eq 0 ]; then
                echo "$prefix"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# A lab run whose script is killed with SIGKILL while its command runs: prints its prefix, the
# script's pid and the command's pid.
killed_run() {
    local script_pid prefix command_pid
    "$lab_script" run "$lab_file" --sim "$sim" -- sleep 60 &
    script_pid=$!
    prefix=$(new_ready_lab "${made[@]}") || return 1
    command_pid=$(ip netns pids "${prefix}h" | head -n 1)
    kill -KILL "$script_pid"
    wait "$script_pid" 2>/dev/null
    echo "$prefix $script_pid $command_pid"
}

# Each lab start removes what killed labs left, so the labs that must survive come first and
# the kills come last.
# 1. A run that is alive, 2. an up that is alive.
"$lab_script" run "$lab_file" --sim "$sim" -- sleep 60 &
background+=($!)
live_run=$(new_ready_lab "${made[@]}") || { echo "FAIL: no live lab"; exit 1; }
made+=("$live_run")
live_up=$(lab up "$lab_file" --sim "$sim" | sed -n 's/^prefix //p')
[ -n "$live_up" ] || { echo "FAIL: lumetra-lab up"; exit 1; }
made+=("$live_up")

# 3. An up whose simulator will be killed outright.
up_killed=$(lab up "$lab_file" --sim "$sim" | sed -n 's/^prefix //p')
[ -n "$up_killed" ] || { echo "FAIL: lumetra-lab up"; exit 1; }
made+=("$up_killed")
up_killed_sim=$(cat "$state/lumetra-lab-$up_killed/ready")

# 4. A run killed outright: its namespaces, simulator, command and state folder stay.
read -r killed killed_script killed_command < <(killed_run) || { echo "FAIL: no lab"; exit 1; }
made+=("$killed")
killed_sim=$(cat "$state/lumetra-lab-$killed/ready")
check "the killed run's lab is still there after the kill" lab_alive "$killed"
kill -KILL "$up_killed_sim"
check "the simulator of up is killed" process_gone "$up_killed_sim"

# 5. A folder as an older script leaves it (no owner named), 6. one whose owner belongs to
# another pid namespace: neither can be judged, so both stay. Neither has namespaces.
random_prefix() { echo "lm$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')"; }
old_format=$(random_prefix)
mkdir -m 700 "$state/lumetra-lab-$old_format"
echo "$lab_file" >"$state/lumetra-lab-$old_format/lab"
foreign=$(random_prefix)
mkdir -m 700 "$state/lumetra-lab-$foreign"
echo "1 1 pid:[1] $(cat /proc/sys/kernel/random/boot_id)" >"$state/lumetra-lab-$foreign/owner"

check "clean ends with status 0" lab clean
check "the killed run's lab is removed" lab_gone "$killed"
check "the killed run's simulator is stopped" process_gone "$killed_sim"
check "the killed run's command is stopped" process_gone "$killed_command"
check "the lab whose simulator was killed is removed" lab_gone "$up_killed"
check "the running lab run is left alone" lab_alive "$live_run"
check "the running lab of up is left alone" lab_alive "$live_up"
check "a folder that names no owner is left alone" test -f "$state/lumetra-lab-$old_format/lab"
check "a folder whose owner is of another pid namespace is left alone" \
    test -f "$state/lumetra-lab-$foreign/owner"
check "the killed script's pid is not alive" process_gone "$killed_script"

# 7. The next lab run removes a killed one before it starts, and is itself unharmed.
read -r killed_again ignored ignored < <(killed_run) || { echo "FAIL: no lab"; exit 1; }
made+=("$killed_again")
check "a lab run after a killed one succeeds" lab run "$lab_file" --sim "$sim" -- true
check "the lab run removed the killed one" lab_gone "$killed_again"
check "the running lab run is still left alone" lab_alive "$live_run"

check "down takes the live up's lab down" lab down "$live_up"
rm -rf -- "${state:?}/lumetra-lab-$old_format" "${state:?}/lumetra-lab-$foreign"

echo "$failures failed"
[ "$failures" -eq 0 ]
