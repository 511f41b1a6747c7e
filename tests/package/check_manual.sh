#!/usr/bin/env bash
# Manual pages render with groff without a warning, with the man and the mandoc macros.
#
#   check_manual.sh PAGE...
set -euo pipefail
status=0
for page in "$@"; do
  for macros in -man -mandoc; do
    warnings=$(groff -k -ww "$macros" -Tutf8 -z "$page" 2>&1) || status=1
    if [ -n "$warnings" ]; then
      echo "FAIL: groff $macros $page:" >&2
      echo "$warnings" >&2
      status=1
    fi
  done
done
exit $status
