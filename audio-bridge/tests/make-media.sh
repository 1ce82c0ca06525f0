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

# 5.1 FLAC, and integer sources whose 24 and 32 coded bits a 16-bit conversion dithers.
ff -f lavfi -i "aevalsrc=sin(440*2*PI*t)|sin(550*2*PI*t)|sin(660*2*PI*t)|0.5*sin(110*2*PI*t)|sin(770*2*PI*t)|sin(880*2*PI*t):s=48000:d=3:c=5.1" \
  -c:a flac flac51.flac
ff $stereo -c:a pcm_s32le s32.wav
ff $stereo -c:a pcm_s24be aiff24.aiff
# Seeking: FLAC frames of 4608 samples at 48 kHz are 96 ms each.
ff -f lavfi -i "$(tone 440 48000)" -f lavfi -i "$(tone 660 48000)" -filter_complex amerge=inputs=2 \
  -c:a flac -frame_size 4608 seek.flac
# Seeking in each container: 12 s of two sweeps, in which no stretch repeats.
ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*(220*t+30*t*t))|0.5*sin(2*PI*(330*t+20*t*t)):s=44100:d=12" \
  -c:a pcm_s16le sweep.wav
ff -i sweep.wav -c:a libmp3lame -b:a 128k sweep.mp3
ff -i sweep.wav -c:a flac sweep.flac
ff -i sweep.wav -c:a alac sweep-alac.m4a
ff -i sweep.wav -c:a flac sweep.mka
ff -i sweep.wav -c:a libvorbis -q:a 4 sweep.ogg
ff -i sweep.wav -c:a libopus -b:a 64k sweep.opus
ff -i sweep.wav -c:a libopus -b:a 64k sweep.webm
ff -i sweep.wav -c:a aac -b:a 128k sweep.m4a
ff -i sweep.wav -c:a ac3 -b:a 192k sweep.ac3

# Damaged input: cut in half, overwritten in the middle (the same bytes every run), empty, and
# an image.
perl -e 'srand(7); print map { chr(int(rand(256))) } 1..4000' >garbage.bin
for f in s16.wav flac16.flac mp3.mp3 aac.m4a vorbis.ogg opus.opus; do
  size=$(wc -c <"$f")
  head -c $((size / 2)) "$f" >"half-$f"
  cp "$f" "corrupt-$f"
  dd if=garbage.bin of="corrupt-$f" bs=1 seek=$((size / 3)) conv=notrunc status=none
done
: >empty.wav
ff -f lavfi -i testsrc=size=32x24:rate=1:duration=1 -frames:v 1 image.tga

# MP3 frames that change from 44.1 kHz stereo to 22.05 kHz mono halfway: the stream announces
# what FFmpeg's probe saw, and the frames differ from it.
ff -f lavfi -i "$(tone 440 44100)" -t 1 -ac 2 -c:a libmp3lame part1.mp3
ff -f lavfi -i "$(tone 300 22050)" -t 1 -c:a libmp3lame part2.mp3
cat part1.mp3 part2.mp3 >mixed.mp3

# More channels than the resampler takes (64): a WAV header written by hand, 0.1 s of silence.
perl -e '$ch = 65; $n = 800 * $ch * 2;
  print "RIFF", pack("V", 36 + $n), "WAVE", "fmt ", pack("VvvVVvv", 16, 1, $ch, 8000, 8000 * $ch * 2, $ch * 2, 16),
    "data", pack("V", $n), "\0" x $n' >c65.wav

# Ten planar channels: more planes than a frame's data[] holds.
tones=""
for i in 1 2 3 4 5 6 7 8 9 10; do tones="$tones|sin($((200 + i * 50))*2*PI*t)"; done
ff -f lavfi -i "aevalsrc=${tones#|}:s=48000:d=1" -c:a libvorbis ten.ogg

# Headers that lie, for the frame length a stream reports: a WAV whose data chunk claims half
# its samples, or no size at all; a WAV cut inside its last frame; AIFFs whose COMM chunk
# counts half or twice the frames their sound data holds, and one cut in half.
perl -0777 -pe 's/data(....)/"data" . pack("V", unpack("V", $1) \/ 2)/se' s16.wav >wav-header-half.wav
perl -0777 -pe 's/data..../data\xff\xff\xff\xff/s' s16.wav >wav-header-unsized.wav
head -c $(($(wc -c <s16.wav) / 2 + 1)) s16.wav >cut-mid-frame.wav
for n in half:2 double:0.5; do
  perl -0777 -pe "s/COMM(......)(....)/'COMM' . \$1 . pack('N', unpack('N', \$2) \/ ${n#*:})/se" \
    aiff.aiff >aiff-count-${n%:*}.aiff
done
head -c $(($(wc -c <aiff.aiff) / 2)) aiff.aiff >half-aiff.aiff

# Read from an InputStream: an MP3 behind a 300 KB ID3v2 tag (a cover picture of noise, which
# PNG cannot shrink); MP4s with their index last, within the 32 KiB that the decoding's input
# keeps and far beyond the mark that a stream is asked to keep (1 MiB).
perl -e 'srand(11); print map { chr(int(rand(256))) } 1..(320 * 320 * 3)' |
  ff -f rawvideo -pix_fmt rgb24 -s 320x320 -i - -frames:v 1 cover.png
ff -i mp3.mp3 -i cover.png -map 0 -map 1 -c copy -id3v2_version 3 -disposition:v attached_pic \
  cover-art.mp3
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.5" -c:a aac -b:a 128k small.m4a
ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=70" -c:a aac -b:a 160k long.m4a

# Real 24-bit content (not 16-bit samples shifted left), whose dithering to 16 bits shows; and
# Matroska, whose BitDepth says what the encoder took: 32 bits for float samples, as Vorbis
# always takes, and Opus and MP3 encoders fed with floats (a decoded MP3, say).
ff -f lavfi -i "aevalsrc=0.8*sin(440*2*PI*t)|0.6*sin(660*2*PI*t):s=44100:d=3" -c:a pcm_s24le \
  real24.wav
ff $stereo -ar 48000 -c:a libopus -sample_fmt flt opus.mka
ff $stereo -c:a libvorbis vorbis.mka
ff $stereo -c:a libmp3lame -sample_fmt fltp mp3.mka
ff $stereo -c:a libmp3lame mp3-s16.mka
