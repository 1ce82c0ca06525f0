package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Deque;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Test;

/** The stream base that the decoding fills, driven here by a Java stand-in for the library. */
class NativeInputStreamTest {
  /**
   * Places each call's pieces as the library does: grows the buffer, writes them back to back
   * from index 0, rewinds, sets the limit at their end and returns the last piece's size.
   */
  private static final class Pieces extends FFNativeInputStream {
    private final Deque<byte[][]> calls = new ArrayDeque<>();
    private final int endResult;
    int closes;

    Pieces(int endResult, byte[][]... calls) throws IOException {
      this.endResult = endResult;
      for (byte[][] c : calls) {
        this.calls.add(c);
      }
      setHandle(1);
    }

    @Override
    protected int fillNativeBuffer(long handle) {
      byte[][] pieces = calls.poll();
      if (pieces == null) {
        return endResult;
      }
      int end = 0;
      for (byte[] p : pieces) {
        if (setNativeBufferCapacity(end + p.length) < end + p.length) {
          throw new AssertionError("capacity");
        }
        nativeBuffer.put(end, p);
        end += p.length;
      }
      nativeBuffer.rewind();
      nativeBuffer.limit(end);
      return pieces[pieces.length - 1].length;
    }

    @Override
    protected void close(long handle) {
      closes++;
    }
  }

  private static byte[] bytes(int from, int count) {
    byte[] b = new byte[count];
    for (int i = 0; i < count; i++) {
      b[i] = (byte) (from + i);
    }
    return b;
  }

  private static byte[] readAll(FFNativeInputStream stream, int chunkSize) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] chunk = new byte[chunkSize];
    for (int n; (n = stream.read(chunk, 0, chunk.length)) != -1; ) {
      out.write(chunk, 0, n);
    }
    return out.toByteArray();
  }

  @Test
  void growingTheBufferKeepsItsBytes() throws IOException {
    Pieces stream = new Pieces(0);
    assertEquals(4, stream.setNativeBufferCapacity(4));
    stream.nativeBuffer.put(new byte[] {1, 2, 3, 4});
    assertEquals(4, stream.setNativeBufferCapacity(2));
    assertEquals(16, stream.setNativeBufferCapacity(16));
    byte[] head = new byte[4];
    stream.nativeBuffer.get(0, head);
    assertArrayEquals(new byte[] {1, 2, 3, 4}, head);
    assertTrue(stream.nativeBuffer.isDirect());
  }

  /** A closed stream's buffer may serve the next stream, but never two at once. */
  @Test
  void noBufferServesTwoStreams() throws IOException {
    Pieces first = new Pieces(0);
    first.setNativeBufferCapacity(1000);
    ByteBuffer used = first.nativeBuffer;
    first.close();
    assertNotSame(used, first.nativeBuffer);
    Pieces second = new Pieces(0);
    second.setNativeBufferCapacity(10);
    Pieces third = new Pieces(0);
    third.setNativeBufferCapacity(10);
    assertNotSame(second.nativeBuffer, third.nativeBuffer);
    // A buffer put in place by a subclass stays its own.
    ByteBuffer own = ByteBuffer.allocateDirect(5000);
    second.nativeBuffer = own;
    second.close();
    Pieces fourth = new Pieces(0);
    fourth.setNativeBufferCapacity(10);
    assertNotSame(own, fourth.nativeBuffer);
  }

  @Test
  void readsEveryPieceOfEveryCallInOrderThenEnds() throws IOException {
    // The second call places two pieces: its result is the second's size, its limit their end.
    byte[] a = bytes(1, 3);
    byte[] b = bytes(10, 100);
    byte[] c = bytes(120, 5);
    for (int chunkSize : new int[] {1, 7, 1000}) {
      Pieces stream = new Pieces(0, new byte[][] {a}, new byte[][] {b, c}, new byte[][] {{7}});
      ByteArrayOutputStream want = new ByteArrayOutputStream();
      want.write(a);
      want.write(b);
      want.write(c);
      want.write(7);
      assertArrayEquals(want.toByteArray(), readAll(stream, chunkSize), "chunks of " + chunkSize);
      assertEquals(-1, stream.read());
      assertEquals(0, stream.available());
    }
  }

  @Test
  void aFailedFillFailsEveryLaterRead() throws IOException {
    Pieces stream = new Pieces(-1, new byte[][] {{5}});
    assertEquals(5, stream.read());
    IOException first = assertThrows(IOException.class, stream::read);
    IOException again = assertThrows(IOException.class, stream::read);
    assertSame(first, again.getCause());
  }

  /**
   * A call that waits on its input until the input is stopped, as the library's read of a
   * stalled source does; it keeps the order of what happens to it.
   */
  private static class Stalled extends FFNativeInputStream {
    final List<String> events = Collections.synchronizedList(new ArrayList<>());
    final CountDownLatch waiting = new CountDownLatch(1);
    private final CountDownLatch stopped = new CountDownLatch(1);

    Stalled() throws IOException {
      setHandle(1);
    }

    @Override
    protected int fillNativeBuffer(long handle) throws IOException {
      waiting.countDown();
      try {
        stopped.await();
      } catch (InterruptedException e) {
        throw new AssertionError(e);
      }
      events.add("call ends");
      throw new IOException("the input was stopped");
    }

    @Override
    void stopInput(long handle) {
      events.add("input stopped");
      stopped.countDown();
    }

    @Override
    protected void close(long handle) {
      events.add("freed " + handle);
    }
  }

  @Test
  void closeFromAnotherThreadEndsAWaitingReadThenFreesTheStreamOnce() throws Exception {
    Stalled stream = new Stalled();
    CloseWhileReading.Reader reader = new CloseWhileReading.Reader(stream);
    reader.start();
    assertTrue(stream.waiting.await(10, TimeUnit.SECONDS));
    CloseWhileReading.closeWhileItWaits(stream, reader);
    stream.close();
    assertEquals(List.of("input stopped", "call ends", "freed 1"), stream.events);
  }

  /** A callback of the library that closes its own stream: freed once the call has ended. */
  @Test
  void closeFromInsideACallFreesTheStreamWhenTheCallEnds() throws Exception {
    Stalled stream =
        new Stalled() {
          @Override
          protected int fillNativeBuffer(long handle) throws IOException {
            close();
            events.add("close returned");
            return super.fillNativeBuffer(handle);
          }
        };
    assertEquals("Stream closed", assertThrows(IOException.class, stream::read).getMessage());
    assertEquals(
        List.of("input stopped", "close returned", "call ends", "freed 1"), stream.events);
  }

  /** A stream let out during its open and closed there frees what the open made at once. */
  @Test
  void aStreamClosedWhileItOpensFreesItsHandleAtOnce() throws Exception {
    List<String> events = new ArrayList<>();
    FFNativeInputStream opening =
        new FFNativeInputStream() {
          @Override
          protected int fillNativeBuffer(long handle) {
            return 0;
          }

          @Override
          protected void close(long handle) {
            events.add("freed " + handle);
          }
        };
    opening.close();
    IOException late = assertThrows(IOException.class, () -> opening.setHandle(7));
    assertEquals("Stream closed", late.getMessage());
    assertEquals(List.of("freed 7"), events);
    assertEquals("Stream closed", assertThrows(IOException.class, opening::read).getMessage());
  }

  @Test
  void closeRunsOnceAndAClosedStreamThrows() throws IOException {
    Pieces stream = new Pieces(0, new byte[][] {{5, 6}});
    assertEquals(5, stream.read());
    stream.close();
    stream.close();
    assertEquals(1, stream.closes);
    assertEquals(0, stream.available());
    assertEquals("Stream closed", assertThrows(IOException.class, stream::read).getMessage());
  }
}
