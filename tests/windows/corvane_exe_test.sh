#!/bin/bash
# corvane.exe under Wine against the native corvane, on the real game files:
# every command's output, messages and exit code, and every written file,
# byte for byte; plus what only Windows has (its import table, drive-letter
# and backslash paths, a folder named outside the ANSI code page, the \\?\
# form, models named CON or aux.3db or differing only in letter case, Ctrl-C
# through the console handler, a link planted in the output folder).
# Usage: corvane_exe_test.sh CORVANE.EXE NATIVE-CORVANE DEFAULT-REALDATA WORK-FOLDER
# Runs inside scripts/wine/ctest.sh (its prefix and wineserver); the last
# line is "N passed, N failed".
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/support/real_data.sh
. "$top/tests/support/real_data.sh"
# shellcheck source=scripts/wine/wt-env.sh
. "$top/scripts/wine/wt-env.sh"
exe=$1 native=$2 work=$4
require_real_data "$3"
realdata=$(cd "$realdata" && pwd)
if [ ! -x "$native" ]; then
    echo "not ok - the native corvane to compare with is missing: $native (scripts/build.sh native builds it)"
    echo "0 passed, 1 failed"
    exit 1
fi
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok - $1"; }
bad() { failed=$((failed + 1)); echo "not ok - $1"; }
check() { if [ "$2" = 0 ]; then ok "$1"; else bad "$1"; fi; } # check NAME STATUS
win() { wt_run64 "$exe" "$@"; }
w() { wt_winpath "$1"; }
# Messages compared as text: line ends, JSON's doubled backslashes, the
# Windows spelling of the two folders and backslashes made as the native run
# writes them.
normal() {
    sed -e 's/\r$//' -e 's/\\\\/\\/g' -e "s|$(w "$realdata" | sed 's/\\/\\\\/g')|$realdata|g" \
        -e "s|$(w "$work" | sed 's/\\/\\\\/g')|$work|g" "$1" | tr '\134' /
}
# same NAME LOG-NATIVE RC-NATIVE LOG-WIN RC-WIN: exit codes and messages agree
same() {
    if [ "$3" != "$5" ]; then
        bad "$1: exit $5 under Wine, $3 natively"
    elif ! diff <(normal "$2") <(normal "$4") >"$work/diff.txt"; then
        bad "$1: messages differ"
        head -20 "$work/diff.txt"
    else
        ok "$1 (exit $3)"
    fi
}
# both NAME ARGS...: the command natively and under Wine, paths given as
# @/path (a native path; Windows form under Wine). With OUT set, that output
# (a folder, made empty first when OUT_DIR=1, or a file) is taken away after
# each run as OUT.native and OUT.win, so both runs name the same path.
both() {
    local name=$1 a n=() v=() rn=0 rw=0
    shift
    for a in "$@"; do
        if [[ $a == @* ]]; then n+=("${a#@}") v+=("$(w "${a#@}")"); else n+=("$a") v+=("$a"); fi
    done
    prepare() { if [ -n "${OUT:-}" ]; then rm -rf "$OUT" "$OUT.$1"; [ "${OUT_DIR:-}" != 1 ] || mkdir -p "$OUT"; fi; }
    keep() { if [ -n "${OUT:-}" ] && [ -e "$OUT" ]; then mv "$OUT" "$OUT.$1"; fi; }
    prepare native
    "$native" "${n[@]}" >"$work/n.log" 2>&1 || rn=$?
    keep native
    prepare win
    win "${v[@]}" >"$work/w.log" 2>&1 || rw=$?
    keep win
    same "$name" "$work/n.log" $rn "$work/w.log" $rw
}
# files NAME FOLDER-NATIVE FOLDER-WIN: the same files with the same bytes
files() {
    if [ -z "$(ls -A "$2" 2>/dev/null)" ]; then
        bad "$1: nothing written natively"
    elif diff -r "$2" "$3" >"$work/diff.txt" 2>&1; then
        ok "$1: $(find "$2" -type f | wc -l) files byte for byte"
    else
        bad "$1: written files differ"
        head -10 "$work/diff.txt"
    fi
}

# ---- the program needs nothing but the system's own DLLs --------------------
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort)
others=$(echo "$dlls" | grep -vxE 'kernel32.dll|msvcrt.dll|gdi32.dll|opengl32.dll|user32.dll|advapi32.dll|shell32.dll|ole32.dll' || true)
check "imports only system DLLs: $(echo "$dlls" | tr '\n' ' ')" "$([ -n "$dlls" ] && [ -z "$others" ]; echo $?)"

# ---- convert the whole folder, in every format -------------------------------
for combo in "glb png" "gltf png" "gltf jpg" "obj tga" "dae bmp" "glb png --hitboxes --wireframes --all-levels"; do
    read -r format textures extra <<<"$combo"
    tag=$(echo "$combo" | tr ' ' '_' | tr -d -)
    # shellcheck disable=SC2086
    OUT=$work/$tag both "convert --format $format --textures $textures $extra" convert @"$realdata" -o @"$work/$tag" \
        --game-dir @"$realdata" --format "$format" --textures "$textures" $extra --jobs 1
    files "convert --format $format --textures $textures $extra" "$work/$tag.native" "$work/$tag.win"
done
if "$top/tests/export/gltf/validate.sh" "$top/build/native" "$work/glb_png.win" "$work/gltf_png.win" "$work/gltf_jpg.win" \
    >"$work/validator.log" 2>&1; then
    ok "every glTF corvane.exe wrote passes the Khronos validator"
else
    bad "the Khronos validator refuses what corvane.exe wrote"
    tail -20 "$work/validator.log"
fi

# ---- the inspecting commands on every real file --------------------------------
for model in "$realdata"/*.cmp "$realdata"/*.3db; do
    name=$(basename "$model")
    both "lods $name" lods @"$model"
    both "tree $name" tree @"$model"
    both "info --json $name" info @"$model" --game-dir @"$realdata" --json
    both "anims $name" anims @"$model"
done
for sur in "$realdata"/*.sur; do
    model=${sur%.sur}.cmp
    if [ -f "$model" ]; then
        both "sur $(basename "$sur") --model" sur @"$sur" --model @"$model" --json
    else
        both "sur $(basename "$sur")" sur @"$sur"
    fi
done
both "hash" hash li_elite_lod0.vms

# ---- import, with textures extracted ----------------------------------------------
for format in tga jpg bmp; do
    OUT=$work/import-$format OUT_DIR=1 both "import --extract --format $format" import @"$realdata/br_fighter.cmp" \
        --mat @"$realdata/br_playerships.mat" --block-index 0 --extract @"$work/import-$format" --format "$format" --dump - --dump-format json
    files "import --extract --format $format" "$work/import-$format.native" "$work/import-$format.win"
done

# ---- preview -----------------------------------------------------------------------
OUT=$work/preview.png both "preview" preview @"$realdata/li_elite.cmp" @"$realdata/br_fighter.cmp" -o @"$work/preview.png" --jobs 1 \
    --game-dir @"$realdata"
if cmp -s "$work/preview.png.native" "$work/preview.png.win"; then
    ok "preview: the same picture, byte for byte"
elif python3 - "$work/preview.png.native" "$work/preview.png.win" <<'EOF'; then
import sys
from PIL import Image, ImageChops
a, b = (Image.open(p).convert("RGB") for p in sys.argv[1:3])
if a.size != b.size:
    sys.exit(1)
diff = list(ImageChops.difference(a, b).getdata())
mean = sum(sum(p) for p in diff) / (3 * len(diff))
close = sum(1 for p in diff if max(p) <= 8) / len(diff)
print(f"mean difference {mean:.2f}, {close:.1%} of pixels within 8")
sys.exit(0 if mean <= 1.0 and close >= 0.99 else 1)
EOF
    ok "preview: close to the native picture"
else
    bad "preview: the picture differs from the native one"
fi

# ---- exit codes of errors --------------------------------------------------------
printf 'not a model' >"$work/junk.cmp"
both "tree of a file that is no container" tree @"$work/junk.cmp"
both "lods of a missing file" lods @"$work/missing.cmp"
both "convert of a missing file" convert @"$work/missing.cmp" -o @"$work/n-missing"
both "wrong usage" convert --format nonesuch @"$realdata/li_elite.cmp"
both "a level the model lacks" info @"$realdata/li_elite.cmp" --block-index 99

# ---- Windows paths ---------------------------------------------------------------
# A folder outside the ANSI code page, read from and written into, its name
# printed as given.
odd="$work/Zoë ünï 日本語"
mkdir -p "$odd/in"
cp "$realdata/br_fighter.cmp" "$realdata/br_playerships.mat" "$odd/in/"
label="convert in a folder named $(basename "$odd")"
OUT=$odd/out both "$label" convert @"$odd/in" -o @"$odd/out" --game-dir @"$odd/in" --format gltf --jobs 1
files "$label" "$odd/out.native" "$odd/out.win"
grep -qF "$(w "$odd/in/br_fighter.cmp")" "$work/w.log"
check "$label: its name printed as given" $?
# Folders whose paths are longer than 260 characters: the models listed and
# read in one, the output written into another, both printed as given.
long="$work/long/$(printf 'd%.0s' {1..100})/$(printf 'e%.0s' {1..100})/$(printf 'f%.0s' {1..60})"
mkdir -p "$long/in"
cp "$realdata/br_fighter.cmp" "$realdata/li_elite.cmp" "$realdata/br_playerships.mat" "$long/in/"
in_chars=$(w "$long/in" | wc -m) out_chars=$(w "$long/out" | wc -m)
label="convert from a folder of $in_chars characters into one of $out_chars"
OUT=$long/out both "$label" convert @"$long/in" -o @"$long/out" --game-dir @"$long/in" --format gltf --jobs 1
files "$label" "$long/out.native" "$long/out.win"
check "$label: both over 260, the paths printed as given" \
    "$([ "$in_chars" -gt 260 ] && [ "$out_chars" -gt 260 ] &&
        grep -qF "$(w "$long/in/br_fighter.cmp") -> $(w "$long/out/br_fighter.gltf")" "$work/w.log"; echo $?)"
rc=0
win lods "\\\\?\\$(w "$realdata/li_elite.cmp")" >"$work/w.log" 2>&1 || rc=$?
check "a path in the \\\\?\\ form" "$([ $rc -eq 0 ] && grep -q lod0 "$work/w.log"; echo $?)"
rc=0
(cd "$realdata" && wt_run64 "$exe" lods li_elite.cmp) >"$work/w.log" 2>&1 || rc=$?
check "a path relative to the current folder" "$([ $rc -eq 0 ] && grep -q lod0 "$work/w.log"; echo $?)"

# ---- models whose names differ only in letter case -----------------------------
names=$work/names
mkdir -p "$names/in"
cp "$realdata/li_elite.cmp" "$names/in/Ship.cmp"
cp "$realdata/br_fighter.cmp" "$names/in/ship.cmp"
OUT=$names/out both "convert of models named Ship and ship" convert @"$names/in" -o @"$names/out" --jobs 1
files "models named Ship and ship" "$names/out.native" "$names/out.win"
outputs=$(find "$names/out.win" -maxdepth 1 -name '*.glb' | wc -l)
check "each has its own output ($outputs files), and a note says so" \
    "$([ "$outputs" -eq 2 ] && grep -q 'written as ship~' "$work/w.log"; echo $?)"

# Models named as Windows devices, opened by the \\?\ form of their paths
# (the only one in which Windows opens a file named CON.cmp).
mkdir -p "$names/reserved"
cp "$realdata/br_fighter.cmp" "$names/reserved/CON.cmp"
cp "$realdata/dummy_mine.3db" "$names/reserved/aux.3db"
"$native" convert "$names/reserved/CON.cmp" "$names/reserved/aux.3db" -o "$names/reserved-out.native" >/dev/null 2>&1
rc=0
win convert "\\\\?\\$(w "$names/reserved/CON.cmp")" "\\\\?\\$(w "$names/reserved/aux.3db")" \
    -o "$(w "$names/reserved-out.win")" >"$work/w.log" 2>&1 || rc=$?
files "models named CON.cmp and aux.3db (exit $rc)" "$names/reserved-out.native" "$names/reserved-out.win"
check "they are written as _CON.glb and _aux.glb, each with a note" \
    "$([ -f "$names/reserved-out.win/_CON.glb" ] && [ -f "$names/reserved-out.win/_aux.glb" ] &&
        [ "$(grep -c 'Windows does not allow the name' "$work/w.log")" -eq 2 ]; echo $?)"

# ---- a link planted at the output's name is replaced, never written through ------
plant=$work/plant
mkdir -p "$plant/out"
echo "keep me" >"$work/victim"
ln -s "$work/victim" "$plant/out/li_elite.glb"
rc=0
win convert "$(w "$realdata/li_elite.cmp")" -o "$(w "$plant/out")" --overwrite >"$work/w.log" 2>&1 || rc=$?
check "a planted link at the output: the link replaced, its target untouched" \
    "$([ $rc -eq 0 ] && [ "$(cat "$work/victim")" = "keep me" ] && [ -f "$plant/out/li_elite.glb" ] &&
        [ ! -L "$plant/out/li_elite.glb" ]; echo $?)"
leftover=$(find "$plant/out" -name '~corvane-*' -o -name '.corvane-work-*' | wc -l)
check "no temporary left beside it" "$leftover"

# ---- Ctrl-C stops a batch, exits 130 and leaves nothing half-written -------------
many=$work/many
for i in $(seq 40); do
    mkdir -p "$many/in/c$i"
    cp -l "$realdata"/*.cmp "$realdata"/*.3db "$many/in/c$i/" 2>/dev/null || cp "$realdata"/*.cmp "$realdata"/*.3db "$many/in/c$i/"
done
"$WT_WINE64" "$exe" convert "$(w "$many/in")" -o "$(w "$many/out")" --jobs 1 >"$work/w.log" 2>&1 &
pid=$!
sleep 1.5
kill -INT $pid
rc=0
wait $pid || rc=$?
left=$(find "$many/out" -name '~corvane-*' -o -name '.corvane-work-*' 2>/dev/null | wc -l)
check "Ctrl-C: exit $rc, $(tail -1 "$work/w.log" | sed 's/\r//'), $left temporaries left" \
    "$([ $rc -eq 130 ] && [ "$left" -eq 0 ] && tail -1 "$work/w.log" | grep -q 'interrupted'; echo $?)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
