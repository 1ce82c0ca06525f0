package com.brumwald.quaversmith;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.util.Objects;
import java.util.logging.Logger;

/**
 * The common base of the decoding streams: the library writes each decoded piece into {@link
 * #nativeBuffer} from index 0 to its limit, asks for room with {@link
 * #setNativeBufferCapacity}, and reports through {@link #logWarning} and {@link #logFine}. The
 * library looks these members up once, on the class of the first stream it decodes, and uses
 * them for every subclass, so they live here and nowhere else.
 */
public abstract class FFNativeInputStream extends InputStream {
  private static final Logger LOG = Logger.getLogger(FFNativeInputStream.class.getName());

  /** Direct; holds the last decoded piece between index 0 and the limit. */
  protected ByteBuffer nativeBuffer = ByteBuffer.allocateDirect(0);

  private boolean endOfStream;

  /**
   * Decodes the next piece into {@link #nativeBuffer}.
   *
   * @return the byte count of the piece, 0 at the end of the stream
   */
  protected abstract int fillNativeBuffer() throws IOException;

  /** Makes {@link #nativeBuffer} hold at least {@code capacity} bytes, keeping its bytes. */
  protected int setNativeBufferCapacity(int capacity) {
    if (capacity > nativeBuffer.capacity()) {
      ByteBuffer larger = ByteBuffer.allocateDirect(capacity);
      ByteBuffer old = nativeBuffer.duplicate();
      old.clear();
      larger.put(old);
      larger.clear();
      nativeBuffer = larger;
    }
    return nativeBuffer.capacity();
  }

  protected void logWarning(String message) {
    LOG.warning(message);
  }

  protected void logFine(String message) {
    LOG.fine(message);
  }

  @Override
  public int read() throws IOException {
    byte[] one = new byte[1];
    return read(one, 0, 1) == 1 ? one[0] & 0xff : -1;
  }

  @Override
  public int read(byte[] b, int off, int len) throws IOException {
    Objects.checkFromIndexSize(off, len, b.length);
    if (len == 0) {
      return 0;
    }
    if (!fill()) {
      return -1;
    }
    int n = Math.min(len, nativeBuffer.remaining());
    nativeBuffer.get(b, off, n);
    return n;
  }

  @Override
  public int available() {
    return endOfStream ? 0 : nativeBuffer.remaining();
  }

  /** True when decoded bytes are waiting in {@link #nativeBuffer}. */
  private boolean fill() throws IOException {
    while (!endOfStream && !nativeBuffer.hasRemaining()) {
      int n = fillNativeBuffer();
      if (n < 0) {
        throw new IOException("Decoding failed (" + n + ")");
      }
      if (n == 0) {
        endOfStream = true;
        nativeBuffer.limit(0);
      } else {
        nativeBuffer.position(0);
        nativeBuffer.limit(n);
      }
    }
    return !endOfStream;
  }
}
