#!/usr/bin/env bash
# Whole runs on generated PDFs of many small objects with a classic cross-reference table:
# wall time and peak memory (/usr/bin/time) and what the reading answered. 750,000 small
# dictionaries, the most objects that are read, show the memory a read may reach; files of
# 1,000,000 and 5,500,000 (about 250 MiB) one-integer objects are refused before qpdf
# reads them.
#   bash bench/pdf_objects.sh [count:body ...]
#   (default: 750000:'<</A 1 /B (x)>>' 1000000:123456 5500000:123456)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${QUORVEL_BINARY:-$root/build/quorvel}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A PDF of a catalog, an empty page tree and objects 3..n, each holding the same body.
generate() {
  awk -v n="$1" -v body="$2" '
    function object(i) { return i " 0 obj\n" body "\nendobj\n" }
    BEGIN {
      head = "%PDF-1.7\n"
      catalog = "1 0 obj\n<</Type/Catalog /Pages 2 0 R>>\nendobj\n"
      pages = "2 0 obj\n<</Type/Pages /Kids [] /Count 0>>\nendobj\n"
      printf "%s%s%s", head, catalog, pages
      for (i = 3; i <= n; i++) printf "%s", object(i)
      offset = length(head)
      printf "xref\n0 %d\n0000000000 65535 f \n", n + 1
      printf "%010d 00000 n \n", offset; offset += length(catalog)
      printf "%010d 00000 n \n", offset; offset += length(pages)
      for (i = 3; i <= n; i++) { printf "%010d 00000 n \n", offset; offset += length(object(i)) }
      printf "trailer\n<</Size %d /Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n", n + 1, offset
    }' > "$3"
}

if [[ $# -eq 0 ]]; then set -- '750000:<</A 1 /B (x)>>' 1000000:123456 5500000:123456; fi
for spec in "$@"; do
  n=${spec%%:*}
  body=${spec#*:}
  file="$tmp/objects-$n.pdf"
  generate "$n" "$body" "$file"
  size=$(stat -c %s "$file")
  /usr/bin/time -f '%e %M' -o "$tmp/time" "$binary" --json "$file" > "$tmp/out.json" 2> /dev/null || true
  read -r wall kib < "$tmp/time"
  answer=$(grep -o '"error":"[^"]*"' "$tmp/out.json" | head -n 1 || true)
  awk -v n="$n" -v body="$body" -v size="$size" -v wall="$wall" -v kib="$kib" -v answer="${answer:-read}" \
    'BEGIN { printf "%d objects %s (%.1f MiB): %.2f s, peak %.1f MiB, %s\n", n, body, size / 1048576, wall, kib / 1024, answer }'
  rm -f "$file"
done
