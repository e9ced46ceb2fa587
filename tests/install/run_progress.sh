#!/bin/sh
# run_progress.sh SOURCE_DIR: scripts/run says what it does and shows the
# build's progress on stderr, and leaves stdout to the program it starts.
# A stand-in cmake and setup make it quick and offline.
set -u
src=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/scripts" "$root/bin" "$root/build/app"
cp "$src/scripts/run" "$root/scripts/run"
printf '#!/bin/sh\nexit 0\n' > "$root/scripts/setup"
printf '#!/bin/sh\ncase "$1" in --build) echo "[1/2] Building CXX object vault/x.o"; echo "[2/2] Linking CXX executable app/Corvex";; esac\n' > "$root/bin/cmake"
printf '#!/bin/sh\necho "Corvex $*"\n' > "$root/build/app/Corvex"
chmod +x "$root/scripts/run" "$root/scripts/setup" "$root/bin/cmake" "$root/build/app/Corvex"
out=$(PATH="$root/bin:$PATH" CORVEX_BUILD_DIR="$root/build" "$root/scripts/run" a b 2>"$root/err")
fail=0
[ "$out" = "Corvex a b" ] || { echo "stdout: $out"; fail=1; }
for want in "building Corvex" "[2/2] Linking CXX executable app/Corvex" "starting $root/build/app/Corvex"; do
  grep -qF -- "$want" "$root/err" || { echo "stderr lacks \"$want\":"; cat "$root/err"; fail=1; }
done
exit $fail
