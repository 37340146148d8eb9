#!/usr/bin/env bash
# Checks what PDF/A-1b needs and what breaks most often, with qpdf and poppler-utils:
# a clean qpdf --check, PDF 1.4, XMP with pdfaid:part 1 and conformance B, every font embedded,
# an output intent, no transparency. Exits non-zero and names the rule that failed.
#   tools/check-pdfa1b.sh FILE.pdf
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "Aufruf: $0 DATEI.pdf" >&2
  exit 2
fi
pdf=$1
fail() {
  echo "PDF/A-1b nicht erfüllt ($pdf): $*" >&2
  exit 1
}
[ -r "$pdf" ] || fail "Datei nicht lesbar"
for tool in qpdf pdffonts pdfinfo; do
  command -v "$tool" >/dev/null || { echo "$tool fehlt (Pakete qpdf, poppler-utils)" >&2; exit 2; }
done

# 1. Structure.
if ! out=$(qpdf --check "$pdf" 2>&1); then
  fail "qpdf --check meldet Fehler: $(echo "$out" | grep -v '^checking' | head -3)"
fi
echo "$out" | grep -qi "warning" && fail "qpdf --check meldet Warnungen: $(echo "$out" | grep -i warning | head -3)"

# 2. Version 1.4 (header and pdfinfo).
head -c 8 "$pdf" | grep -q '^%PDF-1\.4' || fail "Kopfzeile ist nicht %PDF-1.4"
pdfinfo "$pdf" | grep -Eq '^PDF version:[[:space:]]+1\.4$' || fail "PDF-Version ist nicht 1.4"

# The objects uncompressed, for the dictionary checks below.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
qpdf --qdf --object-streams=disable "$pdf" "$tmp/q.pdf" 2>/dev/null || fail "qpdf kann die Datei nicht entpacken"
q="$tmp/q.pdf"

# 3. XMP metadata with the PDF/A identification.
grep -aq '/Type /Metadata' "$q" || fail "keine XMP-Metadaten"
grep -aEq 'pdfaid:part(="1"|>1<)' "$q" || fail "XMP ohne pdfaid:part 1"
grep -aEq 'pdfaid:conformance(="B"|>B<)' "$q" || fail "XMP ohne pdfaid:conformance B"

# 4. Every font embedded.
fonts=$(pdffonts "$pdf" 2>/dev/null | tail -n +3)
if [ -n "$fonts" ]; then
  # Column "emb" is the third-last but two: parse from the right (names may hold blanks).
  if echo "$fonts" | awk '{ if ($(NF-4) != "yes") bad=1 } END { exit !bad }'; then
    fail "nicht eingebettete Schrift: $(echo "$fonts" | awk '$(NF-4) != "yes" {print $1}' | head -3 | tr '\n' ' ')"
  fi
fi

# 5. Output intent.
grep -aq '/OutputIntents' "$q" || fail "kein OutputIntent"
grep -aq '/GTS_PDFA1' "$q" || fail "OutputIntent nicht vom Typ GTS_PDFA1"
grep -aq '/DestOutputProfile' "$q" || fail "OutputIntent ohne ICC-Profil"

# 6. No transparency.
grep -aE '/SMask' "$q" | grep -avq '/SMask /None' && fail "Transparenz: Soft-Mask (/SMask)"
grep -aEq '/S /Transparency' "$q" && fail "Transparenz: Transparenzgruppe"
grep -aEo '/(CA|ca) [0-9.]+' "$q" | awk '{ if ($2 + 0 != 1) bad=1 } END { exit !bad }' &&
  fail "Transparenz: Deckkraft unter 1 (/CA, /ca)"
grep -aEo '/BM /[A-Za-z]+' "$q" | grep -Evq '/BM /(Normal|Compatible)' && fail "Transparenz: Füllmethode (/BM)"

# Encryption is forbidden as well.
grep -aq '/Encrypt' "$q" && fail "verschlüsselt"

echo "PDF/A-1b: $pdf erfüllt die geprüften Regeln."
exit 0
