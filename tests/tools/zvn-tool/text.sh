#!/bin/sh
# zvn-tool text on a copy of the sample data: the caption in Arabic-Indic
# digits, the location and content path; the cache files are built once,
# reused by the next run and rebuilt when damaged.
set -eu
tool=$1
sample=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp "$sample" "$work/6.bin"

"$tool" text "$work" 12 > "$work/out1.txt"
check() {
    grep -qF -- "$1" "$work/out1.txt" || { echo "missing: $1"; cat "$work/out1.txt"; exit 1; }
}
check "title: حديث ١٧ - صحيح البخارى - كتاب الإيمان - باب علامة الإيمان حب الأنصار"
check "location: حديث ١٧ * صحيح البخارى * كتاب الإيمان * باب علامة الإيمان حب الأنصار"
check "content path: باب علامة الإيمان حب الأنصار / كتاب الإيمان / صحيح البخارى"
check "head words: 30: حدثنا | أبو | الوليد"
check "كذا فى ب وص «سمعت أنسا» وفى ظ 1 «سمعت أنس بن مالك»"
[ -s "$work/2.bin" ] && [ -s "$work/4.bin" ] || { echo "caches not built"; exit 1; }

# A second run reuses both files (same inode); a damaged one is replaced.
before=$(stat -c %i "$work/2.bin"):$(stat -c %i "$work/4.bin")
"$tool" text "$work" 12 > "$work/out2.txt"
cmp "$work/out1.txt" "$work/out2.txt"
[ "$(stat -c %i "$work/2.bin"):$(stat -c %i "$work/4.bin")" = "$before" ] || { echo "rebuilt a sound file"; exit 1; }
size=$(stat -c %s "$work/2.bin")
truncate -s 100 "$work/2.bin"
"$tool" text "$work" 12 > "$work/out3.txt"
cmp "$work/out1.txt" "$work/out3.txt"
[ "$(stat -c %s "$work/2.bin")" = "$size" ] || { echo "2.bin not rebuilt"; exit 1; }

# An unknown text and a bad number.
if "$tool" text "$work" 999999 > "$work/out4.txt"; then echo "unknown text accepted"; exit 1; fi
grep -q "not in dtText" "$work/out4.txt"
if "$tool" text "$work" x 2> /dev/null; then echo "bad number accepted"; exit 1; fi
# Arabic-Indic digits are a number too.
"$tool" text "$work" ١٢ | cmp - "$work/out1.txt"
