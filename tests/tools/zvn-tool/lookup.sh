#!/bin/sh
# zvn-tool lookup on a copy of the sample data: the place مكة by name, with
# harakat and by an alternate form; the cache file it builds answers the same.
set -eu
tool=$1
sample=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp "$sample/6.bin" "$work/6.bin"

for typed in "مكة" "مَكَّة" "بكة"; do
    "$tool" lookup "$work" places "$typed" > "$work/out.txt"
    grep -q "^1	مكة" "$work/out.txt" || { echo "$typed:"; cat "$work/out.txt"; exit 1; }
    grep -q "^1 match in places$" "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
done
[ -s "$work/places.ng" ] || { echo "places.ng not written"; exit 1; }

# Read back from the file, and rebuilt when it is damaged.
"$tool" lookup "$work" places "بكة" > "$work/again.txt"
cmp "$work/out.txt" "$work/again.txt"
head -c 40 "$work/places.ng" > "$work/cut" && mv "$work/cut" "$work/places.ng"
"$tool" lookup "$work" places "بكة" > "$work/rebuilt.txt"
cmp "$work/out.txt" "$work/rebuilt.txt"

# A name that is nowhere finds nothing; an unknown index is refused.
if "$tool" lookup "$work" places "قرطبة" > "$work/none.txt"; then echo "found قرطبة"; exit 1; fi
grep -q "^0 matches in places$" "$work/none.txt"
if "$tool" lookup "$work" nowhere "x" 2> "$work/err.txt"; then exit 1; fi
grep -q "the indexes are: strange-words places" "$work/err.txt"
echo ok
