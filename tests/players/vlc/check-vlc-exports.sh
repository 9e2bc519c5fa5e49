#!/usr/bin/env bash
# A VLC module exports exactly its generation's entry, and of libvlccore calls
# only the functions named in the import list.
#   check-vlc-exports.sh MODULE ENTRY IMPORT-LIST
set -euo pipefail
module=$1 entry=$2 list=$3
allowed=$(sed -n '/^EXPORTS/,$p' "$list" | tail -n +2 | sort)
case "$module" in
  *.dll)
    objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
    exports=$("$objdump" -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 |
      grep -oE '\] [A-Za-z_0-9@]+' | sed 's/\] //' | sort)
    # the functions imported from libvlccore.dll
    vlc=$("$objdump" -p "$module" | sed -n '/DLL Name: libvlccore.dll/,/^$/p' | awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ {print $3}' | sort)
    for dll in $("$objdump" -p "$module" | grep -oE 'DLL Name: [A-Za-z0-9_.]+' | sed 's/DLL Name: //' | tr 'A-Z' 'a-z'); do
      case "$dll" in
        kernel32.dll|msvcrt.dll|libvlccore.dll|zephlane_common64.dll|zephlane_common32.dll) ;;
        *) echo "unexpected import $dll"; exit 1 ;;
      esac
    done
    ;;
  *)
    exports=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
    # undefined names without a version are the core's and VLC's
    vlc=$(nm -D --undefined-only "$module" | awk '$1 == "U" && $2 !~ /@/ && $2 !~ /^zephlane_/ {print $2}' | sort)
    ;;
esac
if [ "$exports" != "$entry" ]; then
  echo "exports of $module:"; diff <(echo "$entry") <(echo "$exports") || true; exit 1
fi
extra=$(comm -23 <(echo "$vlc") <(echo "$allowed"))
if [ -n "$extra" ]; then
  echo "$module calls libvlccore functions outside $list:"; echo "$extra"; exit 1
fi
[ -n "$vlc" ] || { echo "no libvlccore calls found in $module"; exit 1; }
echo "$(basename "$module"): exports $entry, calls $(echo "$vlc" | tr '\n' ' ')"
