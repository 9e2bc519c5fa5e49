#!/usr/bin/env bash
# Every shared object a build folder ships exports exactly its entry points:
# the core libraries the C interface declared in the public header, each host
# module the names its host looks up (undecorated, plus the decorated forms
# its .def file lists). ELF: nm -D --defined-only; DLL: the export table.
# A shared object in a shipping place that no rule knows fails too.
#   scripts/check-exports.sh BUILD_DIR
set -euo pipefail
dir=$1
root=$(cd "$(dirname "$0")/.." && pwd)
core=$(grep -oE 'ZL_CALL [A-Za-z_0-9]+\(' "$root/core/api/zephlane.h" | sed 's/ZL_CALL //; s/($//' | sort)
objdump=objdump
command -v x86_64-w64-mingw32-objdump >/dev/null && objdump=x86_64-w64-mingw32-objdump

exports() { # file
  case "$1" in
    *.so | *.so.* | */davinci/encoder/*.dvcp) nm -D --defined-only "$1" | awk '{print $3}' | sort -u ;;
    *) "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 |
         grep -oE '\] [A-Za-z_0-9@?$]+' | sed 's/\] //' | sort -u ;;
  esac
}

# Names a .def file exports: the name before "=", or the whole entry.
def_names() { sed -n '/^EXPORTS/,$p' "$1" | tail -n +2 | awk 'NF {print $1}' | sort -u; }

vlc_suffix() { case "$1" in 30) echo 3_0_0f ;; 22) echo 2_2_0b ;; 21) echo 2_1_0a ;; esac; }

# Prints the expected names of one file, and "optional NAME" lines for
# names it may also export; fails for a file no rule knows.
expected() { # file
  local f=$1 base
  base=$(basename "$f")
  case "$base" in
    libzephlane_common*.so* | zephlane_common*.dll) echo "$core" ;;
    zephlane_encoder_plugin.dvcp) echo pluginInit ;;
    libzephlane_plugin.so | libzephlane_plugin.dll)
      local s
      s=$(vlc_suffix "$(basename "$(dirname "$f")")")
      [ -n "$s" ] || return 1
      echo "vlc_entry__$s"
      # VLC's entry macros add these when a module names its licence
      echo "optional vlc_entry_license__$s"
      echo "optional vlc_entry_copyright__$s" ;;
    zephlane.dll | zephlane_avx2.dll)
      if "$objdump" -f "$f" | grep -q 'pei-i386'; then def_names "$root/vfw/zephlane32.def"
      else def_names "$root/vfw/zephlane64.def"; fi ;;
    zephlane_qt.dll) def_names "$root/players/quicktime/zephlane_qt.def" ;;
    zephlaneplug.dll) printf '%s\n' DllCanUnloadNow DllGetClassObject DllInitClasses DllRegisterServer DllUnregisterServer ;;
    ImporterZephlane.prm) echo xImportEntry ;;
    ExporterZephlane.prm) echo xSDKExport ;;
    *) return 1 ;;
  esac
}

shopt -s nullglob
# what a build ships; the stand-ins of host libraries that tests load
# (libvlccore.dll, QTMLClient.dll) are not shipped
files=("$dir"/libzephlane_common*.so "$dir"/vlc/*/libzephlane_plugin.so "$dir"/davinci/encoder/*.dvcp
  "$dir"/vlc/*/libzephlane_plugin.dll)
for f in "$dir"/bin/*.dll "$dir"/bin/*.prm "$dir"/bin/*.dvcp; do
  case "$(basename "$f")" in libvlccore.dll | QTMLClient.dll) ;; *) files+=("$f") ;; esac
done
[ ${#files[@]} -gt 0 ] || { echo "no shared objects in $dir"; exit 1; }

status=0
for f in "${files[@]}"; do
  if ! want=$(expected "$f"); then
    echo "FAIL $f: a shipped shared object without a list of entry points"; status=1; continue
  fi
  required=$(echo "$want" | grep -v '^optional ' | sort -u)
  optional=$(echo "$want" | sed -n 's/^optional //p' | sort -u)
  actual=$(exports "$f")
  # every required name, and nothing beyond the required and optional ones
  missing=$(comm -23 <(echo "$required") <(echo "$actual"))
  extra=$(comm -13 <(printf '%s\n%s\n' "$required" "$optional" | sed '/^$/d' | sort -u) <(echo "$actual"))
  if [ -n "$missing" ] || [ -n "$extra" ]; then
    echo "FAIL $f:"
    [ -z "$missing" ] || echo "$missing" | sed 's/^/  missing /'
    [ -z "$extra" ] || echo "$extra" | sed 's/^/  extra /'
    status=1
  else
    echo "ok   ${f#"$dir"/}: $(echo "$actual" | wc -l) names"
  fi
done
exit $status
