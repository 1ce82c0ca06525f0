#!/bin/sh
# Makes the test media with the ffmpeg command line: about 3 s of sound per file.
set -eu
out=$1
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
tone() { echo "sine=frequency=$1:sample_rate=$2:duration=3"; }
stereo="-f lavfi -i $(tone 440 44100) -f lavfi -i $(tone 660 44100) -filter_complex amerge=inputs=2"

ff $stereo -c:a pcm_s16le s16.wav
ff $stereo -c:a pcm_s24le s24.wav
ff $stereo -c:a pcm_f32le f32.wav
ff $stereo -c:a flac flac16.flac
ff $stereo -c:a flac -sample_fmt s32 flac24.flac
ff $stereo -c:a libmp3lame -b:a 128k mp3.mp3
ff $stereo -c:a aac -b:a 128k aac.m4a
ff $stereo -c:a aac -b:a 96k -f adts aac.aac
ff $stereo -c:a libvorbis -q:a 4 vorbis.ogg
ff -f lavfi -i "$(tone 440 48000)" -c:a libopus -b:a 64k opus.opus
ff $stereo -c:a alac alac.m4a
ff $stereo -c:a pcm_s16be aiff.aiff
ff -f lavfi -i "$(tone 440 22050)" -c:a pcm_u8 u8.wav

# Audio, video, audio: the listing skips the video stream.
ff -f lavfi -i "$(tone 440 44100)" -f lavfi -i testsrc=size=64x48:rate=10:duration=3 \
  -f lavfi -i "$(tone 880 48000)" -map 0 -map 1 -map 2 -c:a:0 flac -c:a:1 libvorbis \
  -c:v mpeg4 two-audio.mkv
# Video, audio, video, audio: the second audio stream is container stream 3.
ff -f lavfi -i testsrc=size=64x48:rate=10:duration=3 -f lavfi -i "$(tone 440 44100)" \
  -f lavfi -i testsrc=size=32x24:rate=5:duration=3 -f lavfi -i "$(tone 880 32000)" \
  -map 0 -map 1 -map 2 -map 3 -c:v mpeg4 -c:a flac vava.mkv
ff -f lavfi -i testsrc=size=64x48:rate=10:duration=3 -c:v mpeg4 video-only.mkv

# No demuxer knows plain text.
yes "this is not a media file" | head -c 20000 > unknown.bin

# The encrypted-stream tag: ffmpeg refuses to write "drms", so its sample entry is renamed.
ff -f lavfi -i "$(tone 440 44100)" -c:a aac plain.m4a
perl -0777 -pe 's/mp4a/drms/' plain.m4a > drms.m4a

# A WAV cut to exactly the callback buffer size, and one byte more.
ff -f lavfi -i "$(tone 440 8000)" -c:a pcm_s16le long.wav
head -c 32768 long.wav > head32768.wav
head -c 32769 long.wav > head32769.wav

# Crafted headers whose values overflow 64-bit listing arithmetic: a Matroska duration of
# 1e14 ms (about 3 million years), and a CAF of 2^31-1 channels.
ff -f lavfi -i "$(tone 440 44100)" -c:a pcm_s16le short-pcm.mkv
ff -f lavfi -i "$(tone 440 44100)" -c:a libmp3lame short-mp3.mkv
for codec in pcm mp3; do
  perl -0777 -pe 'BEGIN { $d = pack("d>", 1e14) } s/\x44\x89\x88.{8}/\x44\x89\x88$d/s' \
    short-$codec.mkv > huge-duration-$codec.mkv
done
ff -f lavfi -i "$(tone 440 44100)" -c:a pcm_s16le short.caf
# The desc chunk: rate, format, flags, bytes and frames per packet, then the channel count.
perl -0777 -pe 's/(desc.{8}.{8}lpcm.{12})..../$1\x7f\xff\xff\xff/s' short.caf > huge-channels.caf
