#!/bin/sh
# install_refusals.sh SOURCE_DIR BUILD_DIR: scripts/install refuses "/" and
# the home folder as the installation folder (the uninstaller removes the
# folder once it is empty), and the maker's settings folder and the menu
# folder (the uninstaller's own), and writes nothing then.
set -u
src=$1
build=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail=0
for dir in / "$home" "$home/." "$home/sub/.." "$home/config/Brimvale/Corvex" \
           "$home/config/Brimvale/Corvex/vaults" "$home/data/applications/Corvex" \
           "$home/data/applications/Corvex/"; do
  out=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config CORVEX_NO_BUILD=1 \
        CORVEX_BUILD_DIR=$build CORVEX_APP=/bin/true "$src/scripts/install" "$dir" 2>&1)
  if [ $? -eq 0 ] || ! echo "$out" | grep -q "refusing to install"; then
    echo "accepted $dir: $out"
    fail=1
  fi
done
left=$(find "$home" -mindepth 1)
[ -z "$left" ] || { echo "written: $left"; fail=1; }
exit $fail
