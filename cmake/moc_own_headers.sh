#!/bin/sh
# moc wrapper for AUTOMOC: drops the system include folders (Qt's and QCoro's) from moc's search
# path. moc preprocesses every header it can find, and reading Qt's own for each of our classes
# cost about a second a file; what it generates from our headers does not depend on them.
real="$1"
shift
for arg in "$@"; do
    shift
    case "$arg" in
        -I/usr/*) ;;
        *) set -- "$@" "$arg" ;;
    esac
done
exec "$real" "$@"
