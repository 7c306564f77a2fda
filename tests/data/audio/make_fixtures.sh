#!/usr/bin/env bash
# Remakes the committed sound fixtures with sox and oggenc (vorbis-tools),
# and the raw samples that sox decodes from each (the tests' expected data).
set -euo pipefail
cd "$(dirname "$0")"
for spec in "u8_mono 8 1" "u8_stereo 8 2" "s16_mono 16 1" "s16_stereo 16 2"; do
  set -- $spec
  # 100 ms of 440 Hz (left) and 660 Hz (right) at 8 kHz, with a comment,
  # which sox writes as a LIST chunk before the samples.
  sox -n -r 8000 -b "$2" -c "$3" --comment "fixture" "tone_$1.wav" synth 0.1 sine 440 sine 660 gain -3
  sox "tone_$1.wav" -t raw "tone_$1.raw"
done
# Formats the engine refuses: 24-bit and floating-point samples.
sox -n -r 8000 -b 24 -c 1 tone_s24_mono.wav synth 0.05 sine 440
sox -n -r 8000 -e floating-point -b 32 -c 1 tone_f32_mono.wav synth 0.05 sine 440
# Ogg Vorbis: mono and stereo, and a six-channel file the engine refuses.
sox -n -r 22050 -b 16 -c 1 ogg_source_mono.wav synth 0.5 sine 440 gain -3
sox -n -r 22050 -b 16 -c 2 ogg_source_stereo.wav synth 0.5 sine 440 sine 660 gain -3
sox -n -r 22050 -b 16 -c 6 ogg_source_six.wav synth 0.1 sine 440 gain -3
# Short mono files, one of another rate, to chain after the others (their
# own serial numbers, as chained streams need).
sox -n -r 22050 -b 16 -c 1 ogg_source_mono_short.wav synth 0.2 sine 550 gain -3
sox -n -r 11025 -b 16 -c 1 ogg_source_mono_11k.wav synth 0.2 sine 440 gain -3
oggenc -Q -q 2 -o tone_mono.ogg ogg_source_mono.wav
oggenc -Q -q 2 -o tone_stereo.ogg ogg_source_stereo.wav
oggenc -Q -q 0 -o tone_six.ogg ogg_source_six.wav
oggenc -Q -q 0 -s 7 -o tone_mono_short.ogg ogg_source_mono_short.wav
oggenc -Q -q 0 -s 11 -o tone_mono_11k.ogg ogg_source_mono_11k.wav
rm -f ogg_source_*.wav
for name in tone_mono tone_stereo; do
  sox "$name.ogg" -t raw -e signed -b 16 "${name}_ogg.raw"
done
