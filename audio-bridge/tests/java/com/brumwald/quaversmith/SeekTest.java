package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.sun.net.httpserver.HttpServer;
import java.io.BufferedInputStream;
import java.io.File;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.URL;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioSystem;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.EnumSource;

/** Seeking in a stream that FFmpeg reads itself, against ffmpeg's -ss. */
class SeekTest {
  private static final int BYTES_PER_FRAME = 4; // every medium here is stereo s16
  private static final long SWEEP_MICROS = 12_000_000;

  private static byte[] head(byte[] b, int n) {
    return Arrays.copyOf(b, Math.min(n, b.length));
  }

  /**
   * The table's media, 12 s of two sweeps (sweep.*), with the most samples their codec decodes
   * from a packet (1 for PCM), and how a fresh decoder settles: ffmpeg's own -ss output (a fresh
   * decoder) equals its decoding from the start once this many packets are past, but for a
   * difference of at most this many steps that never ends where the decoder draws random
   * numbers (AAC's noise substitution, AC-3's dither). Measured with ffmpeg -threads 1 -ss at 0,
   * 1, 2.5, 4.9, 7.7, 9.3 and 10.01 s: MP3 2 to 3 packets, Opus up to 36 in Ogg and 37 in WebM,
   * AAC 3 and then up to 12 steps, AC-3 1 and then up to 57; the others at once.
   */
  private enum Medium {
    WAV("sweep.wav", 1, 0, 0),
    FLAC("sweep.flac", 4608, 0, 0),
    ALAC("sweep-alac.m4a", 4096, 0, 0),
    FLAC_IN_MKA("sweep.mka", 4608, 0, 0),
    MP3("sweep.mp3", 1152, 3, 0),
    VORBIS("sweep.ogg", 1024, 0, 0),
    OPUS("sweep.opus", 960, 40, 0),
    OPUS_IN_WEBM("sweep.webm", 960, 40, 0),
    AAC_IN_M4A("sweep.m4a", 1024, 3, 16),
    AC3("sweep.ac3", 1536, 1, 64);

    final String name;
    final int frame;
    final int settle;
    final int noise;

    Medium(String name, int frame, int settle, int noise) {
      this.name = name;
      this.frame = frame;
      this.settle = settle;
      this.noise = noise;
    }
  }

  /** A read of so many milliseconds, or a seek, before a case's own seek. */
  private record Step(boolean seek, long amount) {}

  private static Step read(long millis) {
    return new Step(false, millis);
  }

  private static Step seek(long micros) {
    return new Step(true, micros);
  }

  private record Case(String what, long target, Step... before) {}

  private static final Case[] CASES = {
    new Case("before the start", -1_500_000),
    new Case("inside, right after the open", 2_500_000),
    new Case("forward, after a read", 7_700_000, read(1000)),
    new Case("back", 2_500_000, read(1000), seek(9_300_000), read(500)),
    new Case("twice, nothing read between", 4_900_000, seek(10_010_000)),
    new Case("back from past the end", 2_500_000, seek(20_000_000), read(100)),
    new Case("at the end", SWEEP_MICROS, read(300)),
    new Case("past the end", 20_000_000, read(300)),
  };

  /** -ss as ffmpeg parses it; with one decoding thread, as the library decodes. */
  private static byte[] ffmpegFrom(File file, long micros) throws Exception {
    String ss = String.format("%d.%06d", micros / 1_000_000, micros % 1_000_000);
    // With frame threads the command line pairs a frame with a later packet, whose Matroska
    // timestamp (in milliseconds) moves its -ss cut by a few samples.
    return TestMedia.ffmpeg("-threads", "1", "-ss", ss, "-i", file.getPath(), "-f", "s16le", "-");
  }

  /**
   * Every seek of the table gives ffmpeg's -ss output from its first byte to the end: a negative
   * target is the start, one at or past the end leaves the end (ffmpeg gives nothing or the last
   * samples), and what was read or sought before makes no difference. Its first PCM is the audio
   * at the target, found in the decoding from the start within one codec frame once the decoder
   * has settled.
   */
  @ParameterizedTest
  @EnumSource(Medium.class)
  void seeksGiveFFmpegsPcmFromTheTarget(Medium medium) throws Exception {
    File file = TestMedia.file(medium.name);
    short[] all = DecodeTest.samples(TestMedia.decoded(file, "s16le"));
    Map<Long, byte[]> want = new HashMap<>();
    for (Case c : CASES) {
      String what = medium + ", " + c.what();
      long target = Math.max(0, c.target());
      byte[] got;
      int rate;
      try (FFAudioInputStream in = (FFAudioInputStream) AudioSystem.getAudioInputStream(file)) {
        rate = (int) in.getFormat().getSampleRate();
        for (Step step : c.before()) {
          if (step.seek()) {
            in.seek(step.amount());
          } else {
            in.readNBytes((int) (rate * step.amount() / 1000) * BYTES_PER_FRAME);
          }
        }
        in.seek(c.target());
        got = in.readAllBytes();
      }
      byte[] ffmpeg = want.get(target);
      if (ffmpeg == null) {
        ffmpeg = ffmpegFrom(file, target);
        want.put(target, ffmpeg);
      }
      assertArrayEquals(ffmpeg, got, what);
      if (target < SWEEP_MICROS) {
        long at = Math.round(target / 1e6 * rate);
        assertNearTarget(medium, DecodeTest.samples(got), all, at, what);
      }
    }
  }

  /** The PCM from a settled decoder lies in the whole decoding within a frame of the target. */
  private static void assertNearTarget(Medium m, short[] got, short[] all, long at, String what) {
    final int channels = 2;
    final int window = 2048;
    int skip = m.settle * m.frame;
    assertTrue(got.length >= (skip + window) * channels, what + ": too short to place");
    for (int d = -m.frame; d <= m.frame; d++) {
      long from = (at + d + skip) * channels;
      if (from < 0 || from + window * channels > all.length) {
        continue;
      }
      int i = 0;
      while (i < window * channels
          && Math.abs(got[skip * channels + i] - all[(int) from + i]) <= m.noise) {
        i++;
      }
      if (i == window * channels) {
        return;
      }
    }
    fail(what + ": not within " + m.frame + " samples of " + at);
  }

  /**
   * A seek that fails (the source is gone, so no fresh container opens) throws and loses
   * nothing: the reads after it give what they would have given without it, the PCM decoded
   * before and not yet read among them.
   */
  @ParameterizedTest
  @EnumSource(Medium.class)
  void aFailedSeekLeavesTheStreamWhereItWas(Medium medium, @TempDir Path dir) throws Exception {
    File file = TestMedia.file(medium.name);
    byte[] all = TestMedia.decoded(file, "s16le");
    Path copy = Files.copy(file.toPath(), dir.resolve(medium.name));
    int read = 100_000;
    try (FFAudioInputStream in =
        (FFAudioInputStream) AudioSystem.getAudioInputStream(copy.toFile())) {
      assertArrayEquals(Arrays.copyOf(all, read), in.readNBytes(read));
      Files.delete(copy);
      IOException e = assertThrows(IOException.class, () -> in.seek(5_000_000));
      assertEquals("Failed to seek. (No such file or directory)", e.getMessage());
      assertArrayEquals(Arrays.copyOfRange(all, read, all.length), in.readAllBytes());
    }
  }

  @Test
  void aWavSeeksToTheSampleBothWays() throws Exception {
    File file = TestMedia.file("s16.wav");
    try (FFURLInputStream in = new FFURLInputStream(file.getPath(), 0)) {
      assertTrue(in.isSeekable());
      in.seek(2_000_000);
      byte[] want = TestMedia.ffmpeg("-ss", "2", "-i", file.getPath(), "-f", "s16le", "-");
      assertArrayEquals(head(want, 20000), in.readNBytes(20000));
      in.seek(500_000);
      want = TestMedia.ffmpeg("-ss", "0.5", "-i", file.getPath(), "-f", "s16le", "-");
      assertArrayEquals(want, in.readAllBytes());
      // At the end a seek starts it again.
      in.seek(0);
      assertArrayEquals(TestMedia.decoded(file, "s16le"), in.readAllBytes());
    }
  }

  @Test
  void aSeekToAFrameGivesFFmpegsPcmFromThere() throws Exception {
    File file = TestMedia.file("seek.flac");
    try (FFURLInputStream in = new FFURLInputStream(file.getPath(), 0)) {
      in.seek(960_000); // frame 10
      byte[] want = TestMedia.ffmpeg("-ss", "0.96", "-i", file.getPath(), "-f", "s16le", "-");
      assertArrayEquals(head(want, 50000), in.readNBytes(50000));
    }
  }

  /**
   * A converted stream keeps its conversion through a seek, and its resampler starts afresh:
   * what it held from before is not played, and its dither noise starts where a new one's does,
   * whatever was read before.
   */
  @ParameterizedTest
  @CsvSource({
    "seek.flac, 22050, -ar 22050",
    "s24.wav, 44100, -af aresample=dither_method=triangular",
  })
  void aConvertedStreamStartsAfreshAfterASeek(String name, float rate, String conversion)
      throws Exception {
    File file = TestMedia.file(name);
    AudioFormat target = new AudioFormat(rate, 16, 2, true, false);
    List<String> args = new ArrayList<>(List.of("-threads", "1", "-ss", "0.96", "-i"));
    args.add(file.getPath());
    args.addAll(List.of(conversion.split(" ")));
    args.addAll(List.of("-f", "s16le", "-"));
    byte[] want = TestMedia.ffmpeg(args.toArray(new String[0]));
    for (int before : new int[] {0, 22050 * 4}) {
      try (FFAudioInputStream in =
          (FFAudioInputStream)
              AudioSystem.getAudioInputStream(target, AudioSystem.getAudioInputStream(file))) {
        in.readNBytes(before);
        in.seek(960_000);
        assertArrayEquals(want, in.readAllBytes(), name + " after " + before + " bytes");
      }
    }
  }

  @Test
  void streamsThatCannotSeekSaySo() throws Exception {
    File file = TestMedia.file("flac16.flac");
    try (FFAudioInputStream in =
        (FFAudioInputStream)
            AudioSystem.getAudioInputStream(
                new BufferedInputStream(Files.newInputStream(file.toPath())))) {
      assertFalse(in.isSeekable());
      assertThrows(IOException.class, () -> in.seek(0));
    }
    // A server that does not take byte ranges.
    HttpServer server =
        HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
    byte[] flac = Files.readAllBytes(file.toPath());
    server.createContext(
        "/tone.flac",
        exchange -> {
          exchange.sendResponseHeaders(200, flac.length);
          try (OutputStream out = exchange.getResponseBody()) {
            out.write(flac);
          } catch (IOException closedEarly) {
            // the decoder may stop reading before the end
          }
        });
    server.start();
    try {
      URL url = new URL("http://127.0.0.1:" + server.getAddress().getPort() + "/tone.flac");
      byte[] all = TestMedia.decoded(file, "s16le");
      try (FFAudioInputStream in = (FFAudioInputStream) AudioSystem.getAudioInputStream(url)) {
        assertFalse(in.isSeekable());
        byte[] first = in.readNBytes(2 * 44100 * 4);
        assertArrayEquals(Arrays.copyOf(all, first.length), first);
        // The seek fails, and the stream goes on where it was.
        IOException e = assertThrows(IOException.class, () -> in.seek(0));
        assertEquals("Failed to seek. (Illegal seek)", e.getMessage());
        assertArrayEquals(Arrays.copyOfRange(all, first.length, all.length), in.readAllBytes());
      }
    } finally {
      server.stop(0);
    }
  }

  /** A server that takes byte ranges: the seek's fresh container asks it again, as for a file. */
  @Test
  void anHttpSourceWithByteRangesSeeksAsAFileDoes() throws Exception {
    File file = TestMedia.file(Medium.OPUS_IN_WEBM.name);
    byte[] webm = Files.readAllBytes(file.toPath());
    HttpServer server =
        HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
    server.createContext(
        "/sweep.webm",
        exchange -> {
          int from = 0;
          String range = exchange.getRequestHeaders().getFirst("Range");
          if (range != null && range.matches("bytes=\\d+-")) {
            from = Integer.parseInt(range.substring(6, range.length() - 1));
            String sent = "bytes " + from + "-" + (webm.length - 1) + "/" + webm.length;
            exchange.getResponseHeaders().add("Content-Range", sent);
          }
          exchange.getResponseHeaders().add("Accept-Ranges", "bytes");
          exchange.sendResponseHeaders(range == null ? 200 : 206, webm.length - from);
          try (OutputStream out = exchange.getResponseBody()) {
            out.write(webm, from, webm.length - from);
          } catch (IOException closedEarly) {
            // a seek or the end of the decoding leaves a response unread
          }
        });
    server.start();
    try {
      URL url = new URL("http://127.0.0.1:" + server.getAddress().getPort() + "/sweep.webm");
      try (FFAudioInputStream in = (FFAudioInputStream) AudioSystem.getAudioInputStream(url)) {
        assertTrue(in.isSeekable());
        in.readNBytes(100_000);
        in.seek(4_900_000);
        assertArrayEquals(ffmpegFrom(file, 4_900_000), in.readAllBytes());
      }
    } finally {
      server.stop(0);
    }
  }
}
