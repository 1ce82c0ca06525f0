package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import javax.sound.sampled.UnsupportedAudioFileException;
import org.junit.jupiter.api.Test;

/**
 * The library takes the ids of the members it calls from the class of the first stream it
 * meets: a subclass decoded first must leave them fit for every stream after it. Its own JVM
 * (one CTest entry), so that the subclasses here are the first streams of the process.
 */
class StreamSubclassTest {
  /**
   * What a subclass may still do: keep fields named as the library's buffers, and add
   * behaviour around reading and closing.
   */
  static final class Counting extends FFURLInputStream {
    @SuppressWarnings("unused")
    ByteBuffer nativeBuffer = ByteBuffer.allocateDirect(16);

    long bytes;
    boolean closed;

    Counting(String url) throws IOException, UnsupportedAudioFileException {
      super(url, 0);
    }

    @Override
    public int read(byte[] b, int off, int len) throws IOException {
      int n = super.read(b, off, len);
      bytes += Math.max(n, 0);
      return n;
    }

    @Override
    public void close() throws IOException {
      closed = true;
      super.close();
    }
  }

  static final class CountingFed extends FFStreamInputStream {
    @SuppressWarnings("unused")
    ByteBuffer readBuffer = ByteBuffer.allocate(1);

    @SuppressWarnings("unused")
    ByteBuffer nativeBuffer = ByteBuffer.allocate(1);

    CountingFed(InputStream in) throws IOException, UnsupportedAudioFileException {
      super(in, 0);
    }

    @Override
    public int available() {
      return super.available();
    }
  }

  private static byte[] bytesOf(File file) throws IOException {
    return Files.readAllBytes(file.toPath());
  }

  /** Decoded first, with warnings (a damaged MP3), then plain streams of both classes. */
  @Test
  void subclassesDecodedFirstLeaveThePlainStreamsSound() throws Exception {
    File corrupt = TestMedia.file("corrupt-mp3.mp3");
    File flac = TestMedia.file("flac16.flac");
    try (LoggedWarnings warnings = new LoggedWarnings()) {
      byte[] bySubclass;
      try (Counting sub = new Counting(corrupt.getPath())) {
        bySubclass = sub.readAllBytes();
        assertEquals(bySubclass.length, sub.bytes);
      }
      assertFalse(warnings.messages.isEmpty(), "the subclass warned through the library");
      byte[] byFedSubclass;
      try (CountingFed fed = new CountingFed(new ByteArrayInputStream(bytesOf(flac)))) {
        byFedSubclass = fed.readAllBytes();
      }
      int warned = warnings.messages.size();
      try (FFURLInputStream plain = new FFURLInputStream(corrupt.getPath(), 0)) {
        assertArrayEquals(bySubclass, plain.readAllBytes());
      }
      assertEquals(2 * warned, warnings.messages.size(), "the plain stream warned alike");
      try (FFStreamInputStream plain =
          new FFStreamInputStream(new ByteArrayInputStream(bytesOf(flac)), 0)) {
        assertArrayEquals(byFedSubclass, plain.readAllBytes());
      }
      assertArrayEquals(TestMedia.decodedFromPipe(flac, "s16le"), byFedSubclass);
    }
  }

  /** The members the library calls cannot be overridden, and what it reaches cannot be seen. */
  @Test
  void whatTheLibraryReachesIsOutOfASubclasssHands() throws Exception {
    Method[] called = {
      FFNativeInputStream.class.getDeclaredMethod("setNativeBufferCapacity", int.class),
      FFNativeInputStream.class.getDeclaredMethod("logWarning", String.class),
      FFNativeInputStream.class.getDeclaredMethod("logFine", String.class),
      FFStreamInputStream.class.getDeclaredMethod("fillReadBuffer"),
    };
    for (Method m : called) {
      assertTrue(Modifier.isFinal(m.getModifiers()), m.toString());
    }
    Method[] takingHandles = {
      FFNativeInputStream.class.getDeclaredMethod("fillNativeBuffer", long.class),
      FFNativeInputStream.class.getDeclaredMethod("close", long.class),
      FFURLInputStream.class.getDeclaredMethod("fillNativeBuffer", long.class),
      FFURLInputStream.class.getDeclaredMethod("close", long.class),
      FFURLInputStream.class.getDeclaredMethod("isSeekable", long.class),
      FFURLInputStream.class.getDeclaredMethod("seek", long.class, long.class),
      FFStreamInputStream.class.getDeclaredMethod("fillNativeBuffer", long.class),
      FFStreamInputStream.class.getDeclaredMethod("close", long.class),
    };
    for (Method m : takingHandles) {
      assertFalse(visibleToSubclasses(m.getModifiers()), m.toString());
    }
    Field[] buffers = {
      FFNativeInputStream.class.getDeclaredField("nativeBuffer"),
      FFStreamInputStream.class.getDeclaredField("readBuffer"),
    };
    for (Field f : buffers) {
      assertFalse(visibleToSubclasses(f.getModifiers()), f.toString());
    }
  }

  private static boolean visibleToSubclasses(int modifiers) {
    return Modifier.isPublic(modifiers) || Modifier.isProtected(modifiers);
  }
}
