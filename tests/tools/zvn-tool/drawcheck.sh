#!/bin/sh
# zvn-tool drawcheck on a copy of the sample data: every text in the pane, in
# print (both PDF forms, read back by pdftoppm) and in result cells keeps its
# word gaps and its marks; the summary line counts the lines it measured.
set -eu
tool=$1
sample=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp "$sample/6.bin" "$sample/1.bin" "$work/"
"$tool" drawcheck "$work" > "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
summary=$(tail -n 1 "$work/out.txt")
echo "$summary"
echo "$summary" | grep -Eq '^[0-9]+ lines, 0 gaps too narrow, 0 marks cut off, 0 marks away from their letter$' \
    || { cat "$work/out.txt"; exit 1; }
# Every text's lines were measured: well over one line per text of the corpus.
lines=${summary%% lines*}
texts=$("$tool" sql "$work/6.bin" "select count(*) from dtText" | tail -n 1)
[ "$lines" -gt "$texts" ] || { echo "only $lines lines for $texts texts"; exit 1; }
