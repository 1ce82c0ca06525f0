#!/bin/sh
# The benchmark's sides give the PCM they claim: the C++ loop equals the ffmpeg CLI's s16le on
# every codec of the test media, and the Java driver, through Java Sound alone, equals it where
# the JDK decodes and converts, and declines with status 3 where no provider decodes.
# Usage: sides_test.sh LOOP JAVA DRIVER_JAR MEDIA_DIR
set -u
loop=$1 java=$2 jar=$3 media=$4
driver=com.brumwald.quaversmith.bench.DecodeBench
status=0

cli_md5() { ffmpeg -v error -nostdin -i "$1" -map 0:a:0 -f s16le - | md5sum | cut -d' ' -f1; }
md5_of() { sed -n 's/.*md5=\([0-9a-f]*\).*/\1/p'; }
check() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: expected '$2', got '$3'"
    status=1
  fi
}

for name in mp3.mp3 flac16.flac flac24.flac aac.m4a aac.aac vorbis.ogg opus.opus alac.m4a \
  s24.wav f32.wav u8.wav; do
  check "C++ loop, $name" "$(cli_md5 "$media/$name")" "$("$loop" --md5 "$media/$name" | md5_of)"
done

# The JDK reads AIFF, big-endian: the driver's conversion to little-endian.
check "Java Sound, aiff.aiff converted" "$(cli_md5 "$media/aiff.aiff")" \
  "$("$java" -cp "$jar" "$driver" --md5 "$media/aiff.aiff" | md5_of)"
out=$("$java" -cp "$jar" "$driver" "$media/mp3.mp3")
check "Java Sound without a provider, mp3.mp3" "3 declined" "$? ${out%%:*}"
exit $status
