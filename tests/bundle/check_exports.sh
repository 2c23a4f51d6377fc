#!/usr/bin/env bash
# The bundle's executable must export exactly the expected symbols: nothing missing, and
# no other symbol of ours (the loader's own _init/_fini aside).
set -euo pipefail
executable="$1"
expected="$2"

actual=$(nm -D --defined-only "$executable" | awk '{print $3}' | grep -v -x -E '_init|_fini' | sort)
wanted=$(sort "$expected")
if [ "$actual" != "$wanted" ]; then
    echo "exported symbols differ from $expected (< expected, > actual):"
    diff <(echo "$wanted") <(echo "$actual") || true
    exit 1
fi
echo "exports match: $(echo "$actual" | wc -l) symbols"
