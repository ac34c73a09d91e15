#!/usr/bin/env bash
# Makes the TTA and AAC fixtures from the raw PCM sources with ffmpeg.
#   tests/plugins/ttaplugin/fixtures/   ffmpeg -c:a tta results
# Run from anywhere after make_fixtures.sh; needs ffmpeg and python3. The
# results are committed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
pcm="$root/tests/plugins/fixtures"
tta="$root/tests/plugins/ttaplugin/fixtures"
mkdir -p "$tta"

encode() {  # <raw> <sample format> <rate> <channels> <out> [ffmpeg output options...]
    local raw=$1 format=$2 rate=$3 channels=$4 out=$5
    shift 5
    ffmpeg -v error -y -f "$format" -ar "$rate" -ac "$channels" -i "$raw" \
        -map_metadata -1 -fflags +bitexact "$@" "$out"
}

# TTA (lossless); the tagged one gets an ID3v2 tag in front.
encode "$pcm/stereo16_44k.s16" s16le 44100 2 "$tta/stereo16.tta" -c:a tta
encode "$pcm/stereo24_44k.s24" s24le 44100 2 "$tta/stereo24.tta" -c:a tta
encode "$pcm/mono16_22k.s16" s16le 22050 1 "$tta/mono16_tagged.tta" -c:a tta
encode "$pcm/surround16_44k.s16" s16le 44100 6 "$tta/surround16.tta" -c:a tta
python3 "$here/prepend_id3v2.py" "$tta/mono16_tagged.tta" \
    TRCK=07 TIT2=Intro TPE1=Band TALB=Disc TCON="(17)" COMM=Text

# AAC (ffmpeg's encoder): ADTS and MP4 in mono, stereo and 5.1, tagged ones,
# and an ADIF file made from the stereo ADTS frames.
aac="$root/tests/plugins/faadplugin/fixtures"
mkdir -p "$aac"
aac_opts=(-c:a aac -b:a 48k)
encode "$pcm/mono16_22k.s16" s16le 22050 1 "$aac/mono.aac" "${aac_opts[@]}" -f adts
encode "$pcm/stereo16_44k.s16" s16le 44100 2 "$aac/stereo.aac" "${aac_opts[@]}" -f adts
encode "$pcm/surround16_44k.s16" s16le 44100 6 "$aac/surround.aac" "${aac_opts[@]}" -f adts
encode "$pcm/mono16_22k.s16" s16le 22050 1 "$aac/mono.m4a" "${aac_opts[@]}"
encode "$pcm/stereo16_44k.s16" s16le 44100 2 "$aac/stereo_tagged.m4a" "${aac_opts[@]}" \
    -metadata title=Song -metadata artist=Band -metadata album=Disc -metadata date=2001
encode "$pcm/surround16_44k.s16" s16le 44100 6 "$aac/surround.m4a" "${aac_opts[@]}"
encode "$pcm/mono16_22k.s16" s16le 22050 1 "$aac/date_only.mp4" "${aac_opts[@]}" -metadata date=1999
cp "$aac/mono.aac" "$aac/mono_tagged.aac"
python3 "$here/prepend_id3v2.py" "$aac/mono_tagged.aac" TRCK=3 TIT2=Song TALB=Disc TPE1=Band
python3 "$here/adts_to_adif.py" "$aac/stereo.aac" "$aac/adif.aac" 48000
# An MP4 whose middle sample is damaged (the decoder reports it), and the
# whole file. Without noise substitution, whose random state runs on across
# frames, every frame after the one the loss touches decodes as in the whole.
encode "$pcm/stereo16_44k.s16" s16le 44100 2 "$aac/no_pns.m4a" "${aac_opts[@]}" -aac_pns 0
python3 "$here/damage_mp4_sample.py" "$aac/no_pns.m4a" "$aac/damaged_sample.m4a"
