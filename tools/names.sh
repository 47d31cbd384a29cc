#!/usr/bin/env bash
# Fails when a name of the project's own still carries the retired prefix
# (identifiers, options, targets, environment variables, file and folder
# names). System names that merely contain the letters, such as zEngineFiles
# or IDC_SIZENS, are not affected: the prefix counts only at a word's start.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='(^|[^A-Za-z0-9]|-D)(zen|Zen|ZEN)'
status=0
if git ls-files | grep -E "$pattern"; then
  echo "names.sh: file or folder names above use the retired prefix" >&2
  status=1
fi
if git grep -n -I -E "$pattern" -- . ':!tools/names.sh'; then
  echo "names.sh: the lines above use the retired prefix" >&2
  status=1
fi
exit $status
