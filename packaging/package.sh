#!/usr/bin/env bash
# Installs what is missing, builds Lumetra into build/ and makes its Debian package there
# (build/lumetra_VERSION_ARCH.deb); with --install, also installs the package with apt-get,
# through sudo when you are not root, fetching what it depends on.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
install=
case "${1:-}" in
    --install) install=yes ;;
    "") ;;
    *) echo "usage: $0 [--install]" >&2; exit 2 ;;
esac

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$top/build" -DLUMETRA_QT=5 # the package is the Qt 5 build
(cd "$top/build" && cpack --config CPackConfig.cmake >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$top/build/CMakeCache.txt")
deb=$top/build/lumetra_${version}_$(dpkg --print-architecture).deb
echo "package: $deb"
[ -n "$install" ] || exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
