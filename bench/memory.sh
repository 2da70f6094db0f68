#!/usr/bin/env bash
# Peak memory of whole runs on large inputs inside the program's limits: the corpus
# median, the 10,000-line scale invoices and generated worst cases, each next to the
# bound it must keep (three times the report's size plus 150 MiB).
#   bash bench/memory.sh [case ...]     (no case: all of them)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${QUORVEL_BINARY:-$root/build/quorvel}
corpus=${QUORVEL_CORPUS_DIR:-$root/../shared/corpus}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ubl_head() { sed -n '1,/<cac:InvoiceLine>/p' "$corpus/scale/ubl-lines-00100.xml" | sed '$d'; }

# One generator per case; each writes the input file named by its first argument.
gen_empty_lines() {  # $2: number of empty invoice lines
  { ubl_head; python3 -c "import sys; sys.stdout.write('    <cac:InvoiceLine>\n    </cac:InvoiceLine>\n' * $2)"
    echo '</Invoice>'; } > "$1"
}
gen_attributes() {
  python3 - "$1" "$corpus/scale/ubl-lines-00100.xml" <<'EOF'
import sys
text = open(sys.argv[2]).read()
# libxml2 takes at most 256 attributes per element: 7,600 notes with 250 each.
note = '<cbc:Note' + ''.join(' u%d=""' % i for i in range(250)) + '>x</cbc:Note>\n'
text = text.replace('<cbc:Note>', note * 7600 + '<cbc:Note>', 1)
open(sys.argv[1], 'w').write(text)
EOF
}
gen_sub_line_chain() {
  python3 - "$1" "$corpus/scale/cii-lines-00100.xml" <<'EOF'
import sys
text = open(sys.argv[2]).read()
start = text.index('<ram:IncludedSupplyChainTradeLineItem>')
end = text.rindex('</ram:IncludedSupplyChainTradeLineItem>') + len('</ram:IncludedSupplyChainTradeLineItem>')
item = ('<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>%d</ram:LineID>'
        '<ram:ParentLineID>%d</ram:ParentLineID></ram:AssociatedDocumentLineDocument>'
        '</ram:IncludedSupplyChainTradeLineItem>')
lines = '<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument><ram:LineID>0</ram:LineID></ram:AssociatedDocumentLineDocument></ram:IncludedSupplyChainTradeLineItem>\n'
lines += ''.join(item % (i, i - 1) for i in range(1, 300000))
open(sys.argv[1], 'w').write(text[:start] + lines + text[end:])
EOF
}
gen_many_elements() {
  { ubl_head; python3 -c "import sys; sys.stdout.write('<a/>' * 16000000)"; echo '</Invoice>'; } > "$1"
}
gen_large_value() {
  python3 - "$1" "$corpus/scale/ubl-lines-00100.xml" <<'EOF'
import sys
text = open(sys.argv[2]).read()
text = text.replace('<cbc:ID>12115118</cbc:ID>', '<cbc:ID>' + 'N' * 60000000 + '</cbc:ID>', 1)
open(sys.argv[1], 'w').write(text)
EOF
}
gen_pdf_objects() {
  python3 - "$1" <<'EOF'
import sys
count = 5500000
out = open(sys.argv[1], 'wb')
offsets = []
position = 0
def put(data):
    global position
    out.write(data)
    position += len(data)
put(b'%PDF-1.7\n')
for number, body in ((1, b'<</Type/Catalog/Pages 2 0 R>>'), (2, b'<</Type/Pages/Kids[3 0 R]/Count 1>>'),
                     (3, b'<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>')):
    offsets.append(position)
    put(b'%d 0 obj %s endobj\n' % (number, body))
chunk = []
for number in range(4, count + 1):
    offsets.append(position)
    entry = b'%d 0 obj 1 endobj\n' % number
    chunk.append(entry)
    position += len(entry)
    if len(chunk) == 100000:
        out.write(b''.join(chunk)); chunk = []
out.write(b''.join(chunk))
xref = position
rows = [b'xref\n0 %d\n0000000000 65535 f \n' % (count + 1)]
rows += [b'%010d 00000 n \n' % offset for offset in offsets]
out.write(b''.join(rows))
out.write(b'trailer <</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n' % (count + 1, xref))
EOF
}
unpack() { gunzip -c "$corpus/scale/$2.gz" > "$1"; }

# name | generator and its arguments
cases=(
  "ubl-lines-10000|unpack ubl-lines-10000.xml"
  "cii-lines-10000|unpack cii-lines-10000.xml"
  "empty-lines-30000|gen_empty_lines 30000"
  "empty-lines-100000|gen_empty_lines 100000"
  "attributes-1.9M|gen_attributes"
  "sub-line-chain-300000|gen_sub_line_chain"
  "elements-16M|gen_many_elements"
  "pdf-objects-5.5M|gen_pdf_objects"
  "value-60MB|gen_large_value"
)

# "<seconds> <KiB> <report bytes>" of one run.
measure() {
  /usr/bin/time -f '%e %M' -o "$tmp/time" "$binary" --json "$1" > "$tmp/report" 2> /dev/null || true
  read -r wall kib < "$tmp/time"
  echo "$wall $kib $(stat -c %s "$tmp/report")"
}

row() {  # name wall kib report_bytes
  awk -v name="$1" -v wall="$2" -v kib="$3" -v bytes="$4" 'BEGIN {
    peak = kib / 1024; report = bytes / 1048576; bound = 3 * report + 150
    printf "%-24s %8.2f s %9.1f MiB  report %8.1f MiB  bound %8.1f MiB  %s\n",
           name, wall, peak, report, bound, (peak <= bound) ? "ok" : "OVER" }'
}

wanted=" $* "
if [[ $# -eq 0 || "$wanted" == *" corpus "* ]]; then
  find "$corpus" -name '*.xml' -not -path '*/scale/*' | sort | while read -r file; do measure "$file"; done \
    > "$tmp/corpus.txt"
  read -r wall kib bytes < <(sort -k2 -n "$tmp/corpus.txt" | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }')
  row corpus-median "$wall" "$kib" "$bytes"
fi
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  [[ $# -eq 0 || "$wanted" == *" $name "* ]] || continue
  input="$tmp/$name.xml"
  [[ "$name" == pdf-* ]] && input="$tmp/$name.pdf"
  read -r -a call <<< "${entry#*|}"
  "${call[0]}" "$input" "${call[@]:1}"
  read -r wall kib bytes < <(measure "$input")
  row "$name" "$wall" "$kib" "$bytes"
  rm -f "$input"
done
