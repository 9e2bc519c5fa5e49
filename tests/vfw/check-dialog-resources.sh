#!/usr/bin/env bash
# The dialog templates inside the driver DLL, read back by windres, are the
# expected ones: ids, texts, positions, sizes, styles and fonts.
set -euo pipefail
windres=$1 dll=$2 expected=$3
actual=$("$windres" -i "$dll" -J coff -O rc | awk '/DIALOGEX/{p=1} p{print} /^END/{p=0}')
if ! diff <(echo "$actual") "$expected"; then
  echo "dialog templates of $dll differ from $expected"
  exit 1
fi
echo "dialogs of $(basename "$dll"): $(echo "$actual" | grep -c DIALOGEX) templates as expected"
