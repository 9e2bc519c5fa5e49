#!/usr/bin/env bash
# The VLC modules as installed, and as built (the README has them copied from
# there), carry no RUNPATH or RPATH: they find the codec library through the
# loader's own search, never through the build folder.
#   check-vlc-install.sh BUILD_DIR WORK_DIR LIBDIR CORE_LIBRARY_NAME MODULE...
set -euo pipefail
build=$(cd "$1" && pwd) work=$2 libdir=$3 core=$4
shift 4
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --component zephlane --prefix "$prefix" >"$work/install.log"
cmake --install "$build" --component vlc --prefix "$prefix" >>"$work/install.log"
mapfile -t installed < <(find "$prefix" -name 'libzephlane_plugin.so' | sort)
[ "${#installed[@]}" -eq 3 ] || { echo "expected 3 installed VLC modules, found ${#installed[@]}:"; cat "$work/install.log"; exit 1; }

fail=0
for module in "${installed[@]}" "$@"; do
  paths=$(readelf -d "$module" | grep -E '\((RUNPATH|RPATH)\)' || true)
  if [ -n "$paths" ]; then
    echo "$module carries a search path:"; echo "$paths"
    case "$paths" in *"$build"*) echo "  (into the build folder)" ;; esac
    fail=1
  fi
  if ! readelf -d "$module" | grep -q "NEEDED.*\[$core\]"; then
    echo "$module does not name $core"; fail=1
  fi
done

# the installed modules find the installed codec library where the loader is
# told to look, and nothing of the build folder without it
for module in "${installed[@]}"; do
  found=$(LD_LIBRARY_PATH="$prefix/$libdir" ldd "$module" | grep "$core" || true)
  case "$found" in
    *"=> $prefix/$libdir/"*) ;;
    *) echo "$module with LD_LIBRARY_PATH=$prefix/$libdir: $found"; fail=1 ;;
  esac
  found=$(env -u LD_LIBRARY_PATH ldd "$module" | grep "$core" || true)
  case "$found" in
    *"$build"*) echo "$module finds the build folder's library: $found"; fail=1 ;;
  esac
done
[ "$fail" -eq 0 ] || exit 1
echo "no search path in: ${installed[*]#"$prefix"/} $*"
