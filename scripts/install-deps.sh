#!/usr/bin/env bash
# Installs the Debian packages that Lumetra needs to build, run and test, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config # compiler, sanitizer runtimes, build tools
    clang libclang-rt-dev                        # the fuzz targets: clang with libFuzzer
    llvm                                         # llvm-symbolizer of that clang, for reports
    qtbase5-dev qtbase5-dev-tools                # Qt 5 with its platform plugins
    qttools5-dev qttools5-dev-tools              # the translations: lupdate, lrelease
    qttranslations5-l10n                         # Qt's own translations, for their test
    qt6-base-dev qt6-base-dev-tools libgl-dev    # the Qt 6 build (LUMETRA_QT=6): Qt 6, moc, uic
    qt6-qpa-plugins                              # its platform plugins for a display (xcb)
    qt6-tools-dev qt6-tools-dev-tools            # its translations: the CMake of lupdate, lrelease
    qt6-l10n-tools qt6-translations-l10n         # lupdate and lrelease; Qt 6's own translations
    dpkg-dev file                                # the Debian package: its dependencies
    desktop-file-utils appstream man-db          # its checks
    iproute2 procps                              # the lab networks: ip, sysctl
    e2fsprogs                                    # chattr, for a test of undeletable files
    xvfb xauth fonts-dejavu-core                 # a display for the demo; fonts for the tests
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
