package com.brumwald.quaversmith;

import java.nio.ByteBuffer;
import java.util.ArrayList;
import java.util.List;

/**
 * Stands in for the real base, whose members are final: its output buffer misbehaves as a test
 * sets {@link #capacityMode}, and it keeps its warnings.
 */
public class FFNativeInputStream {
  public static final int HONEST = 0;
  public static final int TOO_SMALL = 1;
  public static final int NULL_BUFFER = 2;
  public static final int HEAP_BUFFER = 3;
  public static final int THROWS = 4;

  public int capacityMode = HONEST;
  public final List<String> warnings = new ArrayList<>();

  ByteBuffer nativeBuffer = ByteBuffer.allocateDirect(0);

  protected int setNativeBufferCapacity(int capacity) {
    switch (capacityMode) {
      case TOO_SMALL:
        return 16;
      case NULL_BUFFER:
        nativeBuffer = null;
        return capacity;
      case HEAP_BUFFER:
        nativeBuffer = ByteBuffer.allocate(capacity);
        return capacity;
      case THROWS:
        throw new IllegalStateException("no room");
      default:
        if (capacity > nativeBuffer.capacity()) {
          nativeBuffer = ByteBuffer.allocateDirect(capacity);
        }
        return nativeBuffer.capacity();
    }
  }

  protected void logWarning(String message) {
    warnings.add(message);
  }

  protected void logFine(String message) {}

  public String joinedWarnings() {
    return String.join("\n", warnings);
  }
}
