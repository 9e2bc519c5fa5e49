# Sourced by the Wine test runners: a template prefix kept in the build folder
# beside the programs (created once, under a lock) and its clean clones, so
# that every run starts with an empty registry.
export WINEDEBUG=-all

# template_prefix BIN: the template of the programs in BIN, booted once
template_prefix() {
  template=$1/../vfw-wineprefix
  (
    flock 9
    if [ ! -f "$template/system.reg" ]; then
      mkdir -p "$template"
      WINEPREFIX=$template /usr/lib/wine/wine64 wineboot.exe -i 9>&- >/dev/null 2>&1 || true
      WINEPREFIX=$template /usr/lib/wine/wineserver -w 9>&- || true
    fi
  ) 9>"$template.lock"
}

# clone_prefix DIR: DIR a clone of the template, sharing its unchanged files
clone_prefix() {
  mkdir -p "$1"
  cp -al "$template/." "$1/"
  # Wine rewrites its registry files in place: those are copied, not linked
  for f in "$template"/*.reg; do cp --remove-destination "$f" "$1/"; done
}
