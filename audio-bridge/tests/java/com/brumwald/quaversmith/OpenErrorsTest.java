package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import com.sun.net.httpserver.HttpServer;
import java.io.File;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.nio.file.Files;
import javax.sound.sampled.UnsupportedAudioFileException;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

/** How the opening of a source fails, through the listing native. */
class OpenErrorsTest {
  private static HttpServer server;
  private static String base;

  @BeforeAll
  static void startServer() throws IOException {
    server = HttpServer.create(new InetSocketAddress(InetAddress.getLoopbackAddress(), 0), 0);
    byte[] flac = Files.readAllBytes(TestMedia.file("flac16.flac").toPath());
    server.createContext("/missing.wav", exchange -> reply(exchange, 404, new byte[0]));
    server.createContext("/forbidden.wav", exchange -> reply(exchange, 403, new byte[0]));
    server.createContext("/tone.flac", exchange -> reply(exchange, 200, flac));
    server.start();
    base = "http://127.0.0.1:" + server.getAddress().getPort();
  }

  private static void reply(com.sun.net.httpserver.HttpExchange exchange, int code, byte[] body)
      throws IOException {
    exchange.sendResponseHeaders(code, body.length == 0 ? -1 : body.length);
    try (OutputStream out = exchange.getResponseBody()) {
      out.write(body);
    }
  }

  @AfterAll
  static void stopServer() {
    server.stop(0);
  }

  @Test
  void aMissingPathIsNotFoundWithThePathAsItsText() {
    String path = new File(System.getProperty("quaversmith.media"), "no-such.wav").getPath();
    FileNotFoundException e =
        assertThrows(
            FileNotFoundException.class, () -> FFAudioFileReader.getAudioFileFormatsFromURL(path));
    assertEquals(path, e.getMessage());
  }

  @Test
  void dataNoDemuxerKnowsIsUnsupported() {
    String path = TestMedia.file("unknown.bin").getPath();
    UnsupportedAudioFileException e =
        assertThrows(
            UnsupportedAudioFileException.class,
            () -> FFAudioFileReader.getAudioFileFormatsFromURL(path));
    assertEquals(
        "Failed to open audio file (Invalid data found when processing input)", e.getMessage());
  }

  @Test
  void anUnknownProtocolIsAnIOException() {
    String url = "nosuchproto://127.0.0.1/tone.flac";
    IOException e =
        assertThrows(IOException.class, () -> FFAudioFileReader.getAudioFileFormatsFromURL(url));
    assertEquals(IOException.class, e.getClass());
    assertEquals(url + " (Protocol not found)", e.getMessage());
  }

  @Test
  void http404IsNotFound() {
    String url = base + "/missing.wav";
    FileNotFoundException e =
        assertThrows(
            FileNotFoundException.class, () -> FFAudioFileReader.getAudioFileFormatsFromURL(url));
    assertEquals(url, e.getMessage());
  }

  @Test
  void http403IsAnIOExceptionWithFFmpegsText() {
    String url = base + "/forbidden.wav";
    IOException e =
        assertThrows(IOException.class, () -> FFAudioFileReader.getAudioFileFormatsFromURL(url));
    assertEquals(IOException.class, e.getClass());
    assertEquals(url + " (Server returned 403 Forbidden (access denied))", e.getMessage());
  }

  @Test
  void anHttpSourceIsListed() throws Exception {
    FFAudioFileFormat f = new FFAudioFileReader().getAudioFileFormats(base + "/tone.flac")[0];
    assertEquals("FLAC", f.getFormat().getEncoding().toString());
    assertEquals(44100f, f.getFormat().getSampleRate());
    assertEquals("flac", f.getType().getExtension());
  }
}
