#!/usr/bin/env bash
# The component DLL exports exactly its two dispatchers and Configure, the
# latter also in its decorated 32-bit form, and imports only the host's client
# library, the core and Windows.
set -euo pipefail
dll=$1
objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump)
exports=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 | grep -oE '\] [A-Za-z_0-9@]+' | sed 's/\] //' | sort)
expected=$(printf '%s\n' Configure Configure@16 QtZephlaneDecoderComponentDispatch QtZephlaneEncoderComponentDispatch | sort)
if [ "$exports" != "$expected" ]; then
  echo "exports of $dll:"; diff <(echo "$expected") <(echo "$exports") || true; exit 1
fi
imports=$("$objdump" -p "$dll" | grep -oE 'DLL Name: [A-Za-z0-9_.]+' | sed 's/DLL Name: //' | tr 'A-Z' 'a-z' | sort)
for dll_name in $imports; do
  case "$dll_name" in
    qtmlclient.dll|zephlane_common32.dll|kernel32.dll|user32.dll|advapi32.dll|msvcrt.dll) ;;
    *) echo "unexpected import $dll_name"; exit 1 ;;
  esac
done
"$objdump" -f "$dll" | grep -q 'file format pei-i386' || { echo "$dll is not a 32-bit DLL"; exit 1; }
echo "exports of $(basename "$dll"): $(echo "$exports" | tr '\n' ' ')"
