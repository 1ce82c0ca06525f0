package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedInputStream;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;
import java.net.URL;
import java.nio.channels.Channels;
import java.nio.channels.Pipe;
import java.nio.charset.StandardCharsets;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.UnsupportedAudioFileException;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

/** How decoding streams fail: bad input, misbehaving Java members, dead handles. */
class StreamErrorsTest {
  /** Every way a source may end: PCM or one of the two exceptions, never a crash. */
  @ParameterizedTest
  @ValueSource(
      strings = {
        "half-s16.wav", "half-flac16.flac", "half-mp3.mp3", "half-aac.m4a", "half-vorbis.ogg",
        "half-opus.opus", "corrupt-s16.wav", "corrupt-flac16.flac", "corrupt-mp3.mp3",
        "corrupt-aac.m4a", "corrupt-vorbis.ogg", "corrupt-opus.opus", "empty.wav", "image.tga",
        "unknown.bin", "video-only.mkv", "drms.m4a", "c65.wav"
      })
  void damagedInputEndsInPcmOrAnException(String name) throws Exception {
    File file = TestMedia.file(name);
    List<ThrowingSupplier> ways =
        List.of(
            () -> AudioSystem.getAudioInputStream(file),
            () -> AudioSystem.getAudioInputStream(file.toURI().toURL()),
            () ->
                AudioSystem.getAudioInputStream(
                    new BufferedInputStream(Files.newInputStream(file.toPath()))),
            () ->
                new AudioInputStream(
                    new FFURLInputStream(file.getPath(), 0),
                    new AudioFormat(8000f, 8, 1, true, false),
                    -1));
    LoggedWarnings quiet = new LoggedWarnings();
    try {
      for (ThrowingSupplier way : ways) {
        try (AudioInputStream in = way.get()) {
          in.readAllBytes();
        } catch (UnsupportedAudioFileException | IOException expected) {
          assertTrue(expected.getMessage() != null && !expected.getMessage().isEmpty());
        }
      }
    } finally {
      quiet.close();
    }
  }

  interface ThrowingSupplier {
    AudioInputStream get() throws Exception;
  }

  /**
   * A damaged packet costs that packet, with a warning, and decoding goes on. (The command line
   * is no oracle here: its muxer reorders the damaged timestamps.)
   */
  @Test
  void aCorruptPacketIsSkippedWithAWarning() throws Exception {
    File file = TestMedia.file("corrupt-flac16.flac");
    byte[] clean = TestMedia.decoded(TestMedia.file("flac16.flac"), "s16le");
    try (LoggedWarnings warnings = new LoggedWarnings();
        FFURLInputStream in = new FFURLInputStream(file.getPath(), 0)) {
      byte[] got = in.readAllBytes();
      // The damage starts a third into the file, in the eighth of its frames of 4608 samples.
      int before = 7 * 4608 * 4;
      assertArrayEquals(Arrays.copyOf(clean, before), Arrays.copyOf(got, before));
      assertTrue(Math.abs(got.length - clean.length) < clean.length / 10, got.length + " bytes");
      assertFalse(warnings.messages.isEmpty());
      for (String w : warnings.messages) {
        assertTrue(w.startsWith("Skipping packet. avcodec_decode_audio4 failed: -"), w);
      }
    }
  }

  /**
   * Answers one HTTP request on the server: announces the whole file and sends its first bytes.
   * Then it hangs up, or, given a latch, waits for the client to hang up and counts it down.
   */
  private static Thread serveStartOf(
      ServerSocket server, byte[] file, int sent, CountDownLatch clientGone) {
    Thread serving =
        new Thread(
            () -> {
              try (Socket client = server.accept()) {
                InputStream request = client.getInputStream();
                for (int n = 0; n < 4; ) {
                  int c = request.read();
                  n = c == '\r' || c == '\n' ? n + 1 : c < 0 ? 4 : 0;
                }
                OutputStream out = client.getOutputStream();
                String head = "HTTP/1.1 200 OK\r\nContent-Length: " + file.length + "\r\n\r\n";
                out.write(head.getBytes(StandardCharsets.US_ASCII));
                out.write(file, 0, sent);
                out.flush();
                while (clientGone != null && request.read() >= 0) {
                  // nothing more is asked
                }
              } catch (IOException ignored) {
                // the test fails on what the stream read
              }
              if (clientGone != null) {
                clientGone.countDown();
              }
            });
    serving.setDaemon(true);
    serving.start();
    return serving;
  }

  /** A read error that is not the end of the input: a warning, then the end of the stream. */
  @Test
  void aConnectionCutShortEndsTheStreamWithAWarning() throws Exception {
    byte[] wav = Files.readAllBytes(TestMedia.file("s16.wav").toPath());
    try (ServerSocket server = new ServerSocket(0, 1, InetAddress.getLoopbackAddress())) {
      Thread serving = serveStartOf(server, wav, wav.length / 2, null);
      try (LoggedWarnings warnings = new LoggedWarnings();
          FFURLInputStream in =
              new FFURLInputStream("http://127.0.0.1:" + server.getLocalPort() + "/cut.wav", 0)) {
        byte[] got = in.readAllBytes();
        byte[] all = TestMedia.decoded(TestMedia.file("s16.wav"), "s16le");
        assertTrue(got.length < all.length, got.length + " bytes");
        assertArrayEquals(Arrays.copyOf(all, got.length), got);
        // The last packet, cut short, is no whole sample for the decoder either.
        assertEquals(
            "Failed to read packet, ending the stream: -5 (Input/output error)",
            warnings.messages.get(warnings.messages.size() - 1));
      }
      serving.join();
    }
  }

  @Test
  void aStreamThatCannotBeSetUpOpensNothing() {
    // image2 opens its own input: the release must leave that to FFmpeg.
    UnsupportedAudioFileException e =
        assertThrows(
            UnsupportedAudioFileException.class,
            () -> new FFURLInputStream(TestMedia.file("image.tga").getPath(), 0));
    assertEquals("No stream found (index=0). (Operation not permitted)", e.getMessage());
    IOException channels =
        assertThrows(
            IOException.class, () -> new FFURLInputStream(TestMedia.file("c65.wav").getPath(), 0));
    assertEquals("Could not initialize swr context (Cannot allocate memory)", channels.getMessage());
  }

  /** A Java-fed stream whose input the test controls. */
  static class Fed extends FFStreamInputStream {
    Fed(InputStream in) throws IOException, UnsupportedAudioFileException {
      super(in, 0);
    }
  }

  private static InputStream flac() throws IOException {
    return new ByteArrayInputStream(Files.readAllBytes(TestMedia.file("flac16.flac").toPath()));
  }

  private static final class Broken extends IOException {
    private static final long serialVersionUID = 1L;

    Broken() {
      super("the source broke");
    }
  }

  /** A source that throws its exception at the given read, counted from 1. */
  private static InputStream breakingAt(int read, IOException broken) throws IOException {
    int[] reads = {0};
    return new FilterInputStream(flac()) {
      @Override
      public int read(byte[] b, int off, int len) throws IOException {
        if (++reads[0] >= read) {
          throw broken;
        }
        return super.read(b, off, len);
      }
    };
  }

  @Test
  void aThrowingSourceFailsTheOpenOrTheReadWithItsOwnException() throws Exception {
    Broken broken = new Broken();
    IOException atOpen = assertThrows(IOException.class, () -> new Fed(breakingAt(1, broken)));
    assertSame(broken, atOpen);

    Fed later = new Fed(breakingAt(3, broken));
    // Not the end of a complete stream: the read fails, and so does every read after it.
    IOException e = assertThrows(IOException.class, later::readAllBytes);
    assertSame(broken, e);
    assertThrows(IOException.class, later::read);
    later.close();
  }

  /** Where the samples of a WAV file start: after the header of its "data" chunk. */
  private static int dataOffset(byte[] wav) {
    ByteBuffer b = ByteBuffer.wrap(wav).order(ByteOrder.LITTLE_ENDIAN);
    for (int at = 12; at + 8 <= wav.length; at += 8 + (b.getInt(at + 4) + 1 & ~1)) {
      if (b.getInt(at) == 0x61746164) {
        return at + 8;
      }
    }
    throw new IllegalArgumentException("no data chunk");
  }

  /** Everything decoded before the source broke is read before its exception. */
  @Test
  void thePcmBeforeABrokenSourceIsReadBeforeItsException() throws Exception {
    File file = TestMedia.file("s16.wav");
    byte[] wav = Files.readAllBytes(file.toPath());
    // Twenty whole packets of 4096 bytes: more than one call of the library decodes at once.
    int delivered = 20 * 4096;
    Broken broken = new Broken();
    InputStream source =
        new FilterInputStream(new ByteArrayInputStream(wav, 0, dataOffset(wav) + delivered)) {
          @Override
          public int read(byte[] b, int off, int len) throws IOException {
            int n = super.read(b, off, len);
            if (n < 0) {
              throw broken;
            }
            return n;
          }
        };
    ByteArrayOutputStream got = new ByteArrayOutputStream();
    try (Fed in = new Fed(source)) {
      byte[] chunk = new byte[65536];
      IOException e =
          assertThrows(
              IOException.class,
              () -> {
                for (int n; (n = in.read(chunk)) > 0; ) {
                  got.write(chunk, 0, n);
                }
              });
      assertSame(broken, e);
    }
    byte[] all = TestMedia.decoded(file, "s16le");
    assertArrayEquals(Arrays.copyOf(all, delivered), got.toByteArray());
  }

  @Test
  void aDeadHandleIsAnIOExceptionNotACrash() throws Exception {
    FFURLInputStream url = new FFURLInputStream(TestMedia.file("s16.wav").getPath(), 0);
    FFStreamInputStream fed = new Fed(flac());
    Object[][] calls = {
      {url, FFURLInputStream.class.getDeclaredMethod("fillNativeBuffer", long.class)},
      {url, FFURLInputStream.class.getDeclaredMethod("isSeekable", long.class)},
      {fed, FFStreamInputStream.class.getDeclaredMethod("fillNativeBuffer", long.class)},
    };
    for (Object[] c : calls) {
      Method m = (Method) c[1];
      m.setAccessible(true);
      InvocationTargetException e =
          assertThrows(InvocationTargetException.class, () -> m.invoke(c[0], 0L));
      assertEquals(
          "Stream handle is 0. (Invalid argument)", e.getCause().getMessage(), m.toString());
    }
    Method seek = FFURLInputStream.class.getDeclaredMethod("seek", long.class, long.class);
    seek.setAccessible(true);
    assertEquals(
        "Stream handle is 0. (Invalid argument)",
        assertThrows(InvocationTargetException.class, () -> seek.invoke(url, 0L, 0L))
            .getCause()
            .getMessage());
    Method convert =
        FFCodecInputStream.class.getDeclaredMethod("open", AudioFormat.class, long.class);
    convert.setAccessible(true);
    assertEquals(
        "Stream handle is 0. (Invalid argument)",
        assertThrows(
                InvocationTargetException.class,
                () -> convert.invoke(null, new AudioFormat(44100f, 16, 2, true, false), 0L))
            .getCause()
            .getMessage());
    url.close(0);
    fed.close(0);

    url.close();
    fed.close();
    for (FFNativeInputStream closed : new FFNativeInputStream[] {url, fed}) {
      assertEquals("Stream closed", assertThrows(IOException.class, closed::read).getMessage());
      closed.close();
    }
    assertThrows(IOException.class, url::isSeekable);
    assertThrows(IOException.class, () -> url.seek(0));
    assertThrows(
        IOException.class,
        () -> new FFCodecInputStream(new AudioFormat(44100f, 16, 2, true, false), url));
  }

  /** A Java-fed source that stalls: closing the stream closes it, which ends the read. */
  @Test
  void closeEndsAReadThatWaitsOnAStalledJavaSource() throws Exception {
    byte[] wav = Files.readAllBytes(TestMedia.file("s16.wav").toPath());
    int sent = 200_000;
    Pipe pipe = Pipe.open();
    CountDownLatch done = new CountDownLatch(1);
    Thread writer =
        new Thread(
            () -> {
              try (OutputStream out = Channels.newOutputStream(pipe.sink())) {
                out.write(wav, 0, sent);
                done.await();
              } catch (IOException | InterruptedException ignored) {
                // the test fails on what the stream read
              }
            });
    writer.setDaemon(true);
    writer.start();
    CountDownLatch stalled = new CountDownLatch(1);
    InputStream source =
        new FilterInputStream(Channels.newInputStream(pipe.source())) {
          private long delivered;

          @Override
          public int read(byte[] b, int off, int len) throws IOException {
            if (delivered == sent) {
              stalled.countDown();
            }
            int n = super.read(b, off, len);
            delivered += Math.max(n, 0);
            return n;
          }
        };
    // Closed by the test's closing thread alone: a close that hangs must not hang the test.
    AudioInputStream in = AudioSystem.getAudioInputStream(new BufferedInputStream(source));
    try {
      assertTrue(in instanceof FFAudioInputStream, in.getClass().getName());
      CloseWhileReading.Reader reader = new CloseWhileReading.Reader(in);
      reader.start();
      assertTrue(stalled.await(10, TimeUnit.SECONDS), "the source was not read to its stall");
      CloseWhileReading.closeWhileItWaits(in, reader);
      assertFalse(pipe.source().isOpen());
    } finally {
      done.countDown();
    }
  }

  /** An HTTP server that stalls: FFmpeg's wait for it ends, and the connection is closed. */
  @Test
  void closeEndsAReadThatWaitsOnAStalledHttpServer() throws Exception {
    byte[] wav = Files.readAllBytes(TestMedia.file("s16.wav").toPath());
    int sent = 300 * 1024;
    CountDownLatch hungUp = new CountDownLatch(1);
    try (ServerSocket server = new ServerSocket(0, 1, InetAddress.getLoopbackAddress())) {
      serveStartOf(server, wav, sent, hungUp);
      URL url = new URL("http://127.0.0.1:" + server.getLocalPort() + "/stall.wav");
      AudioInputStream in = AudioSystem.getAudioInputStream(url);
      assertTrue(in instanceof FFAudioInputStream, in.getClass().getName());
      CloseWhileReading.Reader reader = new CloseWhileReading.Reader(in);
      reader.start();
      // All but what the library's last call holds (up to 32 KiB) and one packet: the read now
      // waits, or is about to, on the server.
      long nearlyAll = sent - 48 * 1024;
      for (int i = 0; i < 1000 && reader.count.get() < nearlyAll && reader.isAlive(); i++) {
        Thread.sleep(10);
      }
      assertTrue(reader.count.get() >= nearlyAll, reader.count.get() + " bytes read");
      CloseWhileReading.closeWhileItWaits(in, reader);
      assertTrue(hungUp.await(2, TimeUnit.SECONDS), "the connection is still open");
    }
  }

  /** A source that closes its stream from inside the library's read: no use after the free. */
  @Test
  void aStreamClosedFromItsOwnReadCallbackEndsThatRead() throws Exception {
    FFStreamInputStream[] stream = {null};
    int[] readsAfterOpen = {0};
    InputStream source =
        new FilterInputStream(flac()) {
          @Override
          public int read(byte[] b, int off, int len) throws IOException {
            if (stream[0] != null && readsAfterOpen[0]++ == 0) {
              stream[0].close();
            }
            return super.read(b, off, len);
          }
        };
    Fed fed = new Fed(source);
    stream[0] = fed;
    assertEquals("Stream closed", assertThrows(IOException.class, fed::readAllBytes).getMessage());
    // The read function asks Java for nothing more once the stream is closed.
    assertEquals(1, readsAfterOpen[0]);
    fed.close();
  }

  /** A source that reads its own stream from inside the library's read fails that read only. */
  @Test
  void aStreamReadFromItsOwnReadCallbackFailsThatRead() throws Exception {
    FFStreamInputStream[] stream = {null};
    IOException[] inner = {null};
    InputStream source =
        new FilterInputStream(flac()) {
          @Override
          public int read(byte[] b, int off, int len) throws IOException {
            if (stream[0] != null && inner[0] == null) {
              inner[0] = assertThrows(IOException.class, stream[0]::read);
            }
            return super.read(b, off, len);
          }
        };
    try (Fed fed = new Fed(source)) {
      stream[0] = fed;
      fed.readAllBytes();
    }
    assertEquals("Stream called again from inside its own call", inner[0].getMessage());
  }

  private static long residentKb() throws IOException {
    for (String line : Files.readAllLines(new File("/proc/self/status").toPath())) {
      if (line.startsWith("VmRSS:")) {
        return Long.parseLong(line.replaceAll("[^0-9]", ""));
      }
    }
    throw new IOException("no VmRSS");
  }

  private static void cycle(byte[] flac) throws Exception {
    try (FFURLInputStream in = new FFURLInputStream(TestMedia.file("mp3.mp3").getPath(), 0)) {
      in.read(new byte[4096]);
    }
    try (FFStreamInputStream in = new Fed(new ByteArrayInputStream(flac));
        FFCodecInputStream converted =
            new FFCodecInputStream(new AudioFormat(22050f, 24, 1, true, true), in)) {
      converted.read(new byte[4096]);
    }
  }

  /** The sanitizer build shows a leak by itself; here the process must not grow with them. */
  @Test
  void aThousandCyclesLeaveNothingBehind() throws Exception {
    byte[] flac = Files.readAllBytes(TestMedia.file("flac16.flac").toPath());
    for (int i = 0; i < 100; i++) {
      cycle(flac);
    }
    System.gc();
    long before = residentKb();
    for (int i = 0; i < 1000; i++) {
      cycle(flac);
    }
    System.gc();
    long grown = residentKb() - before;
    // AddressSanitizer keeps freed memory in quarantine; its leak check runs at exit instead.
    String preload = System.getenv("LD_PRELOAD");
    if (preload == null || !preload.contains("libasan")) {
      assertTrue(grown < 64 * 1024, "grew by " + grown + " kB");
    }
  }
}
