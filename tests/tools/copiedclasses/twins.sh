#!/usr/bin/env bash
# tools/copiedclasses on a scratch tree of two folders: a class of one name in
# both, once in another namespace, is reported with both places; the same
# tree with the second class renamed passes. The two bodies differ, so only
# the name can give the twin away.
set -euo pipefail
tool=$1
work=$2
rm -rf "$work"
mkdir -p "$work/core" "$work/widgets"
cat > "$work/README.md" <<'README'
## Layout

| folder | library | what it holds |
|---|---|---|
| `core/` | `zvn_core` | the lower floor |
| `widgets/` | `zvn_widgets` | the upper floor |
README
cat > "$work/core/twin.h" <<'CODE'
#pragma once
class Twin {
public:
    int size() const { return n; }
    void grow() { ++n; }

private:
    int n = 0;
};
CODE
cat > "$work/widgets/twin.h" <<'CODE'
#pragma once
namespace zvn {
class Twin {
public:
    explicit Twin(const char* path);
    bool isOpen() const { return open; }

private:
    bool open = false;
};
} // namespace zvn
CODE

status=0
bash "$tool" "$work" > "$work/out.txt" || status=$?
[ "$status" -eq 1 ] || { echo "exit $status, not 1:"; cat "$work/out.txt"; exit 1; }
grep -q "^class Twin is defined in 2 folders:" "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
grep -q "^    core/twin.h:2$" "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
grep -q "^    widgets/twin.h:3 (zvn::Twin)$" "$work/out.txt" || { cat "$work/out.txt"; exit 1; }

# Under a name of its own the second class is no finding.
sed -i 's/class Twin {/class Other {/' "$work/widgets/twin.h"
bash "$tool" "$work" > "$work/out.txt" || { cat "$work/out.txt"; exit 1; }
grep -q "no class is defined in two folders" "$work/out.txt"
