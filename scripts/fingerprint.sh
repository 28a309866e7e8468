#!/usr/bin/env bash
# Prints a fingerprint of what the programs write: every output file's MD5 and
# every report, for a fixed set of inputs (the fuzz seeds and the compressor
# benchmark's clips). Run it before and after a change that must not alter
# any output, and compare:
#   scripts/fingerprint.sh build/release > before.txt
#   ... change, rebuild ...
#   scripts/fingerprint.sh build/release > after.txt && diff before.txt after.txt
# FP_SECTIONS picks some of the sections (pictures films sound reports).
set -uo pipefail
SECTIONS=" ${FP_SECTIONS:-pictures films sound reports} "
want() { [[ "$SECTIONS" == *" $1 "* ]]; }
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
T=$BUILD/tools
ZANTHC=$T/zanthc/ZanthC PICTOX=$T/pictox/Pictox AUDIOX=$T/audiox/Audiox
ZTHINFO=$T/zthinfo/zthinfo ZTHDUMP=$T/zthdump/zthdump ZANTHFR=$T/zanthfr/ZanthFR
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
"$BUILD/bench/compressor/bench_compressor_clips" "$WORK" >/dev/null 2>&1 || echo "no clips"

# Pictox: every seed picture to every picture format.
want pictures && for f in bmp0.bmp rle8.bmp gif0.gif gif_optimised.gif jpg0.jpg gray.jpg png0.png gray.png tga0.tga rle.tga \
         tif0.tif multipage.tif pcx0.pcx flc0.flc avi0.avi rle8_sound.avi movie_0.zth; do
  for ext in bmp gif pcx tga tif jpg flc avi png mkv; do
    run "$PICTOX" "$f" "o_${f%.*}_${f##*.}.$ext" /O
  done
  run "$PICTOX" "$f" "z_${f%.*}_${f##*.}.bmp" /Z /O
  run "$PICTOX" "$f" "q_${f%.*}_${f##*.}.gif" /Q16 /P1 /T1 /O
done
want pictures && run "$PICTOX" cartoon320.flc "s????.bmp" /S10 /E12 /O

if want films; then
  # ZanthC: the clips and seeds with the switches that steer the encoder.
  for clip in cartoon320.flc pan320.flc avi0.avi rle8_sound.avi gif0.gif; do
    for sw in "" "/L5" "/L-1" "/N30000" "/K20" "/M" "/Q64 /P1" "--rdo" "--scene-palettes" "--rdo /N20000" "/Y" "--seekable" "--seekable --rdo"; do
      name="c_${clip%.*}$(printf '%s' "$sw" | tr -c 'A-Za-z0-9' _).zth"
      run "$ZANTHC" "$clip" "$name" $sw /O
    done
  done
  run "$ZANTHC" cartoon320.flc c_series.bmp /M /O
fi

# Sound: WAV files of each layout (an odd length of 8-bit mono among them),
# made into Zanther tracks of each kind and read back by Audiox.
if want sound; then
  python3 - "$WORK" <<'PY'
import math, struct, sys, wave
for name, channels, width, rate, frames in [("m8", 1, 1, 11025, 11001), ("s16", 2, 2, 22050, 22050),
                                            ("m16", 1, 2, 44100, 30001), ("s8", 2, 1, 22050, 9999)]:
    w = wave.open(f"{sys.argv[1]}/{name}.wav", "wb")
    w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate)
    data = bytearray()
    for i in range(frames):
        for c in range(channels):
            v = math.sin(i * (0.05 + 0.03 * c)) * 0.6 + math.sin(i * 0.31) * 0.2
            data += bytes([int(128 + v * 127)]) if width == 1 else struct.pack("<h", int(v * 32767))
    w.writeframes(bytes(data)); w.close()
PY
  for s in m8 s16 m16 s8; do
    printf '%s\n' cartoon320.flc "$s.wav" > "$WORK/with_$s.lst"
    for l in /L0 /L5 /L9; do run "$ZANTHC" "with_$s.lst" "t_${s}_${l#/}.zth" $l /O; done
    run "$AUDIOX" "$s.wav" "a_$s.wav" /O
    run "$AUDIOX" "$s.wav" "a_${s}_r.wav" /R11025 /B8 /C1 /O
    run "$AUDIOX" "$s.wav" "a_$s.raw" /O
    for l in L0 L5 L9; do run "$AUDIOX" "t_${s}_$l.zth" "a_t_${s}_$l.wav" /O; done
  done
  run "$AUDIOX" "s16.wav" a_cut.wav /S100 /E700 /O
  cp "$WORK/s16.wav" "$WORK/s.raw"
  run "$AUDIOX" s.raw a_forced.wav /Y4 /D22050 /K44 /O
fi

# Reports.
want reports && for f in "$WORK"/*; do
  [ -f "$f" ] || continue
  b=$(basename "$f")
  case "$b" in *.txt|.err) continue ;; esac
  run "$ZTHINFO" "$b"
  run "$ZTHINFO" --json "$b"
  case "$b" in *.zth) run "$ZTHDUMP" --md5 "$b" ;; esac
done
want films && cp "$WORK/c_cartoon320.zth" "$WORK/fr.zth" && run "$ZANTHFR" fr.zth /F10
echo "## files"
# A Matroska file carries a random segment id: its report above stands for it.
(cd "$WORK" && find . -type f ! -name .err ! -name 'tmp*' ! -name '*.mkv' -print0 | sort -z | xargs -0 md5sum)
