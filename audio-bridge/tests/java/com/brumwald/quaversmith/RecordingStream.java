package com.brumwald.quaversmith;

import java.util.ArrayList;
import java.util.List;

/** A stream whose log calls are kept, for the C++ tests of the library's log calls. */
public class RecordingStream extends FFNativeInputStream {
  public final List<String> lines = new ArrayList<>();

  @Override
  protected int fillNativeBuffer(long handle) {
    return 0;
  }

  @Override
  protected void close(long handle) {}

  @Override
  protected void logWarning(String message) {
    lines.add("warning: " + message);
  }

  @Override
  protected void logFine(String message) {
    lines.add("fine: " + message);
  }

  public String joined() {
    return String.join("\n", lines);
  }
}
