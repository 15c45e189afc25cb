#!/bin/sh
# zvn-tool rxzip by hand: a tree with Arabic names goes in and comes out byte for byte.
set -eu
tool=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src/كتاب/باب فرعي" "$work/src/empty dir"
printf 'حدثنا عن' > "$work/src/كتاب/حديث ١.txt"
head -c 200000 /dev/urandom > "$work/src/كتاب/باب فرعي/blob.bin"
: > "$work/src/empty"
printf '<index/>' > "$work/src/index.xml"
printf 'x' > "$work/src/z-code.2002"

"$tool" rxzip create "$work/t.rxz" "$work/src"
[ "$(od -An -tx1 -N2 "$work/t.rxz" | tr -d ' \n')" = "face" ] || { echo "no magic"; exit 1; }
"$tool" rxzip ls "$work/t.rxz" > "$work/ls.txt"
grep -q '^200000	كتاب/باب فرعي/blob.bin$' "$work/ls.txt" || { cat "$work/ls.txt"; exit 1; }
"$tool" rxzip extract "$work/t.rxz" "$work/out"
diff -r "$work/src" "$work/out"

printf 'new' > "$work/extra.txt"
"$tool" rxzip add "$work/t.rxz" "$work/extra.txt" --to "كتاب"
"$tool" rxzip rm "$work/t.rxz" "كتاب/باب فرعي" "index.xml"
"$tool" rxzip ls "$work/t.rxz" > "$work/ls2.txt"
grep -q 'كتاب/extra.txt' "$work/ls2.txt" || { cat "$work/ls2.txt"; exit 1; }
if grep -q 'blob.bin\|index.xml' "$work/ls2.txt"; then echo "removed entries listed"; exit 1; fi
"$tool" rxzip extract "$work/t.rxz" "$work/out2"
[ "$(cat "$work/out2/كتاب/extra.txt")" = "new" ]
[ ! -e "$work/out2/index.xml" ]
cmp "$work/src/كتاب/حديث ١.txt" "$work/out2/كتاب/حديث ١.txt"
# The removed blob's space takes a new file without growing the archive.
before=$(stat -c %s "$work/t.rxz")
head -c 100000 /dev/urandom > "$work/again.bin"
"$tool" rxzip add "$work/t.rxz" "$work/again.bin"
[ "$(stat -c %s "$work/t.rxz")" -lt $((before + 1000)) ] || { echo "removed space not reused"; exit 1; }
"$tool" rxzip extract "$work/t.rxz" "$work/out3"
cmp "$work/again.bin" "$work/out3/again.bin"

head -c 1000 "$work/t.rxz" > "$work/cut.rxz"
if "$tool" rxzip ls "$work/cut.rxz" 2>/dev/null; then echo "a cut archive opened"; exit 1; fi
echo ok
