#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every .cpp of the tree's own folders,
# the tests and fuzz targets included, in parallel; prints the findings and fails on any.
#   BUILD_DIR=... (default build; its compile_commands.json gives each file's flags)
#   TIDY_JOBS=... (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
start=$SECONDS

if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DTVX_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi

# The tree's own folders only: neither a build folder's generated file nor a system header counts.
# The fuzz targets are not in a plain build; clang-tidy takes their flags from their neighbours'.
own='platform|TK|UDB|OLE|MSS|ORA|GUI2|common|tarvex|tests|bench|fuzz'
mapfile -t files < <(git ls-files '*.cpp' | grep -E "^($own)/")

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export tidy build out
export filter="^$root/($own)/"
# In a test program the analyzer walks every path through every expanded assertion macro: it costs
# nine tenths of the time there, so the test programs get the other checks only.
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "${TIDY_JOBS:-$(nproc)}" sh -c '
  log="$out/$(printf %s "$1" | tr / _).log"
  case "$1" in tests/*/test_*.cpp) set -- "$1" "--checks=-clang-analyzer-*" ;; esac
  "$tidy" -p "$build" --quiet --use-color=false --header-filter="$filter" "$@" >"$log" 2>&1 ||
    echo "$1" >>"$out/failed"
' tidy-one

# A finding counts where it stands in the tree's own files; one that the analyzer places in a
# system header (its path only passing through our code) does not. A file that does not compile,
# or a run that failed without any finding (a crash), counts as one.
touch "$out/failed" "$out/findings"
sort "$out/failed" | while read -r f; do
  log="$out/$(printf %s "$f" | tr / _).log"
  if ! grep -q 'compiler error' "$log" && grep -qE '^[^ ]+:[0-9]+:[0-9]+: (error|warning): ' "$log"; then
    awk -v own="$filter" '
      /^[^ ]+:[0-9]+:[0-9]+: (error|warning): / { keep = ($0 ~ own) }
      /generated\.$/ { next }
      keep' "$log"
  else
    echo "$f: clang-tidy failed:"
    cat "$log"
  fi
done >"$out/findings"

n=$(grep -cE "^$root/.*: (error|warning): |: clang-tidy failed:$" "$out/findings" || true)
if [ "$n" -eq 0 ]; then
  echo "check-tidy: no finding in ${#files[@]} files ($((SECONDS - start)) s)"
  exit 0
fi
cat "$out/findings"
echo "check-tidy: $n findings in ${#files[@]} files ($((SECONDS - start)) s)"
exit 1
