#!/bin/sh
# Prints, one a line, each of the named Debian packages that is not installed here.
for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        echo "$package"
done
