#!/bin/sh
# zvn-tool fts on a copy of the sample data: the hits of a word, and a ".rid"
# that names a text the database lacks refused as the viewer refuses it.
set -eu
tool=$1
sample=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp -r "$sample/collections" "$sample/6.bin" "$work/"

"$tool" fts "$work" text "الأنصار" > "$work/sound.txt"
[ "$(sed -n 2p "$work/sound.txt")" = "2 12 18 19" ] || { echo "unexpected hits:"; cat "$work/sound.txt"; exit 1; }

# The second record of bukhari.rid (text 2, little-endian) becomes 999999.
printf '\077\102\017\000' | dd of="$work/collections/text/bukhari.rid" bs=1 seek=4 conv=notrunc 2> /dev/null
"$tool" fts "$work" text "الأنصار" > "$work/damaged.txt" 2> "$work/damaged.err"
grep -q "collection bukhari did not load" "$work/damaged.err" || { echo "damage not refused"; cat "$work/damaged.err"; exit 1; }
if grep -qw 999999 "$work/damaged.txt"; then echo "an id the database lacks was answered"; cat "$work/damaged.txt"; exit 1; fi
[ "$(sed -n 1p "$work/damaged.txt")" = "0" ] || { echo "hits from a refused book:"; cat "$work/damaged.txt"; exit 1; }
echo ok
