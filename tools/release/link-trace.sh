#!/bin/sh
# Runs a link command with its standard output, the linker's --trace of every file it took, in $1.
out=$1
shift
exec "$@" >"$out"
