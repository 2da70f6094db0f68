#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs each for a short fixed
# time on small seeds taken from the corpus; fails when any target finds a crash, leak or timeout.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus="${QUORVEL_CORPUS_DIR:-../shared/corpus}"
artefacts="${QUORVEL_ARTEFACTS_DIR:-../shared/artefacts}"
seconds="${QUORVEL_FUZZ_SECONDS:-30}"
jobs="${QUORVEL_JOBS:-$(nproc)}"
out=build-fuzz

targets=()
for source in fuzz/*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

cmake -S . -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_FUZZ=ON -DQUORVEL_WERROR=ON -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF
cmake --build "$out" -j "$jobs" --target "${targets[@]/#/fuzz_}"

# Seeds: the smallest few files of a kind from the corpus, copied afresh each run so that no large
# file is ever committed; the hand-made seeds of fuzz/seeds/<target>/ come on top.
collect_seeds() {  # <folder> <max bytes> <max files> <find name patterns...>
  local dir=$1 max_bytes=$2 max_files=$3 count=0
  shift 3
  rm -rf "$dir" && mkdir -p "$dir"
  [ -d "$corpus" ] || return 0
  find "$corpus" -type f \( "$@" \) -size -"$((max_bytes + 1))"c -printf '%s\t%p\n' | sort -n |
    awk -F '\t' -v n="$max_files" 'NR <= n { print $2 }' |
    while IFS= read -r file; do
      count=$((count + 1))
      cp "$file" "$dir/$count-${file##*/}"  # same names occur in several corpus folders
    done
}

# XPath seeds: the distinct test and context expressions of the official rule sets, one per file.
collect_expressions() {  # <folder>
  local dir=$1
  rm -rf "$dir" && mkdir -p "$dir"
  [ -d "$artefacts/rules" ] || return 0
  cat "$artefacts"/rules/*.sch | grep -oE '(test|context|value)="[^"]*"' | sed -E 's/^[a-z]+="//; s/"$//' |
    sed -e 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&amp;/\&/g' | sort -u |
    awk -v dir="$dir" '{ file = dir "/" NR; printf "%s", $0 > file; close(file) }'
}

failed=()
for target in "${targets[@]}"; do
  seeds="$out/seeds/$target"
  args=()
  case "$target" in
    xml) collect_seeds "$seeds" 32768 400 -iname '*.xml'; args+=(-max_len=65536) ;;
    check) collect_seeds "$seeds" 16384 40 -iname '*.xml'; args+=(-max_len=32768) ;;
    pdf) collect_seeds "$seeds" 131072 12 -iname '*.pdf'; args+=(-max_len=262144) ;;
    xpath) collect_expressions "$seeds"; args+=(-max_len=4096) ;;
    *) mkdir -p "$seeds" ;;
  esac
  [ -f "fuzz/$target.dict" ] && args+=(-dict="fuzz/$target.dict")
  folders=("$out/corpus/$target" "$seeds")
  [ -d "fuzz/seeds/$target" ] && folders+=("fuzz/seeds/$target")
  mkdir -p "$out/corpus/$target" "$out/crashes"
  echo "== fuzz_$target for ${seconds}s"
  # Only the first folder receives what the run finds; a crash leaves its input in build-fuzz/crashes/.
  if ! ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$out/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$out/crashes/$target-" "${args[@]}" "${folders[@]}" 2>"$out/fuzz_$target.log"; then
    tail -n 60 "$out/fuzz_$target.log"
    failed+=("$target")
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$out/fuzz_$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found defects in: ${failed[*]} (inputs in $out/crashes/)" >&2
  exit 1
fi
