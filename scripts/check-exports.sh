#!/usr/bin/env bash
# The shared libraries export exactly the C interface declared in the public
# header, with undecorated names.
set -euo pipefail
dir=$1
root=$(cd "$(dirname "$0")/.." && pwd)
expected=$(grep -oE 'ZL_CALL [A-Za-z_0-9]+\(' "$root/core/api/zephlane.h" | sed 's/ZL_CALL //; s/($//' | sort)
status=0
shopt -s nullglob
libs=("$dir"/libzephlane_common*.so "$dir"/bin/zephlane_common*.dll)
[ ${#libs[@]} -gt 0 ] || { echo "no libraries in $dir"; exit 1; }
for lib in "${libs[@]}"; do
  case "$lib" in
    *.so) actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort) ;;
    *.dll) actual=$(objdump -p "$lib" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | grep -oE '\] [A-Za-z_0-9@]+' | sed 's/\] //' | sort) ;;
  esac
  if [ "$actual" != "$expected" ]; then
    echo "exports of $lib differ from the header:"; diff <(echo "$expected") <(echo "$actual") || true; status=1
  else
    echo "exports of $(basename "$lib"): $(echo "$actual" | wc -l) names, as declared"
  fi
done
exit $status
