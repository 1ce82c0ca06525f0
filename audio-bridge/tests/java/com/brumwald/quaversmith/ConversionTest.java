package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.IOException;
import java.util.Arrays;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioFormat.Encoding;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** Conversions through AudioSystem against ffmpeg's own -ar, -ac and -f output. */
class ConversionTest {
  private final FFFormatConversionProvider provider = new FFFormatConversionProvider();

  private static Encoding encoding(String name) {
    switch (name) {
      case "signed":
        return Encoding.PCM_SIGNED;
      case "unsigned":
        return Encoding.PCM_UNSIGNED;
      case "float":
        return Encoding.PCM_FLOAT;
      default:
        return new Encoding(name);
    }
  }

  /**
   * Tolerance: 0 for byte equality; 1 where resampling or dithering is involved, for 8 and
   * 16-bit little-endian output, in steps of the last bit.
   */
  @ParameterizedTest(name = "{0} to {1} {2} Hz {3} bits {4} ch big-endian {5}: -f {6} {7}")
  @CsvSource({
    "flac16.flac, signed, 22050, 16, 2, false, s16le, -ar 22050, 1",
    "mp3.mp3, signed, 48000, 16, 2, false, s16le, -ar 48000, 1",
    "flac16.flac, signed, 44100, 16, 1, false, s16le, -ac 1, 0",
    "flac51.flac, signed, 48000, 16, 2, false, s16le, -ac 2, 0",
    "flac51.flac, signed, 48000, 16, 1, false, s16le, -ac 1, 0",
    "mp3.mp3, unsigned, 22050, 8, 1, false, u8, -ac 1 -ar 22050, 1",
    "flac16.flac, unsigned, 44100, 8, 2, false, u8, '', 0",
    "s16.wav, signed, 44100, 8, 2, false, s8, '', 1",
    "flac16.flac, signed, 44100, 24, 2, false, s24le, '', 0",
    "flac16.flac, signed, 44100, 24, 2, true, s24be, '', 0",
    "flac16.flac, unsigned, 44100, 24, 2, false, u24le, '', 0",
    "flac16.flac, signed, 44100, 32, 2, true, s32be, '', 0",
    "flac24.flac, unsigned, 44100, 32, 2, false, u32le, '', 0",
    "flac16.flac, unsigned, 44100, 16, 2, true, u16be, '', 0",
    "flac16.flac, signed, 44100, 16, 2, true, s16be, '', 0",
    "mp3.mp3, float, 44100, 32, 2, false, f32le, '', 0",
    "mp3.mp3, float, 44100, 64, 2, true, f64be, '', 0",
    "opus.opus, float, 48000, 32, 1, true, f32be, -ac 1, 0",
  })
  void convertsAsFFmpegDoes(
      String name,
      String enc,
      float rate,
      int bits,
      int channels,
      boolean bigEndian,
      String ffFormat,
      String ffOptions,
      int tolerance)
      throws Exception {
    File file = TestMedia.file(name);
    AudioFormat target =
        new AudioFormat(
            encoding(enc), rate, bits, channels, channels * bits / 8, rate, bigEndian);
    byte[] got;
    try (AudioInputStream source = AudioSystem.getAudioInputStream(file);
        AudioInputStream converted = AudioSystem.getAudioInputStream(target, source)) {
      assertTrue(converted.getFormat().matches(target), converted.getFormat().toString());
      got = converted.readAllBytes();
    }
    String[] options = ffOptions.isEmpty() ? new String[0] : ffOptions.split(" ");
    byte[] want = TestMedia.decoded(file, ffFormat, options);
    if (tolerance == 0) {
      assertArrayEquals(want, got);
    } else {
      assertWithin(want, got, bits, enc.equals("unsigned"), tolerance);
    }
  }

  private static void assertWithin(byte[] want, byte[] got, int bits, boolean unsigned, int steps) {
    assertEquals(want.length, got.length, "length");
    int bytes = bits / 8;
    for (int i = 0; i < want.length; i += bytes) {
      int w = sample(want, i, bytes, unsigned);
      int g = sample(got, i, bytes, unsigned);
      if (Math.abs(w - g) > steps) {
        throw new AssertionError("sample " + i / bytes + ": " + g + " for " + w);
      }
    }
  }

  private static int sample(byte[] b, int i, int bytes, boolean unsigned) {
    if (bytes == 1) {
      return unsigned ? b[i] & 0xff : b[i];
    }
    return (b[i] & 0xff) | (b[i + 1] << 8);
  }

  private static AudioInputStream open(String name) throws Exception {
    return AudioSystem.getAudioInputStream(TestMedia.file(name));
  }

  @Test
  void onlyTargetsDeliveredExactlyAreOffered() throws Exception {
    try (AudioInputStream stereo = open("flac16.flac")) {
      AudioFormat source = stereo.getFormat();
      AudioFormat[] notOffered = {
        new AudioFormat(44100f, 16, 4, true, false),
        new AudioFormat(Encoding.PCM_FLOAT, 44100f, 16, 2, 4, 44100f, false),
        new AudioFormat(Encoding.ULAW, 44100f, 8, 2, 2, 44100f, false),
        new AudioFormat(Encoding.PCM_SIGNED, 44100f, 20, 2, 6, 44100f, false),
        new AudioFormat(Encoding.PCM_SIGNED, 44100f, 64, 2, 16, 44100f, false),
        new AudioFormat(44100.5f, 16, 2, true, false),
        new AudioFormat(Encoding.PCM_SIGNED, 44100f, 16, 2, 6, 44100f, false),
        new AudioFormat(Encoding.PCM_SIGNED, 44100f, 16, 2, 4, 22050f, false),
      };
      for (AudioFormat target : notOffered) {
        assertFalse(provider.isConversionSupported(target, source), target.toString());
        assertThrows(
            IllegalArgumentException.class, () -> provider.getAudioInputStream(target, stereo));
      }
      for (Encoding e : PcmTargets.ENCODINGS) {
        for (AudioFormat f : provider.getTargetFormats(e, source)) {
          assertTrue(f.getChannels() == 1 || f.getChannels() == 2, f.toString());
          assertTrue(provider.isConversionSupported(f, source), f.toString());
        }
      }
      assertEquals(0, provider.getTargetFormats(Encoding.ULAW, source).length);
      // A format of someone else's stream is not this provider's to convert.
      AudioFormat foreign = new AudioFormat(44100f, 16, 2, true, false);
      assertFalse(provider.isConversionSupported(source, foreign));
    }
    try (AudioInputStream surround = open("flac51.flac")) {
      AudioFormat six = new AudioFormat(48000f, 16, 6, true, true);
      assertTrue(provider.isConversionSupported(six, surround.getFormat()));
      assertFalse(
          provider.isConversionSupported(
              new AudioFormat(48000f, 16, 4, true, true), surround.getFormat()));
      assertTrue(
          Arrays.stream(provider.getTargetFormats(Encoding.PCM_FLOAT, surround.getFormat()))
              .anyMatch(f -> f.getChannels() == 6 && f.getSampleSizeInBits() == 64));
    }
  }

  @Test
  void unspecifiedFieldsTakeTheSourcesValues() throws Exception {
    File file = TestMedia.file("flac16.flac");
    int ns = AudioSystem.NOT_SPECIFIED;
    AudioFormat target = new AudioFormat(Encoding.PCM_SIGNED, ns, 24, ns, ns, ns, true);
    try (AudioInputStream converted =
        AudioSystem.getAudioInputStream(target, open("flac16.flac"))) {
      assertEquals(
          new AudioFormat(44100f, 24, 2, true, true).toString(), converted.getFormat().toString());
      assertArrayEquals(TestMedia.decoded(file, "s24be"), converted.readAllBytes());
    }
    // By encoding alone: the source's width where the encoding has it.
    try (AudioInputStream floats =
        AudioSystem.getAudioInputStream(Encoding.PCM_FLOAT, open("mp3.mp3"))) {
      assertEquals(32, floats.getFormat().getSampleSizeInBits());
      byte[] want = TestMedia.decoded(TestMedia.file("mp3.mp3"), "f32le");
      assertArrayEquals(want, floats.readAllBytes());
    }
  }

  @Test
  void aConversionAfterReadingGoesOnFromThere() throws Exception {
    File file = TestMedia.file("s16.wav");
    byte[] all = TestMedia.decoded(file, "s24le");
    try (FFURLInputStream decoder = new FFURLInputStream(file.getPath(), 0)) {
      // The decoder's own output is s16; what is read of it is 4 bytes a frame.
      byte[] head = decoder.readNBytes(4 * 1000);
      assertArrayEquals(Arrays.copyOf(TestMedia.decoded(file, "s16le"), head.length), head);
      // The rest of the packet that was decoded but not read goes with the old format.
      FFCodecInputStream converted =
          new FFCodecInputStream(new AudioFormat(44100f, 24, 2, true, false), decoder);
      byte[] rest = converted.readAllBytes();
      int restFrames = rest.length / 6;
      assertArrayEquals(Arrays.copyOfRange(all, all.length - rest.length, all.length), rest);
      assertTrue(restFrames > 3 * 44100 - 1000 - 8192, "at most a packet is lost: " + restFrames);
    }
  }

  @Test
  void aFailedConversionLeavesTheStreamAsItWas() throws Exception {
    File file = TestMedia.file("flac16.flac");
    try (FFURLInputStream decoder = new FFURLInputStream(file.getPath(), 0)) {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      out.write(decoder.readNBytes(10000));
      AudioFormat[] refused = {
        new AudioFormat(0f, 16, 2, true, false), // no rate the resampler takes
        new AudioFormat(null, 44100f, 16, 2, 4, 44100f, false),
        new AudioFormat(44100f, 16, 2, true, false) {
          @Override
          public int getChannels() {
            throw new IllegalStateException("no channels");
          }
        },
      };
      String[] texts = {
        "Could not re-initialize swr context. (Cannot allocate memory)",
        "Failed to get target encoding. (Invalid argument)",
        "no channels",
      };
      for (int i = 0; i < refused.length; i++) {
        AudioFormat target = refused[i];
        Exception e =
            assertThrows(Exception.class, () -> new FFCodecInputStream(target, decoder));
        assertEquals(texts[i], e.getMessage());
      }
      out.write(decoder.readAllBytes());
      assertArrayEquals(TestMedia.decoded(file, "s16le"), out.toByteArray());
    }
  }

  @Test
  void theConvertedStreamIsTheSameDecoding() throws Exception {
    try (AudioInputStream source = open("flac16.flac")) {
      FFAudioInputStream converted =
          (FFAudioInputStream)
              AudioSystem.getAudioInputStream(new AudioFormat(22050f, 16, 1, true, false), source);
      assertTrue(converted.isSeekable());
      // Converted again, in the library: still that decoding, in a third format.
      AudioFormat stereo = new AudioFormat(44100f, 16, 2, true, false);
      FFAudioInputStream again =
          assertInstanceOf(
              FFAudioInputStream.class, AudioSystem.getAudioInputStream(stereo, converted));
      assertEquals(stereo.toString(), again.getFormat().toString());
      assertTrue(again.isSeekable());
    }
  }
}
