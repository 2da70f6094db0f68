#!/usr/bin/env bash
# Whole runs of the program on generated invoices that stress the schema step: deep
# nesting (the step stops at its depth limit), many undeclared attributes (every one a
# schema violation, 50 of them listed) and many empty elements (the step stops at its
# node limit), and many violations below an element with a very long name (their
# locations must not repeat it). Prints wall time and peak memory (/usr/bin/time) per input.
# Targets: each nesting case under 3 s; the attribute case under 500 MB and 4 s.
#   bash bench/schema_inputs.sh [name...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=${QUORVEL_BINARY:-$root/build/quorvel}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

root='<?xml version="1.0" encoding="UTF-8"?><Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">'
fields='<cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID><cbc:ID>1</cbc:ID><cbc:IssueDate>2024-01-31</cbc:IssueDate><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>'
head="$root$fields"
tail='<cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode><cac:AccountingSupplierParty/><cac:AccountingCustomerParty/><cac:LegalMonetaryTotal><cbc:PayableAmount currencyID="EUR">1.00</cbc:PayableAmount></cac:LegalMonetaryTotal>'
line_head='<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:LineExtensionAmount currencyID="EUR">1.00</cbc:LineExtensionAmount><cac:Item/><cac:Price><cbc:PriceAmount currencyID="EUR">1.00</cbc:PriceAmount></cac:Price>'

# Repeats a text n times without a shell loop per copy.
repeat() { awk -v t="$1" -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%s", t }'; }

generate() {
  case "$1" in
    nested-note-100000)  # 2.3 MB: 100,000 nested <cac:a><cbc:b/> inside a note
      { printf '%s<cbc:Note>' "$head"; repeat '<cac:a><cbc:b/>' 100000; repeat '</cac:a>' 100000
        printf '</cbc:Note>%s</Invoice>' "$tail"; } ;;
    nested-sublines-300000)  # 17.7 MB: a chain of 300,000 sub-lines
      { printf '%s%s%s' "$head" "$tail" "$line_head"
        repeat '<cac:SubInvoiceLine><cbc:ID>1</cbc:ID>' 300000; repeat '</cac:SubInvoiceLine>' 300000
        printf '</cac:InvoiceLine></Invoice>'; } ;;
    attributes-1900000)  # 16 MB: 7,600 notes with 250 undeclared attributes each
      { printf '%s' "$head"
        note=$(awk 'BEGIN { printf "<cbc:Note"; for (i = 0; i < 250; i++) printf " a%d=\"\"", i; printf ">x</cbc:Note>" }')
        repeat "$note" 7600; printf '%s%s</cac:InvoiceLine></Invoice>' "$tail" "$line_head"; } ;;
    empty-elements-16000000)  # 64 MB: 16 million empty elements below the root
      { printf '%s' "$head"; repeat '<a/>' 16000000; printf '%s</Invoice>' "$tail"; } ;;
    long-name-400000)  # 26 MB: 400,000 violations below an extension element with an 8 MB name
      { printf '%s<ext:UBLExtensions xmlns:ext="urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2">' "$root"
        printf '<ext:UBLExtension><ext:ExtensionContent><x:N'; repeat 'n' 8000000; printf ' xmlns:x="urn:example">'
        repeat '<cbc:Note><a/></cbc:Note>' 400000; printf '</x:N'; repeat 'n' 8000000
        printf '></ext:ExtensionContent></ext:UBLExtension></ext:UBLExtensions>%s%s</Invoice>' "$fields" "$tail"; } ;;
    *) echo "unknown input $1" >&2; return 1 ;;
  esac
}

names=("$@")
[[ ${#names[@]} -gt 0 ]] || names=(nested-note-100000 nested-sublines-300000 attributes-1900000 empty-elements-16000000
                                   long-name-400000)
for name in "${names[@]}"; do
  generate "$name" > "$tmp/$name.xml"
  /usr/bin/time -f '%e %M' -o "$tmp/time" "$binary" --json "$tmp/$name.xml" > "$tmp/report.json" 2> /dev/null || true
  read -r wall kib < "$tmp/time"
  printf '%8.2f s %8.1f MiB %8.1f MB in %8.1f MB out  %s\n' "$wall" "$(echo "$kib / 1024" | bc -l)" \
    "$(echo "$(stat -c %s "$tmp/$name.xml") / 1000000" | bc -l)" \
    "$(echo "$(stat -c %s "$tmp/report.json") / 1000000" | bc -l)" "$name"
  if [[ -n "${QUORVEL_KEEP:-}" ]]; then cp "$tmp/$name.xml" "$tmp/report.json" "$QUORVEL_KEEP/" && mv "$QUORVEL_KEEP/report.json" "$QUORVEL_KEEP/$name.json"; fi
done
