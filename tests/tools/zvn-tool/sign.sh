#!/bin/sh
# zvn-tool genkey and signpackage by hand: a key pair, a signed package whose
# signature entry sits in its package folder, and the refusals.
set -eu
tool=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src/pkg-1.0.1/bin"
printf 'instructions' > "$work/src/pkg-1.0.1/index.xml"
printf 'program' > "$work/src/pkg-1.0.1/bin/ZVN"

"$tool" genkey "$work/release.key" > "$work/genkey.txt"
[ "$(stat -c %a "$work/release.key")" = "600" ] || { echo "secret key readable by others"; exit 1; }
public=$(cat "$work/release.key.pub")
[ ${#public} -eq 64 ] || { echo "public key: $public"; exit 1; }
grep -q "public key: $public" "$work/genkey.txt"
if "$tool" genkey "$work/release.key" 2>/dev/null; then echo "genkey wrote over a key"; exit 1; fi

"$tool" rxzip create "$work/p.rxz" "$work/src"
"$tool" signpackage "$work/release.key" "$work/p.rxz" > "$work/sign.txt"
grep -q "for $public" "$work/sign.txt" || { cat "$work/sign.txt"; exit 1; }
"$tool" signpackage "$work/release.key" "$work/p.rxz" > /dev/null
"$tool" rxzip ls "$work/p.rxz" > "$work/ls.txt"
[ "$(grep -c 'package.sig' "$work/ls.txt")" = "1" ] || { cat "$work/ls.txt"; exit 1; }
grep -q '^64	pkg-1.0.1/package.sig$' "$work/ls.txt" || { cat "$work/ls.txt"; exit 1; }

printf 'not a key\n' > "$work/bad.key"
if "$tool" signpackage "$work/bad.key" "$work/p.rxz" 2>/dev/null; then echo "signed with no key"; exit 1; fi
if "$tool" signpackage "$work/release.key" "$work/missing.rxz" 2>/dev/null; then echo "signed nothing"; exit 1; fi
echo ok
