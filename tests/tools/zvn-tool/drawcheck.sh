#!/bin/sh
# zvn-tool drawcheck on a copy of the sample data: every text in the pane, in
# print (both PDF forms, read back by pdftoppm), in result cells and in line images keeps
# the font's word gaps and its marks; the summary line counts the lines it measured.
set -eu
tool=$1
sample=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
mkdir -p "$work/data"
cp "$sample/6.bin" "$sample/1.bin" "$work/data/"
listing() { (cd "$work/data" && find . -exec ls -ld --time-style=+%s.%N {} + | sort && find . -type f -exec md5sum {} + | sort); }
before=$(listing)
"$tool" drawcheck "$work/data" > "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
# The folder it was given is left as it was: no cache, log or journal in it.
[ "$before" = "$(listing)" ] || { echo "drawcheck changed its data folder:"; listing; exit 1; }
summary=$(tail -n 1 "$work/out.txt")
echo "$summary"
echo "$summary" | grep -Eq "^[0-9]+ lines, 0 gaps narrower than the font's, 0 marks cut off, 0 marks away from their letter$" \
    || { cat "$work/out.txt"; exit 1; }
# Every text's lines were measured: well over one line per text of the corpus.
lines=${summary%% lines*}
texts=$("$tool" sql "$work/data/6.bin" "select count(*) from dtText" | tail -n 1)
[ "$lines" -gt "$texts" ] || { echo "only $lines lines for $texts texts"; exit 1; }
