#!/usr/bin/env bash
# Installs what is needed, builds the release (the release preset of
# CMakePresets.json: the program alone, optimised, in build-release/) with
# Debian's build flags for packages, all hardening on, and makes the Debian
# package tesvira_VERSION_amd64.deb there with CPack. dpkg-shlibdeps adds the
# libraries the program links against to the package's dependencies. The last
# line of output is the package's path; install it with
# "sudo apt install ./build-release/tesvira_VERSION_amd64.deb".
# usage: scripts/package.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cd "$root"   # dpkg-buildflags maps this folder out of the debug paths

# No debug package is made and CPack strips the program, so no -g.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

cmake --preset release -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build --preset release
rm -f build-release/tesvira_*.deb
cpack --preset release

packages=(build-release/tesvira_*_amd64.deb)
[ "${#packages[@]}" -eq 1 ] && [ -f "${packages[0]}" ] || { echo "package.sh: CPack made no package" >&2; exit 1; }
echo "$root/${packages[0]}"
