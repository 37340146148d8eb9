#!/usr/bin/env bash
# Checks what PDF/A-1b needs and what breaks most often, with qpdf and poppler-utils:
# a clean qpdf --check, PDF 1.4, a trailer /ID, XMP with pdfaid:part 1 and conformance B in an
# uncompressed metadata stream, the same title in the document info and the XMP, every font embedded
# and every font subset with its glyph set (CIDSet, CharSet), an output intent with an ICC profile of
# version 2 and class output or monitor, no device colours of another colour space than the intent's,
# no transparency, no encryption, annotations printed and not hidden, no JavaScript or other forbidden
# actions, no embedded files, no optional content. Exits non-zero and names the rule that failed.
#   tools/check-pdfa1b.sh FILE.pdf
set -uo pipefail
# A grep at the end of a pipe reads its whole input (no -q): with pipefail, a producer ended early by
# SIGPIPE would turn a match into a failure of the pipe.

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
echo "$out" | grep -i "warning" >/dev/null && fail "qpdf --check meldet Warnungen: $(echo "$out" | grep -i warning | head -3)"

# 2. Version 1.4 (header and pdfinfo).
head -c 8 "$pdf" | grep '^%PDF-1\.4' >/dev/null || fail "Kopfzeile ist nicht %PDF-1.4"
pdfinfo "$pdf" | grep -E '^PDF version:[[:space:]]+1\.4$' >/dev/null || fail "PDF-Version ist nicht 1.4"

# The objects uncompressed, for the dictionary checks below.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
qpdf --qdf --object-streams=disable "$pdf" "$tmp/q.pdf" 2>/dev/null || fail "qpdf kann die Datei nicht entpacken"
q="$tmp/q.pdf"

# Objects of the file as it is (not rewritten): "N G" of the reference KEY in the object OBJ.
ref() {
  qpdf --show-object="$1" "$pdf" 2>/dev/null | grep -aoE "/$2 [0-9]+ [0-9]+ R" | head -1 | awk '{print $2 " " $3}'
}
show() { qpdf --show-object="$(echo "$1" | tr ' ' ,)" "$pdf" 2>/dev/null; }
data() { qpdf --show-object="$(echo "$1" | tr ' ' ,)" --filtered-stream-data "$pdf" 2>/dev/null; }

# 3. The file identifier in the trailer.
qpdf --show-object=trailer "$pdf" 2>/dev/null | grep -a '/ID \[' >/dev/null || fail "Trailer ohne /ID"

# 4. XMP metadata with the PDF/A identification, in an uncompressed stream of the catalog.
grep -aq '/Type /Metadata' "$q" || fail "keine XMP-Metadaten"
grep -aEq 'pdfaid:part(="1"|>1<)' "$q" || fail "XMP ohne pdfaid:part 1"
grep -aEq 'pdfaid:conformance(="B"|>B<)' "$q" || fail "XMP ohne pdfaid:conformance B"
root=$(ref trailer Root)
[ -n "$root" ] || fail "Trailer ohne /Root"
meta=$(ref "$(echo "$root" | tr ' ' ,)" Metadata)
[ -n "$meta" ] || fail "Katalog ohne /Metadata"
show "$meta" | grep -a '/Filter' >/dev/null && fail "Metadaten-Stream ist komprimiert (/Filter)"
xmp=$(data "$meta")

# 5. The title of the document info as in the XMP (dc:title).
xml_text() { sed -e 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&amp;/\&/g'; }
pdf_string() {
  # A PDF text string: <FEFF…> in UTF-16BE, <…> or (…) in PDFDocEncoding (taken as Latin-1).
  local v=$1
  if [[ $v =~ ^\<([0-9A-Fa-f[:space:]]*)\>$ ]]; then
    local hex=${BASH_REMATCH[1]//[[:space:]]/} bytes=""
    while [ -n "$hex" ]; do bytes+="\\x${hex:0:2}"; hex=${hex:2}; done
    if [[ ${v:1:4} =~ ^[Ff][Ee][Ff][Ff]$ ]]; then
      printf "$bytes" | tail -c +3 | iconv -f UTF-16BE -t UTF-8
    else
      printf "$bytes" | iconv -f ISO-8859-1 -t UTF-8
    fi
  else
    v=${v#(}
    v=${v%)}
    printf '%s' "$v" | sed -e 's/\\(/(/g; s/\\)/)/g; s/\\\\/\\/g' | iconv -f ISO-8859-1 -t UTF-8
  fi
}
info=$(ref trailer Info)
info_title=""
if [ -n "$info" ]; then
  raw=$(show "$info" | grep -aoE '/Title (<[^>]*>|\((\\.|[^\\)])*\))' | head -1 | sed 's|^/Title ||')
  [ -n "$raw" ] && info_title=$(pdf_string "$raw")
fi
xmp_title=$(printf '%s' "$xmp" | tr '\n' ' ' | grep -aoE '<dc:title>.*</dc:title>' |
  grep -aoE '<rdf:li[^>]*>[^<]*</rdf:li>' | head -1 | sed -E 's/<[^>]*>//g' | xml_text)
if [ -n "$info_title" ] || [ -n "$xmp_title" ]; then
  [ "$info_title" = "$xmp_title" ] ||
    fail "Titel der Dokumentinformation („$info_title“) und der XMP-Metadaten („$xmp_title“) verschieden"
fi

# 6. Every font embedded.
fonts=$(pdffonts "$pdf" 2>/dev/null | tail -n +3)
if [ -n "$fonts" ]; then
  # Column "emb" is the third-last but two: parse from the right (names may hold blanks).
  if echo "$fonts" | awk '{ if ($(NF-4) != "yes") bad=1 } END { exit !bad }'; then
    fail "nicht eingebettete Schrift: $(echo "$fonts" | awk '$(NF-4) != "yes" {print $1}' | head -3 | tr '\n' ' ')"
  fi
fi

# The objects of the rewritten file: per annotation dictionary its flags, per font descriptor of a
# CID font whether it is a subset and has a CIDSet, per Type 1 subset whether it has a CharSet.
facts=$(awk '
  function flush_dict(   d) {
    d = depth
    if (subtype[d] != "" && rect[d] && subtype[d] !~ /^\/(Type0|Type1|TrueType|Type3|CIDFontType[02]|Form|Image|XML)$/)
      print "ANNOT " obj " " subtype[d] " " (flags[d] == "" ? "none" : flags[d])
    if (isfd[d]) print "FD " obj " " fontname[d] " " (cidset[d] ? "cidset" : "-") " " (charset[d] ? "charset" : "-") " " fontfile[d]
    if (cidfont[d] && fdref[d] != "") print "CIDFONT " obj " " fdref[d]
    subtype[d] = ""; rect[d] = 0; flags[d] = ""; isfd[d] = 0; fontname[d] = ""; cidset[d] = 0
    charset[d] = 0; fontfile[d] = ""; cidfont[d] = 0; fdref[d] = ""
  }
  /^stream$/ { instream = 1; next }
  /^endstream$/ { instream = 0; next }
  instream { next }
  /^[0-9]+ 0 obj$/ { obj = $1; depth = 0; next }
  {
    line = $0
    sub(/^[[:space:]]+/, "", line)
    key = line
    sub(/[[:space:]].*$/, "", key)
    val = line
    if (index(val, " ") > 0) sub(/^[^[:space:]]+[[:space:]]+/, "", val); else val = ""
    if (depth > 0 && key ~ /^\//) {
      if (key == "/Subtype") subtype[depth] = val
      else if (key == "/Rect") rect[depth] = 1
      else if (key == "/F" && val ~ /^[0-9]+$/) flags[depth] = val
      else if (key == "/Type" && val == "/FontDescriptor") isfd[depth] = 1
      else if (key == "/FontName") fontname[depth] = val
      else if (key == "/CIDSet") cidset[depth] = 1
      else if (key == "/CharSet") charset[depth] = 1
      else if (key ~ /^\/FontFile[23]?$/) fontfile[depth] = key
      else if (key == "/FontDescriptor") { split(val, parts, " "); fdref[depth] = parts[1] }
      if (key == "/Subtype" && val ~ /^\/CIDFontType[02]$/) cidfont[depth] = 1
    }
    if (line ~ /<<$/) { depth++; subtype[depth] = ""; rect[depth] = 0; flags[depth] = "" }
    else if (line ~ /^>>/ && depth > 0) { flush_dict(); depth-- }
  }' "$q")

# 7. Font subsets carry the set of their glyphs: a CID font its CIDSet, a Type 1 font its CharSet.
cid_fds=$(echo "$facts" | awk '$1 == "CIDFONT" { print $3 }')
while read -r tag objnr name cs chs file; do
  [ "$tag" = FD ] || continue
  [[ $name =~ ^/[A-Z]{6}\+ ]] || continue
  if echo "$cid_fds" | grep -x "$objnr" >/dev/null; then
    [ "$cs" = cidset ] || fail "Schrift-Teilmenge ohne CIDSet: ${name#/}"
  elif [ "$file" = /FontFile ]; then
    [ "$chs" = charset ] || fail "Schrift-Teilmenge ohne CharSet: ${name#/}"
  fi
done <<<"$facts"

# 8. Output intent with an ICC profile of version 2 and class output (prtr) or monitor (mntr).
grep -aq '/OutputIntents' "$q" || fail "kein OutputIntent"
grep -aq '/GTS_PDFA1' "$q" || fail "OutputIntent nicht vom Typ GTS_PDFA1"
grep -aq '/DestOutputProfile' "$q" || fail "OutputIntent ohne ICC-Profil"
intent=$(show "$(echo "$root" | tr ' ' ,)" | grep -aoE '/OutputIntents \[ [0-9]+ [0-9]+ R' | awk '{print $3 " " $4}')
if [ -n "$intent" ]; then
  icc=$(ref "$(echo "$intent" | tr ' ' ,)" DestOutputProfile)
else
  icc=$(show "$(echo "$root" | tr ' ' ,)" | grep -aoE '/DestOutputProfile [0-9]+ [0-9]+ R' | head -1 | awk '{print $2 " " $3}')
fi
[ -n "$icc" ] || fail "OutputIntent ohne ICC-Profil"
head=$(data "$icc" | head -c 20 | od -An -tx1 -v | tr -d ' \n')
[ ${#head} -eq 40 ] || fail "ICC-Profil des OutputIntent nicht lesbar"
[ "${head:16:2}" = 02 ] || fail "ICC-Profil der Version $((16#${head:16:2})) (PDF/A-1 verlangt Version 2)"
class=$(printf '%b' "$(echo "${head:24:8}" | sed 's/../\\x&/g')")
case "$class" in
  prtr | mntr) ;;
  *) fail "ICC-Profil der Geräteklasse „$class“ (erlaubt: Ausgabe prtr, Monitor mntr)" ;;
esac
space=$(printf '%b' "$(echo "${head:32:8}" | sed 's/../\\x&/g')")

# 9. Device colours only of the intent's colour space.
if [ "$space" = "RGB " ]; then
  grep -aq '/DeviceCMYK' "$q" && fail "CMYK-Farbraum bei RGB-OutputIntent (/DeviceCMYK)"
  awk '/^stream$/ { s = 1; next } /^endstream$/ { s = 0 } s' "$q" |
    grep -aE '(^|[[:space:]])([-+]?[0-9.]+[[:space:]]+){4}[kK]([[:space:]]|$)' >/dev/null &&
    fail "CMYK-Farbe bei RGB-OutputIntent (Operator k/K)"
elif [ "$space" = "CMYK" ]; then
  grep -aq '/DeviceRGB' "$q" && fail "RGB-Farbraum bei CMYK-OutputIntent (/DeviceRGB)"
fi

# 10. No transparency.
grep -aE '/SMask' "$q" | grep -av '/SMask /None' >/dev/null && fail "Transparenz: Soft-Mask (/SMask)"
grep -aEq '/S /Transparency' "$q" && fail "Transparenz: Transparenzgruppe"
grep -aEo '/(CA|ca) [0-9.]+' "$q" | awk '{ if ($2 + 0 != 1) bad=1 } END { exit !bad }' &&
  fail "Transparenz: Deckkraft unter 1 (/CA, /ca)"
grep -aEo '/BM /[A-Za-z]+' "$q" | grep -Ev '/BM /(Normal|Compatible)' >/dev/null && fail "Transparenz: Füllmethode (/BM)"

# 11. No encryption.
grep -aq '/Encrypt' "$q" && fail "verschlüsselt"

# 12. Annotations: printed (flag 4), neither invisible (1), hidden (2) nor without view (32).
while read -r tag objnr sub f; do
  [ "$tag" = ANNOT ] || continue
  [ "$f" != none ] || fail "Annotation ${sub#/} ohne Druck-Flag (/F fehlt)"
  (( (f & 4) != 0 )) || fail "Annotation ${sub#/} ohne Druck-Flag (/F $f)"
  (( (f & 35) == 0 )) && continue
  fail "Annotation ${sub#/} unsichtbar oder verborgen (/F $f)"
done <<<"$facts"

# 13. No JavaScript, no forbidden actions, no additional actions.
grep -aEq '/JavaScript|/JS[[:space:](<]' "$q" && fail "JavaScript"
grep -aEq '/S /(Launch|Sound|Movie|ResetForm|ImportData|JavaScript)' "$q" && fail "verbotene Aktion"
grep -aEq '^[[:space:]]*/AA( |$)' "$q" && fail "Zusatzaktionen (/AA)"

# 14. No embedded files.
grep -aEq '/EmbeddedFiles?|/FileAttachment' "$q" && fail "eingebettete Datei"

# 15. No optional content.
grep -aEq '/OCProperties|/OCGs?( |$)|^[[:space:]]*/OC [0-9]' "$q" && fail "optionale Inhalte (Ebenen)"

echo "PDF/A-1b: $pdf erfüllt die geprüften Regeln."
exit 0
