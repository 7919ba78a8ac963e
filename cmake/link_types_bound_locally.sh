#!/usr/bin/env bash
# Runs the link of a shared library so that its references to its own type information and vtables
# bind inside it, as its functions already do, while the rest of its data stays shared with the
# program that loads it:
#   link_types_bound_locally.sh NM LIST LINK-COMMAND...
# (LIST: where the list of data symbols that stay shared is written.)
# The loader otherwise looks each of those symbols up by name when the library is loaded (some 6,000
# for the application library). Binding them locally keeps the language's rules: type information is
# compared by name across libraries (casts and exceptions work as before), and a vtable is only read.
# Other data (a static member, an inline function's static, a template's static member) keeps one
# object for the library and a program linking it, so it is listed for the linker as preemptible; the
# list is every data symbol the link's objects and archives define, read with NM before the link.
set -euo pipefail
nm_tool=$1
list=$2
shift 2

inputs=()
scan() {
  local argument
  for argument in "$@"; do
    case "$argument" in
      @*)
        # A response file holds more of the command line, whitespace separated.
        # shellcheck disable=SC2046
        scan $(cat "${argument#@}") ;;
      *.o | *.a) inputs+=("$argument") ;;
    esac
  done
}
scan "$@"
if [ "${#inputs[@]}" = 0 ]; then
  echo "link_types_bound_locally.sh: no objects or archives in the link command" >&2
  exit 1
fi

{
  echo "{"
  # Defined, external data (nm -P: name, type, ...): everything but typeinfo (_ZTI), its name (_ZTS),
  # vtables (_ZTV) and the vtables of virtual bases (_ZTT, _ZTC).
  "$nm_tool" -g -P --defined-only "${inputs[@]}" 2>/dev/null |
    awk '$2 ~ /^[BDGRSVvu]$/ && $1 !~ /^_ZT[ISVTC]/ { print "  \"" $1 "\";" }' | sort -u
  echo "};"
} >"$list.tmp"
mv "$list.tmp" "$list"
exec "$@" "-Wl,--dynamic-list=$list"
