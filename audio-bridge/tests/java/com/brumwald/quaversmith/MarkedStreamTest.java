package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedInputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.util.Arrays;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.UnsupportedAudioFileException;
import org.junit.jupiter.api.Test;

/**
 * Streams whose first 32 KiB hold no audio that FFmpeg finds: the decoding is opened on the
 * marked stream, and a stream still declined is put back for Java Sound's other readers.
 */
class MarkedStreamTest {
  private static InputStream buffered(File file) throws IOException {
    return new BufferedInputStream(Files.newInputStream(file.toPath()));
  }

  private static void assertAtStart(File file, InputStream in) throws IOException {
    byte[] start = Arrays.copyOf(Files.readAllBytes(file.toPath()), 64);
    assertArrayEquals(start, in.readNBytes(64), "put back for the other readers");
  }

  /** 300 KB of cover art before the first MP3 frame. */
  @Test
  void anMp3BehindALargeTagIsListedAndDecoded() throws Exception {
    File file = TestMedia.file("cover-art.mp3");
    try (InputStream in = buffered(file)) {
      AudioFileFormat f = AudioSystem.getAudioFileFormat(in);
      assertInstanceOf(FFAudioFileFormat.class, f);
      assertEquals("MPEG1L3", f.getFormat().getEncoding().toString());
      assertEquals(2, f.getFormat().getChannels());
      // Every audio stream: the picture is not one.
      assertEquals(1, new FFAudioFileReader().getAudioFileFormats(in).length);
      assertAtStart(file, in);
    }
    byte[] want = TestMedia.decodedFromPipe(file, "s16le");
    try (InputStream in = buffered(file)) {
      assertArrayEquals(want, DecodeTest.s16(AudioSystem.getAudioInputStream(in)));
    }
  }

  /**
   * An MP4 whose index comes last needs its samples again after the index: from a stream, only
   * within the 32 KiB that the decoding's input keeps.
   */
  @Test
  void anMp4WithItsIndexLastIsReadOnlyWhenItIsSmall() throws Exception {
    File small = TestMedia.file("small.m4a");
    assertTrue(small.length() <= FFStreamInputStream.READ_BUFFER_SIZE, small.length() + " bytes");
    try (InputStream in = buffered(small)) {
      assertArrayEquals(
          TestMedia.decodedFromPipe(small, "s16le"),
          DecodeTest.s16(AudioSystem.getAudioInputStream(in)));
    }
    for (String name : new String[] {"aac.m4a", "long.m4a"}) {
      File file = TestMedia.file(name);
      try (LoggedWarnings quiet = new LoggedWarnings();
          InputStream in = buffered(file)) {
        assertThrows(
            UnsupportedAudioFileException.class,
            () -> AudioSystem.getAudioInputStream(in),
            name + ", " + quiet.messages);
        assertThrows(UnsupportedAudioFileException.class, () -> AudioSystem.getAudioFileFormat(in));
        assertAtStart(file, in);
      }
    }
  }

  /**
   * A stream that keeps less than it is asked to: once the decoding has read past what it
   * kept, no other reader could read it from its start, so that is the failure.
   */
  @Test
  void aStreamThatCannotGoBackFailsWithAnIOException() throws Exception {
    File file = TestMedia.file("aac.m4a");
    int kept = 40000;
    assertTrue(file.length() > kept);
    try (InputStream in =
        new BufferedInputStream(Files.newInputStream(file.toPath())) {
          @Override
          public synchronized void mark(int readlimit) {
            super.mark(Math.min(readlimit, kept));
          }
        }) {
      LoggedWarnings quiet = new LoggedWarnings();
      IOException e;
      try {
        e = assertThrows(IOException.class, () -> AudioSystem.getAudioInputStream(in));
      } finally {
        quiet.close();
      }
      assertTrue(e.getMessage().startsWith("The stream could not be reset after "), e.getMessage());
      assertEquals(1, e.getSuppressed().length);
      assertInstanceOf(UnsupportedAudioFileException.class, e.getSuppressed()[0]);
    }
  }

  /** The listing's reset and the decoding's are the stream's own: nothing else is closed. */
  @Test
  void aDeclinedStreamStaysOpen() throws Exception {
    File file = TestMedia.file("unknown.bin");
    boolean[] closed = {false};
    try (InputStream in =
        new BufferedInputStream(Files.newInputStream(file.toPath())) {
          @Override
          public void close() throws IOException {
            closed[0] = true;
            super.close();
          }
        }) {
      assertThrows(UnsupportedAudioFileException.class, () -> AudioSystem.getAudioInputStream(in));
      assertSame(false, closed[0]);
      assertAtStart(file, in);
    }
  }
}
