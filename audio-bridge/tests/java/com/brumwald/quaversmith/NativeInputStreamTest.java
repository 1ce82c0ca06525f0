package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.util.ArrayDeque;
import java.util.Deque;
import org.junit.jupiter.api.Test;

/** The stream base that the decoding fills, driven here by a Java stand-in for the decoder. */
class NativeInputStreamTest {
  /** Writes each piece as the library does: grows the buffer, then fills it from index 0. */
  private static final class Pieces extends FFNativeInputStream {
    private final Deque<byte[]> pieces = new ArrayDeque<>();
    private final int endResult;

    Pieces(int endResult, byte[]... pieces) {
      this.endResult = endResult;
      for (byte[] p : pieces) {
        this.pieces.add(p);
      }
    }

    @Override
    protected int fillNativeBuffer() {
      byte[] piece = pieces.poll();
      if (piece == null) {
        return endResult;
      }
      if (setNativeBufferCapacity(piece.length) < piece.length) {
        throw new AssertionError("capacity");
      }
      nativeBuffer.clear();
      nativeBuffer.put(piece);
      return piece.length;
    }
  }

  @Test
  void growingTheBufferKeepsItsBytes() {
    Pieces stream = new Pieces(0);
    assertEquals(4, stream.setNativeBufferCapacity(4));
    stream.nativeBuffer.put(new byte[] {1, 2, 3, 4});
    assertEquals(4, stream.setNativeBufferCapacity(2));
    assertEquals(16, stream.setNativeBufferCapacity(16));
    byte[] head = new byte[4];
    stream.nativeBuffer.get(0, head);
    assertArrayEquals(new byte[] {1, 2, 3, 4}, head);
    assertEquals(true, stream.nativeBuffer.isDirect());
  }

  @Test
  void readsEveryPieceInOrderThenEnds() throws IOException {
    byte[] a = {1, 2, 3};
    byte[] b = new byte[100];
    for (int i = 0; i < b.length; i++) {
      b[i] = (byte) (10 + i);
    }
    Pieces stream = new Pieces(0, a, b, new byte[] {7});
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] chunk = new byte[7];
    for (int n; (n = stream.read(chunk, 0, chunk.length)) != -1; ) {
      out.write(chunk, 0, n);
    }
    ByteArrayOutputStream want = new ByteArrayOutputStream();
    want.write(a);
    want.write(b);
    want.write(7);
    assertArrayEquals(want.toByteArray(), out.toByteArray());
    assertEquals(-1, stream.read());
    assertEquals(0, stream.available());
  }

  @Test
  void aFailedFillIsAnIOException() {
    Pieces stream = new Pieces(-1, new byte[] {5});
    assertEquals(5, assertDoesNotThrowRead(stream));
    assertThrows(IOException.class, stream::read);
  }

  private static int assertDoesNotThrowRead(Pieces stream) {
    try {
      return stream.read();
    } catch (IOException e) {
      throw new AssertionError(e);
    }
  }
}
