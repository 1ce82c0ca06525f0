package com.brumwald.quaversmith;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * Stands in for the real class, whose {@code fillReadBuffer} is final: it reads a file and then
 * hands the library what a test sets in {@link #readMode}.
 */
public class FFStreamInputStream extends FFNativeInputStream {
  public static final int HONEST = 0;
  public static final int TOO_MANY = 1;
  public static final int HEAP_BUFFER = 2;
  public static final int NULL_BUFFER = 3;
  public static final int SMALL_BUFFER = 4;

  public int readMode = HONEST;

  ByteBuffer readBuffer = ByteBuffer.allocateDirect(32768);

  private InputStream source;

  public void setSource(String path) throws IOException {
    source = Files.newInputStream(Path.of(path));
  }

  protected int fillReadBuffer() throws IOException {
    byte[] chunk = new byte[32768];
    int n = source.read(chunk, 0, Math.min(chunk.length, readBuffer.capacity()));
    if (n > 0) {
      readBuffer.clear();
      readBuffer.put(chunk, 0, n);
    }
    switch (readMode) {
      case TOO_MANY:
        return 40000;
      case HEAP_BUFFER:
        readBuffer = ByteBuffer.allocate(32768);
        return n;
      case NULL_BUFFER:
        readBuffer = null;
        return n;
      case SMALL_BUFFER:
        readBuffer = ByteBuffer.allocateDirect(100);
        return n;
      default:
        return n;
    }
  }
}
