#!/usr/bin/env bash
# The component DLL exports exactly its two dispatchers and Configure, the
# latter also in its decorated 32-bit form, and imports only the host's client
# library, the core and Windows. Of the client library it imports only calls
# the host's published interface gives as exports of that library; every
# other name it imports must be listed in the README's QuickTime section as
# not established.
set -euo pipefail
dll=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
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

# the names imported from the client library
host_imports=$("$objdump" -p "$dll" | sed -n '/DLL Name: QTMLClient.dll/,/^$/p' | tail -n +3 | awk 'NF >= 3 {print $3}' | sort)
[ -n "$host_imports" ] || { echo "no imports from QTMLClient.dll found"; exit 1; }
# printed with a qtmlClient.lib availability line, or seen exported by QTMLClient.dll
established=" CallComponentFunctionWithStorage DelegateComponentCall ComponentSetTarget ComponentFunctionImplemented
  OpenADefaultComponent CloseComponent SetComponentInstanceStorage GetComponentInfo GetComponentResource
  OpenAComponentResFile CloseComponentResFile GetImageDescriptionExtension AddImageDescriptionExtension
  RemoveImageDescriptionExtension QTGetPixMapPtrRowBytes NewHandle NewHandleClear DisposeHandle MemError
  GetHandleSize "
# names that are no export at all (a macro on Windows; a misspelt private call)
absent=" CallComponentFunctionWithStorageProcInfo CFStringMakeConstantString "
section=$(sed -n '/^## QuickTime for Windows component/,/^## /p' "$root/README.md")
status=0
unlisted=0
for name in $host_imports; do
  if [[ "$absent" == *" $name "* ]]; then
    echo "imports $name, which the client library does not export"; status=1
  elif [[ "$established" != *[[:space:]]$name[[:space:]]* ]]; then
    unlisted=$((unlisted + 1))
    grep -qw -- "$name" <<<"$section" || { echo "imports $name: not a known export, and not listed in the README"; status=1; }
  fi
done
[ $status -eq 0 ] || exit 1
echo "exports of $(basename "$dll"): $(echo "$exports" | tr '\n' ' ')"
echo "imports of QTMLClient.dll: $(echo "$host_imports" | wc -l), of them $unlisted listed in the README as not established"
