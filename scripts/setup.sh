#!/bin/sh
# Makes sure this machine has what the README's commands need: `setup.sh run [files]` for the
# program (and NASM when a file is .asm), `setup.sh grade` for grading, `setup.sh test` for the
# tests as well, `setup.sh target
# NAME PACKAGES...` for the tests on another target, with its cross compiler and emulator. On Debian and
# Ubuntu it installs what is missing with apt-get, through sudo when not root, after saying which
# packages and why; elsewhere it says what to install and stops. It prints nothing when nothing
# is missing.
set -eu
purpose=$1
shift
if [ "$purpose" = target ]; then
    target_name=$1
    shift
    target_packages=$*
    set --
fi

missing_commands=""
missing_packages=""
reasons=""

lacks() { # package, why
    missing_packages="$missing_packages $1"
    reasons="$reasons
  $1: $2"
}

command -v cmake >/dev/null || { missing_commands="$missing_commands cmake"; lacks cmake "CMake, which drives the build"; }
command -v ninja >/dev/null || { missing_commands="$missing_commands ninja"; lacks ninja-build "Ninja, which CMake builds with"; }
command -v c++ >/dev/null || command -v g++ >/dev/null || command -v clang++ >/dev/null ||
    { missing_commands="$missing_commands c++"; lacks g++ "a C++20 compiler"; }
for file in "$@"; do
    case $file in
    *.asm) command -v nasm >/dev/null || { missing_commands="$missing_commands nasm"; lacks nasm "NASM, for $file"; } ;;
    esac
done

on_debian=false
command -v apt-get >/dev/null && command -v dpkg-query >/dev/null && on_debian=true

# Each of the named Debian packages that is not installed is missing, for the reason given.
lacks_any_of() { # why, packages...
    why=$1
    shift
    for package in $("$(dirname "$0")/missing-debian-packages.sh" "$@"); do
        lacks "$package" "$why"
    done
}

if [ "$purpose" = target ] && $on_debian; then
    # shellcheck disable=SC2086 # one word a package
    lacks_any_of "for the target $target_name: its cross compiler, emulator or GoogleTest's sources" $target_packages
fi
if [ "$purpose" = grade ]; then
    command -v python3 >/dev/null || { missing_commands="$missing_commands python3"; lacks python3 "Python 3, which grades and writes the reports"; }
    if $on_debian; then
        lacks_any_of "bubblewrap, the sandbox each submission is graded in" bubblewrap
    fi
fi
if [ "$purpose" = bench ] && $on_debian; then
    lacks_any_of "Google Benchmark, which times the routines" libbenchmark-dev
fi
if { [ "$purpose" = test ] || [ "$purpose" = target ]; } && $on_debian; then
    lacks_any_of "GoogleTest, which the tests are written with" libgtest-dev libgmock-dev
    lacks_any_of "libvterm, the terminal emulator that draws the screens the terminal tests compare" libvterm-dev
    command -v pkg-config >/dev/null || lacks pkg-config "pkg-config, through which CMake finds libvterm"
    lacks_any_of "bubblewrap, the sandbox that ./grade.sh grades in" bubblewrap
    lacks_any_of "the readers of the grade's JUnit XML and JSON reports" python3-junitparser python3-jsonschema
fi

if [ -z "$missing_packages" ]; then
    exit 0
fi

if ! $on_debian; then
    echo "This machine lacks:$missing_commands. Install them, then run this again:" >&2
    case $(uname -s) in
    Darwin) echo "  xcode-select --install; brew install cmake ninja googletest libvterm pkg-config" >&2 ;;
    FreeBSD) echo "  pkg install cmake ninja googletest libvterm pkgconf" >&2 ;;
    *) echo "  CMake 3.25 or later, Ninja, a C++20 compiler, and GoogleTest and libvterm for the tests" >&2 ;;
    esac
    exit 1
fi

echo "This machine lacks these Debian packages, which the build needs:$reasons"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
    echo "Installing them with apt-get:"
elif command -v sudo >/dev/null; then
    as_root=sudo
    echo "Installing them with apt-get, through sudo:"
else
    echo "Install them as root, then run this again:" >&2
    echo "  apt-get install$missing_packages" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq
# shellcheck disable=SC2086 # one word a package
$as_root apt-get install -y -qq --no-install-recommends $missing_packages
