package com.brumwald.quaversmith;

import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;

/**
 * A caller's stream as a decoding that may still be declined reads it: the stream is marked
 * where it stands, the decoding may read up to the mark's limit (beyond it the input seems to
 * end, so the stream can always go back), and the caller's stream is closed with the decoding
 * only once the decoding is accepted. One thread reads it at a time.
 */
final class MarkedInput extends FilterInputStream {
  private final int limit;
  private long taken;
  private boolean exceeded;
  // Read by a close from another thread, which must not wait for a read that waits on input.
  private volatile boolean accepted;

  MarkedInput(InputStream in, int limit) {
    super(in);
    this.limit = limit;
    // One byte more than the decoding may read, to tell the stream's own end from the limit.
    in.mark(limit + 1);
  }

  /** Whether the decoding asked for more than the limit before it was accepted. */
  boolean exceeded() {
    return exceeded;
  }

  /** The decoding goes on: no more limit, and closing it closes the caller's stream. */
  void accept() {
    accepted = true;
    // Nothing reads the stream again from before here: let it stop keeping what it read.
    in.mark(0);
  }

  /**
   * Puts the caller's stream back where it was marked, for Java Sound's other readers; when it
   * cannot go back that far, they would read it from the wrong place, so that is the failure.
   *
   * @param declined why the decoding was declined, or null when it served a listing
   */
  void putBack(Exception declined) throws IOException {
    try {
      in.reset();
    } catch (IOException e) {
      IOException lost =
          new IOException(
              "The stream could not be reset after "
                  + taken
                  + " bytes, for the other readers: "
                  + e.getMessage(),
              e);
      if (declined != null) {
        lost.addSuppressed(declined);
      }
      throw lost;
    }
  }

  @Override
  public int read() throws IOException {
    byte[] one = new byte[1];
    return read(one, 0, 1) == 1 ? one[0] & 0xff : -1;
  }

  @Override
  public int read(byte[] b, int off, int len) throws IOException {
    if (accepted) {
      return in.read(b, off, len);
    }
    if (len == 0) {
      return 0;
    }
    if (taken >= limit) {
      if (!exceeded && in.read() >= 0) {
        exceeded = true;
      }
      return -1;
    }
    int n = in.read(b, off, (int) Math.min(len, limit - taken));
    if (n > 0) {
      taken += n;
    }
    return n;
  }

  @Override
  public long skip(long n) throws IOException {
    // Through read, which keeps count.
    byte[] skipped = new byte[(int) Math.max(0, Math.min(n, 8192))];
    long left = n;
    while (left > 0) {
      int r = read(skipped, 0, (int) Math.min(left, skipped.length));
      if (r < 0) {
        break;
      }
      left -= r;
    }
    return n - Math.max(left, 0);
  }

  @Override
  public boolean markSupported() {
    return false;
  }

  @Override
  public void mark(int readlimit) {}

  @Override
  public void reset() throws IOException {
    throw new IOException("mark/reset not supported");
  }

  @Override
  public void close() throws IOException {
    if (accepted) {
      in.close();
    }
  }
}
