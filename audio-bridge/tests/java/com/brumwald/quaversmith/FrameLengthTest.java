package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;

import java.io.BufferedInputStream;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.Arrays;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/**
 * The frame length of a reader's stream: reported exactly where the decoding yields that many
 * frames, as Java Sound's writers need it, and otherwise not at all, since a stream stops at
 * its frame length.
 */
class FrameLengthTest {
  private static final int NS = AudioSystem.NOT_SPECIFIED;

  /** Where a chunk's payload lies: {offset, size}, from the chunk after the file's header. */
  private static int[] chunk(byte[] file, String id, ByteOrder order) {
    ByteBuffer b = ByteBuffer.wrap(file).order(order);
    for (int at = 12; at + 8 <= file.length; at += 8 + (b.getInt(at + 4) + 1 & ~1)) {
      if (new String(file, at, 4, StandardCharsets.US_ASCII).equals(id)) {
        return new int[] {at + 8, b.getInt(at + 4)};
      }
    }
    throw new AssertionError("no " + id + " chunk");
  }

  /** The samples a written file holds, checked against the length its header gives. */
  private static byte[] writtenSamples(byte[] file, AudioFileFormat.Type type, int frameSize) {
    if (type == AudioFileFormat.Type.WAVE) {
      int[] data = chunk(file, "data", ByteOrder.LITTLE_ENDIAN);
      assertEquals(file.length, data[0] + data[1], "the data chunk ends the file");
      return Arrays.copyOfRange(file, data[0], data[0] + data[1]);
    }
    int[] comm = chunk(file, "COMM", ByteOrder.BIG_ENDIAN);
    long frames = ByteBuffer.wrap(file).getInt(comm[0] + 2) & 0xffffffffL;
    int[] ssnd = chunk(file, "SSND", ByteOrder.BIG_ENDIAN);
    // After the chunk's offset and block size fields.
    byte[] samples = Arrays.copyOfRange(file, ssnd[0] + 8, ssnd[0] + ssnd[1]);
    assertEquals(file.length, ssnd[0] + ssnd[1], "the sound data ends the file");
    assertEquals(frames * frameSize, samples.length, "the COMM chunk counts the frames");
    return samples;
  }

  /** What JDK alone writes to an OutputStream: the provider's streams must allow it too. */
  @ParameterizedTest(name = "{0} as {1}, {2} bits: ffmpeg -f {3}")
  @CsvSource({
    "s16.wav, WAVE, 0, s16le",
    "s16.wav, AIFF, 0, s16be",
    "aiff.aiff, WAVE, 0, s16le",
    "aiff.aiff, AIFF, 0, s16be",
    "s24.wav, AIFF, 0, s24be",
    "u8.wav, WAVE, 0, u8",
    "s16.wav, WAVE, 24, s24le",
    "aiff.aiff, AIFF, 24, s24be",
  })
  void aStreamIsWrittenToAnOutputStream(String name, String typeName, int bits, String ffFormat)
      throws Exception {
    File file = TestMedia.file(name);
    AudioFileFormat.Type type =
        typeName.equals("WAVE") ? AudioFileFormat.Type.WAVE : AudioFileFormat.Type.AIFF;
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    int frameSize;
    try (AudioInputStream decoded = AudioSystem.getAudioInputStream(file)) {
      AudioInputStream in = decoded;
      if (bits != 0) {
        AudioFormat f = decoded.getFormat();
        AudioFormat target = new AudioFormat(f.getSampleRate(), bits, f.getChannels(), true, false);
        in = AudioSystem.getAudioInputStream(target, decoded);
        assertEquals(decoded.getFrameLength(), in.getFrameLength(), "the rate is kept");
      }
      frameSize = in.getFormat().getFrameSize();
      AudioSystem.write(in, type, out);
    }
    byte[] want = TestMedia.decoded(file, ffFormat);
    assertArrayEquals(want, writtenSamples(out.toByteArray(), type, frameSize));
  }

  /**
   * Headers that lie, and files cut short: a length is reported only where the data ends
   * there, and the stream always gives everything the decoding yields (no cut, no padding).
   */
  @ParameterizedTest(name = "{0}: {1}")
  @CsvSource({
    "s16.wav, 132300",
    "u8.wav, 66150",
    "s24.wav, 132300",
    "f32.wav, 132300",
    "aiff.aiff, 132300",
    "short.caf, 132300",
    // The data chunk's size holds: the decoding stops there.
    "wav-header-half.wav, 66150",
    // No size, or a cut file: FFmpeg counts the whole frames the file holds.
    "wav-header-unsized.wav, 132300",
    "half-s16.wav, 66140",
    // Half a frame more, which FFmpeg's estimate counts as one and the decoder drops.
    "cut-mid-frame.wav, -1",
    // The AIFF frame count is not what the sound data holds, which FFmpeg decodes whole.
    "aiff-count-half.aiff, -1",
    "aiff-count-double.aiff, -1",
    "half-aiff.aiff, -1",
    // Millisecond timestamps cannot show where the samples end.
    "short-pcm.mkv, -1",
  })
  void aFrameLengthIsReportedOnlyWhereTheDataEndsThere(String name, long frames)
      throws Exception {
    File file = TestMedia.file(name);
    try (AudioInputStream in = AudioSystem.getAudioInputStream(file)) {
      assertEquals(frames, in.getFrameLength());
      AudioFormat f = in.getFormat();
      long decoded = TestMedia.decoded(file, "s16le").length / (2 * f.getChannels());
      assertEquals(decoded, in.readAllBytes().length / f.getFrameSize(), "every frame is read");
      if (frames != NS) {
        assertEquals(decoded, frames);
      }
    }
  }

  @ParameterizedTest
  @ValueSource(strings = {"mp3.mp3", "flac16.flac", "vorbis.ogg", "aac.m4a"})
  void compressedStreamsHaveNoFrameLength(String name) throws Exception {
    try (AudioInputStream in = AudioSystem.getAudioInputStream(TestMedia.file(name))) {
      assertEquals(NS, in.getFrameLength());
    }
  }

  /** Nothing tells where the data of a stream read once ends before it ends. */
  @Test
  void aWavReadFromAnInputStreamHasNoFrameLength() throws Exception {
    File file = TestMedia.file("s16.wav");
    try (InputStream bytes = new BufferedInputStream(Files.newInputStream(file.toPath()));
        AudioInputStream in = AudioSystem.getAudioInputStream(bytes)) {
      assertInstanceOf(FFAudioInputStream.class, in);
      assertEquals(NS, in.getFrameLength());
    }
  }

  /**
   * A conversion keeps the number of the frames still to come where it keeps the rate; what
   * was read, and what was decoded and dropped, is not among them.
   */
  @Test
  void aConversionKeepsTheFramesStillToComeAtTheSameRate() throws Exception {
    File file = TestMedia.file("s16.wav");
    byte[] all = TestMedia.decoded(file, "s24le");
    try (AudioInputStream in = AudioSystem.getAudioInputStream(file)) {
      in.readNBytes(4 * 1000);
      AudioInputStream wider =
          AudioSystem.getAudioInputStream(new AudioFormat(44100f, 24, 2, true, false), in);
      // At most one call's output (32 KiB, 8192 frames) was decoded and dropped.
      assertEquals(132300 - 1000, wider.getFrameLength(), 8192);
      byte[] rest = wider.readAllBytes();
      assertEquals(wider.getFrameLength() * 6, rest.length);
      assertArrayEquals(Arrays.copyOfRange(all, all.length - rest.length, all.length), rest);
    }
    try (AudioInputStream in = AudioSystem.getAudioInputStream(file)) {
      AudioInputStream resampled =
          AudioSystem.getAudioInputStream(new AudioFormat(22050f, 16, 2, true, false), in);
      assertEquals(NS, resampled.getFrameLength());
    }
  }

  /** After a seek the stream still ends where the data ends, neither before nor after. */
  @Test
  void aSeekKeepsTheEnd() throws Exception {
    File file = TestMedia.file("s16.wav");
    byte[] all = TestMedia.decoded(file, "s16le");
    try (FFAudioInputStream in = (FFAudioInputStream) AudioSystem.getAudioInputStream(file)) {
      in.seek(2_000_000);
      in.readNBytes(4 * 100);
      in.seek(1_000_000);
      byte[] rest = in.readAllBytes();
      assertArrayEquals(Arrays.copyOfRange(all, 4 * 44100, all.length), rest);
    }
  }
}
