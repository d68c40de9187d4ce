#!/bin/sh
# Runs a link with its standard output, where the linker prints its map (--print-map), in the
# file named first: em++ passes no --Map=FILE on to the linker.
# Usage: link_map.sh MAP COMMAND [ARGUMENT...]
map=$1
shift
exec "$@" >"$map"
