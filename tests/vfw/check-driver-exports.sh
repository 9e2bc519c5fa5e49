#!/usr/bin/env bash
# The driver DLL exports exactly the names of its module definition file.
set -euo pipefail
dll=$1 def=$2
expected=$(sed -n '/^EXPORTS/,$p' "$def" | tail -n +2 | awk 'NF {print $1}' | sort)
actual=$(objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | grep -oE '\] [A-Za-z_0-9@]+' | sed 's/\] //' | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports of $dll differ from $def:"; diff <(echo "$expected") <(echo "$actual") || true; exit 1
fi
echo "exports of $(basename "$dll"): $(echo "$actual" | tr '\n' ' ')"
