package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertAll;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.util.List;
import java.util.Map;
import java.util.Set;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.UnsupportedAudioFileException;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

/** The stream listing of files and buffers, checked against ffprobe. */
class ListingTest {
  private static final Set<String> LINEAR_PCM =
      Set.of(
          "pcm_s16le", "pcm_s16be", "pcm_u16le", "pcm_u16be", "pcm_s8", "pcm_u8", "pcm_s32le",
          "pcm_s32be", "pcm_u32le", "pcm_u32be", "pcm_s24le", "pcm_s24be", "pcm_f32be",
          "pcm_f32le", "pcm_f64be", "pcm_f64le");

  private final FFAudioFileReader reader = new FFAudioFileReader();

  /** The listing's values, derived from ffprobe's report by the listing's rules. */
  private static final class Expected {
    long duration;
    float frameRate = -1;
    int frameSize;
    int frameLength = -1;
  }

  /**
   * ffprobe shows neither a codec's frame size (samples per packet) nor the container's coded
   * sample size, so the table gives them: the codec's fixed frame size, or 0 where its packets
   * vary; the sample size that the container or codec declares, or -1 where none does.
   */
  private static Expected expected(Map<String, String> stream, long containerDuration, long fs) {
    Expected e = new Expected();
    boolean pcm = LINEAR_PCM.contains(stream.get("codec_name"));
    long sr = TestMedia.number(stream, "sample_rate", 0);
    long ch = TestMedia.number(stream, "channels", 0);
    long nf = TestMedia.number(stream, "nb_frames", 0);
    long coded = TestMedia.number(stream, "bits_per_sample", 0);
    long d = containerDuration;
    if (nf != 0 && d <= 0 && sr > 0) {
      d = nf * 1000000 / sr;
    }
    if (nf > 0 && d > 0) {
      e.frameRate = (float) (nf * 1000000) / (float) d;
    } else if (fs > 0 && sr > 0) {
      e.frameRate = (float) sr / (float) fs;
    } else if (fs == 0 && pcm && sr > 0) {
      e.frameRate = sr;
    }
    e.frameSize = pcm ? (int) (ch * (coded / 8)) : -1;
    if (nf > 0) {
      e.frameLength = (int) nf;
    } else if (pcm && d > 0 && sr > 0) {
      e.frameLength = (int) Math.round((double) (sr * d) / 1000 / 1000);
    } else if (!pcm && d > 0 && fs > 0 && sr > 0) {
      e.frameLength = (int) Math.round((double) (sr * d / fs) / 1000 / 1000);
      d = (long) ((double) e.frameLength * 1000000.0 * fs / sr);
    }
    e.duration = d;
    return e;
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource({
    "s16.wav, 0, 16, PCM_SIGNED, false",
    "s24.wav, 0, 24, PCM_SIGNED, false",
    "f32.wav, 0, 32, PCM_FLOAT, false",
    "u8.wav, 0, 8, PCM_UNSIGNED, false",
    "aiff.aiff, 0, 16, PCM_SIGNED, true",
    "flac16.flac, 0, 16, FLAC, false",
    "flac24.flac, 0, 24, FLAC, false",
    "mp3.mp3, 1152, -1, MPEG1L3, false",
    "aac.m4a, 1024, 16, AAC, false",
    "aac.aac, 1024, -1, AAC, false",
    "vorbis.ogg, 0, -1, VORBIS, false",
    "opus.opus, 0, -1, OPUS, false",
    "alac.m4a, 4096, 16, ALAC, false",
  })
  void perStreamValuesFollowFfprobe(
      String name, long codecFrameSize, int sampleBits, String encoding, boolean bigEndian) throws Exception {
    File file = TestMedia.file(name);
    TestMedia.Probe probe = TestMedia.probe(file);
    Map<String, String> stream = probe.audioStreams().get(0);
    Expected e = expected(stream, TestMedia.micros(probe.format, "duration"), codecFrameSize);

    FFAudioFileFormat[] formats = reader.getAudioFileFormats(file);
    assertEquals(1, formats.length);
    FFAudioFileFormat f = formats[0];
    AudioFormat af = f.getFormat();
    assertAll(
        () -> assertEquals(TestMedia.number(stream, "sample_rate", -1), af.getSampleRate(), "rate"),
        () -> assertEquals(TestMedia.number(stream, "channels", -1), af.getChannels(), "channels"),
        () -> assertEquals(TestMedia.number(stream, "bit_rate", 0), f.getBitRate(), "bit rate"),
        () -> assertEquals(sampleBits, af.getSampleSizeInBits(), "sample size"),
        () -> assertEquals(e.frameSize, af.getFrameSize(), "frame size"),
        () -> assertEquals(e.frameRate, af.getFrameRate(), "frame rate"),
        () -> assertEquals(e.frameLength, f.getFrameLength(), "frame length"),
        () -> assertEquals(e.duration, f.getDurationMicros(), "duration"),
        () -> assertEquals(bigEndian, af.isBigEndian(), "big-endian"),
        () -> assertEquals(encoding, af.getEncoding().toString(), "encoding"),
        () -> assertFalse(f.isEncrypted(), "encrypted"),
        () -> assertNull(f.isVariableBitRate(), "vbr"));
  }

  @Test
  void skipsTheVideoStreamBetweenTwoAudioStreams() throws Exception {
    File file = TestMedia.file("two-audio.mkv");
    List<Map<String, String>> audio = TestMedia.probe(file).audioStreams();
    FFAudioFileFormat[] formats = reader.getAudioFileFormats(file);
    assertEquals(2, formats.length);
    assertEquals("FLAC", formats[0].getFormat().getEncoding().toString());
    assertEquals("VORBIS", formats[1].getFormat().getEncoding().toString());
    for (int i = 0; i < 2; i++) {
      assertEquals(
          TestMedia.number(audio.get(i), "sample_rate", -1), formats[i].getFormat().getSampleRate());
    }
    assertEquals("mkv", formats[0].getType().getExtension());
  }

  /** A decoding stream lists its stream as the listing lists it: the first audio stream. */
  @ParameterizedTest
  @ValueSource(strings = {"mp3.mp3", "aac.m4a", "s24.wav", "flac51.flac", "two-audio.mkv"})
  void aDecodingStreamListsWhatTheListingLists(String name) throws Exception {
    String path = TestMedia.file(name).getPath();
    FFAudioFileFormat listed = reader.getAudioFileFormats(path)[0];
    try (FFURLInputStream in = new FFURLInputStream(path, 0)) {
      FFAudioFileFormat own = in.streamFormat(path);
      assertEquals(listed.toString(), own.toString());
      assertEquals(listed.properties(), own.properties());
      assertEquals(listed.getFormat().properties(), own.getFormat().properties());
      assertEquals(listed.getCodecId(), own.getCodecId());
      assertEquals(path, own.getSource());
    }
  }

  @Test
  void aSourceWithoutAudioIsRefused() {
    UnsupportedAudioFileException e =
        assertThrows(
            UnsupportedAudioFileException.class,
            () -> reader.getAudioFileFormats(TestMedia.file("video-only.mkv")));
    assertEquals("Failed to find audio stream (Operation not permitted)", e.getMessage());
  }

  @Test
  void eachFormatCarriesTheCallersOwnString() throws Exception {
    String url = TestMedia.file("two-audio.mkv").getPath();
    AudioFileFormat[] formats = FFAudioFileReader.getAudioFileFormatsFromURL(url);
    for (AudioFileFormat f : formats) {
      assertSame(url, ((FFAudioFileFormat) f).getSource());
    }
  }

  @Test
  void aStreamTaggedDrmsIsListedAsEncrypted() throws Exception {
    assertEquals("drms", TestMedia.probe(TestMedia.file("drms.m4a")).streams.get(0).get("codec_tag_string"));
    assertTrue(reader.getAudioFileFormats(TestMedia.file("drms.m4a"))[0].isEncrypted());
    assertFalse(reader.getAudioFileFormats(TestMedia.file("plain.m4a"))[0].isEncrypted());
  }

  /**
   * Headers whose values overflow 64-bit arithmetic: a frame length that does not fit is not
   * available, and the container's duration stays (the sanitizer preset fails on any overflow).
   */
  @Test
  void craftedHugeValuesGiveNoFrameLengthAndKeepTheDuration() throws Exception {
    FFAudioFileFormat pcm = reader.getAudioFileFormats(TestMedia.file("huge-duration-pcm.mkv"))[0];
    FFAudioFileFormat mp3 = reader.getAudioFileFormats(TestMedia.file("huge-duration-mp3.mkv"))[0];
    FFAudioFileFormat caf = reader.getAudioFileFormats(TestMedia.file("huge-channels.caf"))[0];
    assertAll(
        () -> assertEquals(-1, pcm.getFrameLength(), "pcm frame length"),
        () -> assertEquals(44100f, pcm.getFormat().getFrameRate(), "pcm frame rate"),
        () -> assertEquals(2, pcm.getFormat().getFrameSize(), "pcm frame size"),
        () -> assertEquals(1e17, pcm.getDurationMicros(), 1e6, "pcm duration"),
        () -> assertEquals(-1, mp3.getFrameLength(), "mp3 frame length"),
        () -> assertEquals(38.28125f, mp3.getFormat().getFrameRate(), "mp3 frame rate"),
        () -> assertEquals(1e17, mp3.getDurationMicros(), 1e6, "mp3 duration"),
        () -> assertEquals(Integer.MAX_VALUE, caf.getFormat().getChannels(), "caf channels"),
        () -> assertEquals(-1, caf.getFormat().getFrameSize(), "caf frame size"));
  }

  private static ByteBuffer direct(byte[] bytes) {
    ByteBuffer buffer = ByteBuffer.allocateDirect(bytes.length);
    buffer.put(bytes).flip();
    return buffer;
  }

  @Test
  void aBufferOfExactlyTheReadSizeIsReadWhole() throws Exception {
    byte[] bytes = Files.readAllBytes(TestMedia.file("head32768.wav").toPath());
    assertEquals(32768, bytes.length);
    ByteBuffer buffer = direct(bytes);
    buffer.position(100); // the position is not looked at
    AudioFileFormat[] formats = FFAudioFileReader.getAudioFileFormatsFromBuffer(buffer);
    assertEquals(1, formats.length);
    FFAudioFileFormat f = (FFAudioFileFormat) formats[0];
    assertNull(f.getSource());
    assertEquals(8000f, f.getFormat().getSampleRate());
    assertEquals(1, f.getFormat().getChannels());
    assertEquals(2, f.getFormat().getFrameSize());
  }

  @Test
  void aBufferBeyondTheReadSizeIsRefused() throws Exception {
    byte[] bytes = Files.readAllBytes(TestMedia.file("head32769.wav").toPath());
    IOException e =
        assertThrows(
            IOException.class, () -> FFAudioFileReader.getAudioFileFormatsFromBuffer(direct(bytes)));
    assertEquals(
        "Available data must not be larger than callback buffer. (Error number 1 occurred)",
        e.getMessage());
  }

  @Test
  void aHeapBufferIsRefused() throws Exception {
    byte[] bytes = Files.readAllBytes(TestMedia.file("head32768.wav").toPath());
    IOException e =
        assertThrows(
            IOException.class,
            () -> FFAudioFileReader.getAudioFileFormatsFromBuffer(ByteBuffer.wrap(bytes)));
    // The read's own failure, not the open's that follows it.
    assertEquals("Failed to get address for byte buffer (Error number 1 occurred)", e.getMessage());
  }

  @Test
  void aBufferListsCompressedAudioToo() throws Exception {
    byte[] bytes = Files.readAllBytes(TestMedia.file("mp3.mp3").toPath());
    byte[] head = java.util.Arrays.copyOf(bytes, 32768);
    FFAudioFileFormat f =
        (FFAudioFileFormat) FFAudioFileReader.getAudioFileFormatsFromBuffer(direct(head))[0];
    assertEquals("MPEG1L3", f.getFormat().getEncoding().toString());
    assertEquals(44100f, f.getFormat().getSampleRate());
    assertEquals(2, f.getFormat().getChannels());
  }

  @ParameterizedTest
  @ValueSource(ints = {0, 3})
  void tooFewBytesAreUnsupported(int length) {
    UnsupportedAudioFileException e =
        assertThrows(
            UnsupportedAudioFileException.class,
            () -> reader.getAudioFileFormats(new ByteArrayInputStream(new byte[length])));
    assertEquals(
        "Failed to open audio file (Invalid data found when processing input)", e.getMessage());
  }
}
