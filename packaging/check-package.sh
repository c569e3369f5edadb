#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it: check-package.sh BUILD [OUT]
#
# - its fields, and dependencies that cover every library the programs load;
# - exactly the files it should hold (no simulator, no test), icons of the sizes they claim;
# - the desktop entry (desktop-file-validate), the metainfo (appstreamcli validate), the manual
#   page (man -l without a warning, every command and option of the programs' help in it);
# - the programs run from the extracted package: lumetra-cli --help and --version, and the
#   window starts (offscreen);
# - as root, where the package is not installed yet: installed with apt-get (which fetches what
#   it depends on), the programs run from the installed paths, and it is purged again. An
#   installation of the package that is already there is left alone, and the step is skipped.
#
# The package is left in OUT (default BUILD/package).
set -euo pipefail

build=$(cd "$1" && pwd)
out=${2:-$build/package}
app_id=com.quorvix.Lumetra
icon_sizes=(16 22 24 32 48 64 128 256)
window_seconds=3

work=$(mktemp -d)
installed_here=
cleanup() {
    if [ -n "$installed_here" ]; then
        dpkg --purge lumetra >/dev/null || echo "FAIL: the package could not be removed again" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
if grep -q '^LUMETRA_QT:STRING=6$' "$build/CMakeCache.txt"; then
    echo "FAIL: $build is a Qt 6 build; the Debian package is made from the Qt 5 build" >&2
    exit 1
fi
[ -n "$version" ] || { echo "FAIL: no project version in $build/CMakeCache.txt" >&2; exit 1; }
arch=$(dpkg --print-architecture)

echo "-- building the package (cpack)"
mkdir -p "$out"
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
deb_name=lumetra_${version}_${arch}.deb
[ -f "$work/cpack/$deb_name" ] || { echo "FAIL: cpack made no $deb_name" >&2; exit 1; }
mv "$work/cpack/$deb_name" "$out/"
deb=$out/$deb_name
echo "-- $deb"

# Fields and dependencies.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = lumetra ] && pass "Package: lumetra" || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] && pass "Version: $version" || \
    fail "Version is '$(field Version)', the project's is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
echo "   Depends: $depends"
# The package names, without versions and alternatives.
depend_names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g; /^$/d' | sort -u)
for package in libc6 libstdc++6 libqt5core5a libqt5gui5 libqt5widgets5 libqt5network5 libqt5xml5; do
    grep -qx "$package" <<<"$depend_names" || fail "Depends lacks $package"
done

root=$work/root
dpkg-deb -x "$deb" "$root"

# Exactly these files.
expected=(
    /usr/bin/lumetra
    /usr/bin/lumetra-cli
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    /usr/share/man/man1/lumetra-cli.1.gz
    /usr/share/doc/lumetra/copyright
    /usr/share/doc/lumetra/changelog.gz
)
for size in "${icon_sizes[@]}"; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
(cd "$root" && find . -not -type d | sed 's|^\.||' | sort) >"$work/actual"
if diff -u "$work/expected" "$work/actual" >"$work/files.diff"; then
    pass "the package holds the ${#expected[@]} files expected"
else
    fail "the package's files differ from those expected (- missing, + unexpected):"
    sed -n '3,$p' "$work/files.diff" | grep '^[-+]' >&2
fi
for size in "${icon_sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$icon" ] || continue
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || \
        fail "the ${size}x${size} icon is $(file -b "$icon")"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" 2>/dev/null || \
    fail "the scalable icon is not SVG"
grep -q 'Permission is hereby granted' "$root/usr/share/doc/lumetra/copyright" 2>/dev/null || \
    fail "the copyright file lacks the icon set's licence"

# Desktop entry.
desktop=$root/usr/share/applications/$app_id.desktop
if [ -f "$desktop" ]; then
    if report=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$report" ]; then
        pass "desktop-file-validate"
    else
        fail "desktop-file-validate: $report"
    fi
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    [ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is no program of the package"
    [ "$(sed -n 's/^Icon=//p' "$desktop")" = "$app_id" ] || fail "Icon= is not $app_id"
fi

# Metainfo.
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
if [ -f "$metainfo" ]; then
    if report=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
        pass "appstreamcli validate"
    else
        fail "appstreamcli validate: $report"
    fi
    grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$metainfo" || \
        fail "the metainfo has no release $version"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || \
        fail "the metainfo does not launch $app_id.desktop"
fi

# The programs, as extracted, with the system's libraries; settings in a folder of their own.
home=$work/home
mkdir -p "$home"
mkdir -m 700 "$work/runtime"
run_env=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config"
         XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8)
bin=$root/usr/bin

# Every library each program needs comes from a package that this one depends on.
owner() { # library path -> the package that holds it
    local path=$1 candidate
    for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr$path"; do
        if dpkg-query -S "$candidate" >/dev/null 2>&1; then
            dpkg-query -S "$candidate" | head -1 | cut -d: -f1
            return 0
        fi
    done
    return 1
}
for program in lumetra lumetra-cli; do
    [ -f "$bin/$program" ] || continue
    if readelf -d "$bin/$program" | grep -qE '\((RPATH|RUNPATH)\)'; then
        fail "$program carries a library path: $(readelf -d "$bin/$program" | grep -E 'R(UN)?PATH')"
    fi
    file -b "$bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
    ldd "$bin/$program" >"$work/ldd" 2>&1 || fail "ldd $program: $(cat "$work/ldd")"
    checked=0
    for needed in $(readelf -d "$bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        # "libX.so.1 => /path (address)", or for the dynamic loader "/path/ld-....so.2 (address)".
        path=$(awk -v lib="$needed" '
            $1 == lib && $2 == "=>" { print $3; exit }
            substr($1, length($1) - length(lib)) == "/" lib { print $1; exit }' "$work/ldd")
        if [ -z "$path" ] || [ "$path" = "not" ]; then
            fail "$program needs $needed, which is not found"
            continue
        fi
        if ! package=$(owner "$path"); then
            fail "$program needs $path, which no Debian package holds"
            continue
        fi
        grep -qx "$package" <<<"$depend_names" || \
            fail "$program needs $needed of $package, which Depends does not name"
        checked=$((checked + 1))
    done
    pass "$program: its $checked libraries come from packages in Depends"
done

# The manual page: renders without a warning, and documents every command and option that the
# help of lumetra-cli names.
man_page=$root/usr/share/man/man1/lumetra-cli.1.gz
if [ -f "$man_page" ]; then
    if ! MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings -l "$man_page" >"$work/man.txt" \
            2>"$work/man.err"; then
        fail "man -l failed: $(cat "$work/man.err")"
    elif [ -s "$work/man.err" ]; then
        fail "man -l warns: $(cat "$work/man.err")"
    else
        pass "man -l renders the manual page"
    fi
    # Plain text, without any overstrike of bold and underlined words.
    sed 's/.\x08//g' "$work/man.txt" >"$work/man.plain"
    for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS 'EXIT STATUS' FILES EXAMPLES; do
        grep -q "^$section\$" "$work/man.plain" || fail "the manual page has no $section section"
    done
    if [ -x "$bin/lumetra-cli" ] && "${run_env[@]}" "$bin/lumetra-cli" --help >"$work/help" 2>&1
    then
        commands=$(sed -n '/^Commands:/,/^$/p' "$work/help" | awk 'NR > 1 && NF { print $1 }')
        [ -n "$commands" ] || fail "lumetra-cli --help lists no command"
        options=$(grep -oE -- '--[a-z][a-z-]*' "$work/help")
        missing=()
        for command in $commands; do
            grep -qE "(^|[^a-z-])$command([^a-z-]|\$)" "$work/man.plain" || missing+=("$command")
            "${run_env[@]}" "$bin/lumetra-cli" "$command" --help >"$work/help-$command" 2>&1 ||
                fail "lumetra-cli $command --help exits with $?"
            options+=$'\n'$(grep -oE -- '--[a-z][a-z-]*' "$work/help-$command")
        done
        for option in $(sort -u <<<"$options"); do
            grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" "$work/man.plain" || missing+=("$option")
        done
        if [ ${#missing[@]} -eq 0 ]; then
            pass "the manual page names every command and option of the help"
        else
            fail "the manual page lacks: ${missing[*]}"
        fi
    else
        fail "lumetra-cli --help: $(cat "$work/help")"
    fi
fi

# Runs the programs in the folder given: the help, the version, and the window for a moment.
check_programs() { # DIR WHERE
    local dir=$1 where=$2 status
    if "${run_env[@]}" "$dir/lumetra-cli" --help >"$work/run-help" 2>&1 &&
        grep -q '^Usage: lumetra-cli' "$work/run-help"; then
        pass "lumetra-cli --help $where"
    else
        fail "lumetra-cli --help $where: $(head -5 "$work/run-help")"
    fi
    if "${run_env[@]}" "$dir/lumetra-cli" --version >"$work/run-version" 2>&1 &&
        grep -q "$version" "$work/run-version"; then
        pass "lumetra-cli --version $where: $(cat "$work/run-version")"
    else
        fail "lumetra-cli --version $where does not say $version: $(head -5 "$work/run-version")"
    fi
    # Still running at the end: it started and waits in its event loop.
    status=0
    "${run_env[@]}" timeout "$window_seconds" "$dir/lumetra" >"$work/run-window" 2>&1 || status=$?
    if [ "$status" -eq 124 ]; then
        pass "the window starts $where"
    else
        fail "the window $where ended with status $status: $(head -5 "$work/run-window")"
    fi
}
[ -x "$bin/lumetra" ] && [ -x "$bin/lumetra-cli" ] && check_programs "$bin" "from the package's files"

# Installed for real.
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the package needs root"
elif dpkg-query -W -f='${Status}' lumetra 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipped: lumetra is installed on this machine already; it is left as it is"
else
    echo "-- installing $deb_name"
    if DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" \
            >"$work/apt.log" 2>&1; then
        installed_here=yes
        pass "apt-get install"
        [ "$(command -v lumetra-cli)" = /usr/bin/lumetra-cli ] || \
            fail "lumetra-cli is not /usr/bin/lumetra-cli but '$(command -v lumetra-cli)'"
        # Slim images of Debian keep dpkg from installing manual pages at all.
        if grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
            echo "skipped: dpkg installs no manual page on this machine"
        else
            man -w lumetra-cli >/dev/null 2>&1 || fail "man does not find lumetra-cli"
        fi
        check_programs /usr/bin "installed"
    else
        cat "$work/apt.log" >&2
        fail "apt-get install"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the package failed" >&2
    exit 1
fi
echo "the package passes its checks: $deb"
