package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.IOException;
import java.io.InputStream;
import java.util.concurrent.atomic.AtomicLong;

/** A read on a thread of its own, and a close on another while that read waits. */
final class CloseWhileReading {
  private CloseWhileReading() {}

  /** Reads a stream to its end, counting the bytes. A daemon: one that hangs ends with the JVM. */
  static final class Reader extends Thread {
    final InputStream in;
    final AtomicLong count = new AtomicLong();
    volatile Throwable outcome = new AssertionError("the read has not ended");

    Reader(InputStream in) {
      this.in = in;
      setDaemon(true);
    }

    @Override
    public void run() {
      byte[] chunk = new byte[8192];
      try {
        for (int n; (n = in.read(chunk)) > 0; ) {
          count.addAndGet(n);
        }
        outcome = null;
      } catch (Throwable t) {
        outcome = t;
      }
    }
  }

  /**
   * Closes the stream on a thread of its own while the reader waits in it: both end well within
   * two seconds, the read with "Stream closed", and so does a read after the close.
   */
  static void closeWhileItWaits(InputStream in, Reader reader) throws Exception {
    Throwable[] failed = {null};
    Thread closer =
        new Thread(
            () -> {
              try {
                in.close();
              } catch (Throwable t) {
                failed[0] = t;
              }
            });
    closer.setDaemon(true);
    closer.start();
    closer.join(2000);
    reader.join(2000);
    assertFalse(closer.isAlive(), "close() still waits for the read");
    assertFalse(reader.isAlive(), "the read still waits");
    assertNull(failed[0]);
    assertEquals("Stream closed", reader.outcome.getMessage());
    assertEquals(
        "Stream closed",
        assertThrows(IOException.class, () -> in.read(new byte[4])).getMessage());
  }
}
