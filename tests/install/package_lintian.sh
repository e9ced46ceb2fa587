#!/bin/sh
# package_lintian.sh BUILD_DIR: builds the Debian package from the build tree
# into a temporary folder, checks that it holds the programs, the menu entry,
# the MIME type, the icon, corvex-cli with its clipboard helper, manual pages
# and completion, and that lintian finds no error and no warning in it.
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" -G DEB >/dev/null
deb=$(ls "$out"/corvex_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./opt/corvex/Uninstall ./opt/corvex/corvex.package \
         ./usr/share/applications/corvex.desktop ./usr/share/mime/packages/corvex-kdx.xml \
         ./usr/share/icons/hicolor/scalable/apps/corvex.svg \
         ./usr/bin/corvex-cli ./usr/bin/corvex-clipboard ./usr/share/man/man1/corvex-cli.1.gz ./usr/share/man/man1/Corvex.1.gz \
         ./usr/share/bash-completion/completions/corvex-cli ./usr/share/zsh/vendor-completions/_corvex-cli; do
  echo "$contents" | grep -q " $f\$" || { echo "missing from the package: $f"; exit 1; }
done
if [ -e "$build/app/Corvex" ]; then
  echo "$contents" | grep -q " ./opt/corvex/Corvex\$" || { echo "missing: ./opt/corvex/Corvex"; exit 1; }
fi
lintian --fail-on error,warning "$deb"
# man finds the pages where the package puts them.
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
MANPATH="$out/root/usr/share/man" man -w corvex-cli >/dev/null || { echo "man corvex-cli fails"; exit 1; }
