#!/usr/bin/env bash
# Prints a fingerprint of what the programs write: every output file's MD5 and
# every report, for a fixed set of inputs (the fuzz seeds and the compressor
# benchmark's clips). Run it before and after a change that must not alter
# any output, and compare:
#   scripts/fingerprint.sh build/release > before.txt
#   ... change, rebuild ...
#   scripts/fingerprint.sh build/release > after.txt && diff before.txt after.txt
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
T=$BUILD/tools
ZANTHC=$T/zanthc/ZanthC PICTOX=$T/pictox/Pictox AUDIOX=$T/audiox/Audiox
ZTHINFO=$T/zthinfo/zthinfo ZTHDUMP=$T/zthdump/zthdump ZANTHFR=$T/zanthfr/ZanthFR
QEL2EXE=$T/qel2exe/QEL2EXE
export OMP_NUM_THREADS=1 ZANTHC_THREADS=1 TZ=UTC

# Runs a command in the work folder and prints its exit code and its two
# streams, with the work folder's path taken out.
run() {
  local out err rc
  out=$(cd "$WORK" && "$@" 2>"$WORK/.err"); rc=$?
  err=$(cat "$WORK/.err")
  echo "## $(basename "$1") ${*:2} -> $rc"
  { printf '%s\n' "$out"; [ -n "$err" ] && printf 'stderr: %s\n' "$err"; } | steady
}

# Takes out what changes from run to run: paths, files' dates, timings.
steady() {
  sed -E "s#$WORK#WORK#g; s#$ROOT#ROOT#g;
          s#Last modified on .*#Last modified on DATE#; s#\"lastModified\":\"[^\"]*\"#\"lastModified\":DATE#;
          s#in [0-9.]+ seconds#in T seconds#; s#[0-9]+:[0-9]{2} elapsed#T elapsed#g"
}

cp "$ROOT"/fuzz/graphics_*/corpus/* "$ROOT"/fuzz/decoder/corpus/* "$WORK"/ 2>/dev/null
mkdir -p "$WORK/snd"
for s in "$ROOT"/fuzz/sound_sources/corpus/*; do
  b=$(basename "$s")
  case "$b" in avi_*) cp "$s" "$WORK/snd/$b.avi" ;; raw_*) cp "$s" "$WORK/snd/$b.raw" ;; *) cp "$s" "$WORK/snd/$b.zth" ;; esac
done
"$BUILD/bench/compressor/bench_compressor_clips" "$WORK" >/dev/null 2>&1 || echo "no clips"

# Pictox: every seed picture to every picture format.
for f in bmp0.bmp rle8.bmp gif0.gif gif_optimised.gif jpg0.jpg gray.jpg png0.png gray.png tga0.tga rle.tga \
         tif0.tif multipage.tif pcx0.pcx flc0.flc avi0.avi rle8_sound.avi movie_0.zth; do
  for ext in bmp gif pcx tga tif jpg flc avi png mkv; do
    run "$PICTOX" "$f" "o_${f%.*}_${f##*.}.$ext" /O
  done
  run "$PICTOX" "$f" "z_${f%.*}_${f##*.}.bmp" /Z /O
  run "$PICTOX" "$f" "q_${f%.*}_${f##*.}.gif" /Q16 /P1 /T1 /O
done
run "$PICTOX" cartoon320.flc "s????.bmp" /S10 /E12 /O

# ZanthC: the clips and seeds with the switches that steer the encoder.
cp "$WORK/snd/raw_16_stereo.raw" "$WORK/s.raw"
for clip in cartoon320.flc pan320.flc avi0.avi rle8_sound.avi gif0.gif; do
  for sw in "" "/L5" "/L-1" "/N30000" "/K20" "/M" "/Q64 /P1" "--rdo" "--scene-palettes" "--rdo /N20000" "/Y"; do
    name="c_${clip%.*}$(printf '%s' "$sw" | tr -c 'A-Za-z0-9' _).zth"
    run "$ZANTHC" "$clip" "$name" $sw /O
  done
done
printf '%s\n' cartoon320.flc snd/avi_16_stereo.avi > "$WORK/withsound.lst"
run "$ZANTHC" withsound.lst c_withsound.zth /O
run "$ZANTHC" withsound.lst c_withsound_l0.zth /L0 /O
run "$ZANTHC" cartoon320.flc c_series.bmp /M /O

# Audiox: every sound seed to WAV and to raw, plain and converted.
for s in "$WORK"/snd/*; do
  b=$(basename "$s")
  run "$AUDIOX" "snd/$b" "a_$b.wav" /O
  run "$AUDIOX" "snd/$b" "a_${b}_r.wav" /R11025 /B8 /C1 /O
  run "$AUDIOX" "snd/$b" "a_$b.raw" /O
done
run "$AUDIOX" s.raw a_forced.wav /Y4 /D22050 /K4 /O

# Reports.
for f in "$WORK"/*; do
  [ -f "$f" ] || continue
  b=$(basename "$f")
  case "$b" in *.txt|.err) continue ;; esac
  run "$ZTHINFO" "$b"
  run "$ZTHINFO" --json "$b"
  case "$b" in *.zth) run "$ZTHDUMP" --md5 "$b" ;; esac
done
cp "$WORK/c_cartoon320.zth" "$WORK/fr.zth" && run "$ZANTHFR" fr.zth /F10
run "$QEL2EXE" "$BUILD/player/ZanthScr" bundle.out "" c_cartoon320.zth
echo "## files"
(cd "$WORK" && find . -type f ! -name .err ! -name 'tmp*' -print0 | sort -z | xargs -0 md5sum)
