#!/bin/sh
# Runs a Linux program built for another processor under qemu-user, with that processor's
# libraries from Debian's cross toolchain: `qemu-run.sh TRIPLET program arguments...`, where
# TRIPLET names the toolchain (aarch64-linux-gnu, arm-linux-gnueabihf) and its first word the
# emulator (qemu-aarch64, qemu-arm). An i686 program (linked statically) runs as it is, on the x86-64 kernel.
triplet=$1
shift
processor=${triplet%%-*}
case $processor in
i686) exec "$@" ;;
esac
exec "qemu-$processor" -L "/usr/$triplet" "$@"
