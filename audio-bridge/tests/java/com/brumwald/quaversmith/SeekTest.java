package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.sun.net.httpserver.HttpServer;
import java.io.BufferedInputStream;
import java.io.File;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.URL;
import java.nio.file.Files;
import java.util.Arrays;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioSystem;
import org.junit.jupiter.api.Test;

/** Seeking in a stream that FFmpeg reads itself, against ffmpeg's -ss. */
class SeekTest {
  // seek.flac: 48 kHz stereo s16 in frames of 4608 samples (96 ms).
  private static final int FRAME = 4608;
  private static final int BYTES_PER_FRAME = 4;

  private static byte[] head(byte[] b, int n) {
    return Arrays.copyOf(b, Math.min(n, b.length));
  }

  private static byte[] from(byte[] all, long sample, int n) {
    int start = (int) (sample * BYTES_PER_FRAME);
    return Arrays.copyOfRange(all, start, start + n);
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
   * Between two frames, a seek lands on the frame after the position when it moves forward and
   * on the one before when it moves back: the direction is that of the decoded position.
   */
  @Test
  void theDirectionFollowsTheDecodedPosition() throws Exception {
    File file = TestMedia.file("seek.flac");
    byte[] all = TestMedia.decoded(file, "s16le");
    long between = 1_000_000; // frame 10 starts at 0.96 s, frame 11 at 1.056 s
    try (FFURLInputStream in = new FFURLInputStream(file.getPath(), 0)) {
      in.seek(between);
      assertArrayEquals(from(all, 11 * FRAME, 8000), in.readNBytes(8000), "forward");
      in.readNBytes(48000 * BYTES_PER_FRAME); // now past 2 s
      in.seek(between);
      assertArrayEquals(from(all, 10 * FRAME, 8000), in.readNBytes(8000), "back");
      in.seek(between + 1_000_000);
      assertArrayEquals(from(all, 21 * FRAME, 8000), in.readNBytes(8000), "forward again");
    }
  }

  /** What the resampler held from before the seek is not played after it. */
  @Test
  void aResampledStreamStartsAfreshAfterASeek() throws Exception {
    File file = TestMedia.file("seek.flac");
    AudioFormat target = new AudioFormat(22050f, 16, 2, true, false);
    try (FFAudioInputStream in =
        (FFAudioInputStream)
            AudioSystem.getAudioInputStream(target, AudioSystem.getAudioInputStream(file))) {
      in.readNBytes(22050 * 4);
      in.seek(960_000);
      byte[] want =
          TestMedia.ffmpeg("-ss", "0.96", "-i", file.getPath(), "-ar", "22050", "-f", "s16le", "-");
      short[] w = DecodeTest.samples(head(want, 20000));
      short[] g = DecodeTest.samples(in.readNBytes(20000));
      assertEquals(w.length, g.length);
      for (int i = 0; i < w.length; i++) {
        assertTrue(Math.abs(w[i] - g[i]) <= 1, "sample " + i + ": " + g[i] + " for " + w[i]);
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
        // Back past what FFmpeg keeps of a stream it cannot reposition: the seek fails, and the
        // stream stays readable (from wherever FFmpeg's search for the position left it).
        IOException e = assertThrows(IOException.class, () -> in.seek(0));
        assertTrue(e.getMessage().startsWith("Failed to seek. ("), e.getMessage());
        assertTrue(in.readAllBytes().length <= all.length - first.length);
      }
    } finally {
      server.stop(0);
    }
  }
}
