package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;

import java.io.BufferedInputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioFormat.Encoding;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/** Decoding through AudioSystem, against ffmpeg's own decoding of the same file. */
class DecodeTest {
  /** The stream as 16-bit signed little-endian PCM at its own rate and channels. */
  static byte[] s16(AudioInputStream in) throws IOException {
    AudioFormat f = in.getFormat();
    AudioFormat target =
        new AudioFormat(f.getSampleRate(), 16, f.getChannels(), true, false);
    try (AudioInputStream converted = AudioSystem.getAudioInputStream(target, in)) {
      assertEquals(target.toString(), converted.getFormat().toString());
      return converted.readAllBytes();
    }
  }

  static byte[] ffmpegS16(File file) throws Exception {
    return TestMedia.decoded(file, "s16le");
  }

  @ParameterizedTest
  @ValueSource(
      strings = {
        "s16.wav", "aiff.aiff", "u8.wav", "flac16.flac", "flac24.flac", "flac51.flac", "mp3.mp3",
        "aac.m4a", "aac.aac", "vorbis.ogg", "opus.opus", "alac.m4a", "ten.ogg"
      })
  void aFileAndItsUrlGiveFFmpegsPcm(String name) throws Exception {
    File file = TestMedia.file(name);
    byte[] want = ffmpegS16(file);
    assertArrayEquals(want, s16(AudioSystem.getAudioInputStream(file)), "file");
    assertArrayEquals(want, s16(AudioSystem.getAudioInputStream(file.toURI().toURL())), "url");
  }

  /** Read from the start, never repositioned: as ffmpeg reads a pipe. */
  @ParameterizedTest
  @ValueSource(
      strings = {
        "s16.wav", "aiff.aiff", "flac16.flac", "flac24.flac", "flac51.flac", "mp3.mp3",
        "aac.aac", "vorbis.ogg", "opus.opus"
      })
  void anInputStreamGivesFFmpegsPcmFromAPipe(String name) throws Exception {
    File file = TestMedia.file(name);
    byte[] want = TestMedia.decodedFromPipe(file, "s16le");
    try (InputStream in = new BufferedInputStream(Files.newInputStream(file.toPath()))) {
      assertArrayEquals(want, s16(AudioSystem.getAudioInputStream(in)));
    }
  }

  @ParameterizedTest
  @ValueSource(strings = {"s16.wav", "u8.wav", "s24.wav", "s32.wav", "flac24.flac", "alac.m4a"})
  void integerSourcesKeepTheirWidth(String name) throws Exception {
    File file = TestMedia.file(name);
    AudioFormat listed = AudioSystem.getAudioFileFormat(file).getFormat();
    try (AudioInputStream in = AudioSystem.getAudioInputStream(file)) {
      AudioFormat f = in.getFormat();
      int bits = listed.getSampleSizeInBits();
      assertEquals(bits, f.getSampleSizeInBits());
      assertEquals(bits == 8 ? Encoding.PCM_UNSIGNED : Encoding.PCM_SIGNED, f.getEncoding());
      String format = bits == 8 ? "u8" : "s" + bits + "le";
      byte[] want = TestMedia.decoded(file, format);
      assertArrayEquals(want, in.readAllBytes());
      // Linear PCM in a file knows its length; the lossless codecs do not say it.
      long frames = name.endsWith(".wav") ? want.length / f.getFrameSize() : -1;
      assertEquals(frames, in.getFrameLength());
    }
  }

  @ParameterizedTest
  @ValueSource(strings = {"mp3.mp3", "f32.wav", "opus.opus"})
  void otherSourcesGiveSixteenBitsThatAStandardLinePlays(String name) throws Exception {
    try (AudioInputStream in = AudioSystem.getAudioInputStream(TestMedia.file(name))) {
      AudioFormat f = in.getFormat();
      assertEquals(Encoding.PCM_SIGNED, f.getEncoding());
      assertEquals(16, f.getSampleSizeInBits());
      assertEquals(f.getChannels() * 2, f.getFrameSize());
      assertEquals(f.getSampleRate(), f.getFrameRate());
      assertEquals(false, f.isBigEndian());
      assertInstanceOf(FFAudioInputStream.class, in);
    }
  }

  /**
   * A source whose container declares more than 16 bits a sample reaches 16 bits through
   * swresample's triangular dither, as ffmpeg's own with that dither; ffmpeg's plain -f s16le
   * does not dither. Real 24-bit content then differs from it by up to two steps, 16-bit
   * content shifted left by one.
   */
  @ParameterizedTest
  @CsvSource({
    "s24.wav, 1", "s32.wav, 1", "f32.wav, 1", "aiff24.aiff, 1", "alac.m4a, 0", "real24.wav, 2",
    "opus.mka, 1", "vorbis.mka, 1", "mp3.mka, 1", "mp3-s16.mka, 0", "flac24.flac, 0",
    "opus.opus, 0"
  })
  void widerSourcesAreDitheredAsFFmpegsTriangularDither(String name, int steps) throws Exception {
    File file = TestMedia.file(name);
    byte[] got = s16(AudioSystem.getAudioInputStream(file));
    byte[] plain = ffmpegS16(file);
    if (steps == 0) {
      assertArrayEquals(plain, got, "not dithered");
      return;
    }
    assertArrayEquals(
        TestMedia.decoded(file, "s16le", "-af", "aresample=dither_method=triangular"), got);
    short[] want = samples(plain);
    short[] g = samples(got);
    int most = 0;
    for (int i = 0; i < want.length; i++) {
      most = Math.max(most, Math.abs(want[i] - g[i]));
    }
    assertEquals(steps, most, "steps from ffmpeg -f s16le");
  }

  static short[] samples(byte[] s16le) {
    short[] s = new short[s16le.length / 2];
    for (int i = 0; i < s.length; i++) {
      s[i] = (short) ((s16le[2 * i] & 0xff) | (s16le[2 * i + 1] << 8));
    }
    return s;
  }

  /** The resampler follows the frames; the stream keeps the format it announced. */
  @Test
  void framesThatDifferFromTheStreamAreConvertedToItsFormat() throws Exception {
    File file = TestMedia.file("mixed.mp3");
    try (AudioInputStream in = AudioSystem.getAudioInputStream(file)) {
      AudioFormat f = in.getFormat();
      byte[] want =
          TestMedia.decoded(
              file,
              "s16le",
              "-ar",
              String.valueOf((int) f.getSampleRate()),
              "-ac",
              String.valueOf(f.getChannels()));
      byte[] got = in.readAllBytes();
      assertEquals(want.length, got.length, want.length / 20);
      // Before the change both resample the first part alike.
      int head = (int) (f.getSampleRate() * 0.4) * f.getFrameSize();
      short[] w = samples(java.util.Arrays.copyOf(want, head));
      short[] g = samples(java.util.Arrays.copyOf(got, head));
      for (int i = 0; i < w.length; i++) {
        assertEquals(w[i], g[i], 1, "sample " + i);
      }
    }
  }

  @Test
  void eightThreadsDecodeAtOnce() throws Exception {
    String[] names = {
      "s16.wav", "flac16.flac", "mp3.mp3", "aac.m4a", "vorbis.ogg", "opus.opus", "alac.m4a",
      "flac51.flac"
    };
    List<byte[]> want = new ArrayList<>();
    for (String name : names) {
      want.add(ffmpegS16(TestMedia.file(name)));
    }
    ExecutorService pool = Executors.newFixedThreadPool(names.length);
    try {
      List<Future<byte[]>> got = new ArrayList<>();
      for (String name : names) {
        got.add(pool.submit(() -> s16(AudioSystem.getAudioInputStream(TestMedia.file(name)))));
      }
      for (int i = 0; i < names.length; i++) {
        assertArrayEquals(want.get(i), got.get(i).get(), names[i]);
      }
    } finally {
      pool.shutdownNow();
    }
  }
}
