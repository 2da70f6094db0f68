#!/usr/bin/env bash
# Runs the whole test suite of a build folder (default: build/).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
