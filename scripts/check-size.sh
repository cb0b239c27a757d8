#!/usr/bin/env bash
# Keeps the code easy to enter: no file in platform/ over 800 lines, no function
# over 150 lines. Tables of text (message tables) are named below.
set -euo pipefail
cd "$(dirname "$0")/.."
max_file=800
max_function=150
text_tables='^(messages platform/eora/eora_error\.cpp)$'
status=0
big_files=$(git ls-files --cached --others --exclude-standard 'platform/*.cpp' 'platform/*.h' |
  xargs wc -l | awk -v m="$max_file" '$2 != "total" && $1 > m { print $2 ": " $1 " lines" }')
if [ -n "$big_files" ]; then
  echo "$big_files"
  echo "check-size: the files above have more than $max_file lines"
  status=1
fi
mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
long=$(ctags --languages=C++ --kinds-C++=f --fields=+ne -x --_xformat='%{line} %{end} %N %F' "${sources[@]}" 2>/dev/null |
  awk -v m="$max_function" '$2 - $1 > m { print $3 " " $4 " " ($2 - $1) }' |
  while read -r name file lines; do
    [[ "$name $file" =~ $text_tables ]] || echo "$file: $name, $lines lines"
  done)
if [ -n "$long" ]; then
  echo "$long"
  echo "check-size: the functions above have more than $max_function lines"
  status=1
fi
[ "$status" -eq 0 ] && echo "check-size: no file in platform/ over $max_file lines, no function over $max_function"
exit "$status"
