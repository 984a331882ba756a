#!/bin/bash
# Writes every import dump and every conversion of the real game files (and
# of the bundled sample) that a build of corvane makes into one folder, so
# that two builds can be compared byte for byte:
#
#   scripts/capture_outputs.sh OLD/corvane /tmp/before
#   scripts/capture_outputs.sh build/native/corvane /tmp/after
#   diff -r /tmp/before /tmp/after && echo identical
#
# Usage: scripts/capture_outputs.sh CORVANE OUT [REALDATA]
# For each model: the import dump (text and JSON) of every mesh block, with
# every material library of the folder (in sorted order) and once with its
# textures extracted; the conversion to glb and glTF of level 0 and of every
# level, with the game folder, the hitboxes and the wireframes; the plug-in's
# and the flat placement; and each mesh block taken alone. Exit codes and
# standard error go into the folder too (temporary names and the run's own
# folders are written as OUT-relative, so they compare across runs).
set -u
corvane=$(realpath "$1")
out=$2
top=$(cd "$(dirname "$0")/.." && pwd)
real=$(realpath "${3:-$top/../shared/realdata}")
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
work=$out/.work
mkdir -p "$work"

# The sample, made by the sample generator beside this corvane.
sample=$work/sample
mkdir -p "$sample"
"$(dirname "$corvane")/corvane-sample" "$sample" >/dev/null

mapfile -t libraries < <(find "$real" -maxdepth 1 -iname '*.mat' | sort)
mat_args=()
for lib in "${libraries[@]}"; do mat_args+=(--mat "$lib"); done

# Runs corvane with its output into FILE.out, FILE.err (paths made relative)
# and FILE.rc.
run() {
    local name=$1
    shift
    (cd "$work" && "$corvane" "$@" >"$out/$name.out" 2>"$out/$name.err")
    echo $? >"$out/$name.rc"
    sed -i -e "s#$out#OUT#g" -e "s#$real#REAL#g" "$out/$name.out" "$out/$name.err"
}

# Copies the files a conversion wrote into OUT/NAME.files (the folder is made
# anew for each run).
convert() {
    local name=$1
    shift
    rm -rf "$work/conv"
    mkdir -p "$work/conv"
    run "$name" convert "$@" -o "$work/conv"
    mv "$work/conv" "$out/$name.files"
}

models=()
while IFS= read -r m; do models+=("$m"); done < <(find "$real" -maxdepth 1 \( -iname '*.cmp' -o -iname '*.3db' \) | sort)
models+=("$sample/corvane_sample.cmp")

for model in "${models[@]}"; do
    base=$(basename "$model")
    mats=("${mat_args[@]}")
    gamedir=(--game-dir "$real")
    if [ "$model" = "$sample/corvane_sample.cmp" ]; then
        mats=(--mat "$sample/corvane_sample.mat")
        gamedir=()
    fi
    blocks=$("$corvane" lods "$model" 2>/dev/null | grep -c . || true)
    for ((b = 0; b < blocks; ++b)); do
        run "$base.import.b$b.txt" import "$model" --block-index $b "${mats[@]}" --dump -
        run "$base.import.b$b.json" import "$model" --block-index $b "${mats[@]}" --dump - --dump-format json
        run "$base.import.b$b.scaled" import "$model" --block-index $b "${mats[@]}" --scale 200,100,50 --dump -
        rm -rf "$work/tex"
        run "$base.import.b$b.extract" import "$model" --block-index $b "${mats[@]}" --extract "$work/tex" --dump -
        [ -d "$work/tex" ] && mv "$work/tex" "$out/$base.import.b$b.extract.files"
        convert "$base.convert.b$b.glb" "$model" --block-index $b "${mats[@]}" "${gamedir[@]}" --format glb
    done
    # Without a chosen block: the only one, or none.
    run "$base.import.default.txt" import "$model" "${mats[@]}" --dump -
    for format in glb gltf; do
        convert "$base.convert.$format" "$model" "${mats[@]}" "${gamedir[@]}" --format $format --hitboxes --wireframes
        convert "$base.convert.all.$format" "$model" "${mats[@]}" "${gamedir[@]}" --format $format --all-levels \
            --hitboxes --wireframes
    done
    convert "$base.convert.plugin.gltf" "$model" "${mats[@]}" "${gamedir[@]}" --format gltf --placement plugin
    convert "$base.convert.flat.gltf" "$model" "${mats[@]}" "${gamedir[@]}" --format gltf --flat --scale 200,100,50
    convert "$base.convert.bare.glb" "$model" --format glb --textures none
    convert "$base.convert.obj" "$model" "${mats[@]}" "${gamedir[@]}" --format obj
done
# The whole folder at once, as a user converts a game folder (one job, so
# that the progress lines come in one order).
convert "folder.glb" "$real" --game-dir "$real" --format glb --jobs 1
rm -rf "$work"
echo "captured $(find "$out" -type f | wc -l) files in $out"
