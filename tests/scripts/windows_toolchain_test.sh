#!/usr/bin/env bash
# scripts/windows-toolchain takes a source the archive does not serve from the third-party folder only
# when its tarball matches the folder's SHA256SUMS, and says where it came from. Runs the script's own
# step on a small release made here; nothing is fetched or built.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A release as the folder holds them: qcoro-0.8.0.tar.gz unpacking to qcoro-0.8.0/.
mkdir -p "$tmp/release/qcoro-0.8.0"
echo 'project(QCoro)' > "$tmp/release/qcoro-0.8.0/CMakeLists.txt"
tar -czf "$tmp/qcoro-0.8.0.tar.gz" -C "$tmp/release" qcoro-0.8.0
good_sum="$(sha256sum "$tmp/qcoro-0.8.0.tar.gz" | cut -d' ' -f1)"

# unpack CASE: prepares the folder for the case, runs the step in a shell of its own and leaves its
# exit code, output and error output in $tmp/CASE/.
unpack() {
  local case="$1" dir="$tmp/$1"
  mkdir -p "$dir/third_party"
  case "$case" in
    matching | changed | unlisted) cp "$tmp/qcoro-0.8.0.tar.gz" "$dir/third_party/" ;;
  esac
  case "$case" in
    matching | changed) echo "$good_sum  qcoro-0.8.0.tar.gz" > "$dir/third_party/SHA256SUMS" ;;
    unlisted | absent) echo "$good_sum  qtwebsockets-6.4.2.tar.xz" > "$dir/third_party/SHA256SUMS" ;;
  esac
  if [ "$case" = changed ]; then
    # One byte of the compressed stream changed: the sum differs, the archive may still unpack.
    local size
    size="$(stat -c %s "$dir/third_party/qcoro-0.8.0.tar.gz")"
    printf '\x5a' | dd of="$dir/third_party/qcoro-0.8.0.tar.gz" bs=1 seek=$((size - 12)) conv=notrunc status=none
  fi
  (
    export ZT_WINDOWS_TOOLCHAIN="$dir/toolchain" ZT_THIRD_PARTY_DIR="$dir/third_party"
    # shellcheck source=../../scripts/windows-toolchain
    source "$root/scripts/windows-toolchain"
    set +e
    third_party_source qcoro >"$dir/out" 2>"$dir/err"
    echo $? > "$dir/code"
    version qcoro > "$dir/version" 2>/dev/null
  )
}

# case | exit code | what the error output says
cases=(
  "matching|0|"
  "changed|2|does not match its checksum in $tmp/changed/third_party/SHA256SUMS (expected $good_sum, got "
  "unlisted|2|is not listed in $tmp/unlisted/third_party/SHA256SUMS: refused"
  "absent|1|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r case want_code want_err <<<"$row"
  unpack "$case"
  dir="$tmp/$case"
  code="$(cat "$dir/code")"
  [ "$code" = "$want_code" ] || fail "$case: exit code $code, wanted $want_code ($(cat "$dir/err"))"
  if [ -n "$want_err" ]; then
    grep -qF -- "$want_err" "$dir/err" || fail "$case: error output lacks '$want_err': $(cat "$dir/err")"
    grep -q "refused, nothing unpacked" "$dir/err" || fail "$case: the refusal does not say so: $(cat "$dir/err")"
  fi
  src="$dir/toolchain/src"
  if [ "$case" = matching ]; then
    [ -f "$src/qcoro-0.8.0/CMakeLists.txt" ] || fail "matching: not unpacked where the Debian source goes"
    grep -q "unpacked qcoro-0.8.0.tar.gz from $dir/third_party" "$dir/out" || fail "matching: output does not name the folder: $(cat "$dir/out")"
    [ "$(cat "$dir/version")" = "0.8.0 from third_party qcoro-0.8.0.tar.gz sha256 $good_sum" ] ||
      fail "matching: the recorded version does not name the tarball: $(cat "$dir/version")"
  else
    if compgen -G "$src/qcoro*" >/dev/null; then fail "$case: left $(ls -d "$src"/qcoro*)"; fi
  fi
done

if [ "$failures" -eq 0 ]; then
  echo "windows_toolchain_test: ${#cases[@]} cases passed"
fi
[ "$failures" -eq 0 ]
