#!/usr/bin/env bash
# Whole runs of the program, one process per invoice as the calling application starts
# it: wall time and peak memory (/usr/bin/time) for every corpus XML with the median and
# maximum, then for the scale/ invoices (the 10,000-line ones unpacked to a temporary
# folder) with the growth from 1,000 to 10,000 lines. Targets: median corpus invoice at
# most 50 ms; ubl-lines-10000 at most 0.6 s, cii-lines-10000 at most 0.8 s, 1,000 lines
# at most 80 ms, growth at most 11x; 10,000 lines at most 120 MiB. Peak memory of the
# large generated inputs: bench/memory.sh.
#   bash bench/run_corpus.sh [--scale-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${QUORVEL_BINARY:-$root/build/quorvel}
corpus=${QUORVEL_CORPUS_DIR:-$root/../shared/corpus}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Prints "<seconds>\t<KiB>\t<file>" for one run. The wall time is taken around the run to
# the millisecond (time's own is in hundredths, too coarse beside a 50 ms target); it
# includes starting /usr/bin/time, which reads the peak memory.
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$tmp/time" "$binary" --json "$1" > /dev/null 2> "$tmp/stderr" || true
  local end=$EPOCHREALTIME
  read -r kib < "$tmp/time"
  awk -v s="$start" -v e="$end" -v kib="$kib" -v file="$1" 'BEGIN { printf "%.3f\t%s\t%s\n", e - s, kib, file }'
}

# The middle value of one numeric column of the "<seconds>\t<KiB>\t<file>" lines.
median() {
  cut -f "$1" | sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

summary() {
  local table=$1
  local count wall kib
  count=$(wc -l < "$table")
  wall=$(median 1 < "$table")
  kib=$(median 2 < "$table")
  awk -F '\t' -v n="$count" -v wall="$wall" -v kib="$kib" '
    { if ($1 > slow) { slow = $1; slow_file = $3 } if ($2 > peak) { peak = $2; peak_file = $3 } }
    END { printf "corpus: %d files, median %.3f s, median peak %.1f MiB; slowest %.3f s (%s); largest %.1f MiB (%s)\n",
                 n, wall, kib / 1024, slow, slow_file, peak / 1024, peak_file }' "$table"
}

if [[ "${1:-}" != "--scale-only" ]]; then
  find "$corpus" -name '*.xml' -not -path '*/scale/*' | sort | while read -r file; do measure "$file"; done \
    | tee "$tmp/corpus.tsv"
  summary "$tmp/corpus.tsv"
fi

for file in "$corpus"/scale/*.xml "$corpus"/scale/*.xml.gz; do
  [[ -e "$file" ]] || continue
  if [[ "$file" == *.gz ]]; then
    gunzip -c "$file" > "$tmp/$(basename "${file%.gz}")"
    file="$tmp/$(basename "${file%.gz}")"
  fi
  measure "$file"
done | tee "$tmp/scale.tsv" | awk -F '\t' '{ printf "%8.3f s %8.1f MiB  %s\n", $1, $2 / 1024, $3 }'

# Growth from 1,000 to 10,000 lines, per syntax.
awk -F '\t' '{ n = split($3, part, "/"); name = part[n]; sub(/\.xml$/, "", name); wall[name] = $1 }
  END { for (kind in wall) if (kind ~ /-lines-01000$/) { big = kind; sub(/01000$/, "10000", big)
          if (big in wall && wall[kind] > 0) printf "growth %s: %.1fx (1,000 -> 10,000 lines)\n", substr(kind, 1, 3), wall[big] / wall[kind] } }' "$tmp/scale.tsv"
