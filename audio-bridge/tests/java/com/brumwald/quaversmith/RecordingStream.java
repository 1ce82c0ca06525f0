package com.brumwald.quaversmith;

import java.util.ArrayList;
import java.util.List;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;

/** A stream whose log lines are kept, for the C++ tests of the library's log calls. */
public class RecordingStream extends FFNativeInputStream {
  private static final Logger LOGGER = Logger.getLogger(FFNativeInputStream.class.getName());

  public final List<String> lines = new ArrayList<>();

  public RecordingStream() {
    LOGGER.setLevel(Level.ALL);
    LOGGER.setUseParentHandlers(false);
    LOGGER.addHandler(
        new Handler() {
          @Override
          public void publish(LogRecord record) {
            String level = record.getLevel() == Level.WARNING ? "warning" : "fine";
            lines.add(level + ": " + record.getMessage());
          }

          @Override
          public void flush() {}

          @Override
          public void close() {}
        });
  }

  @Override
  protected int fillNativeBuffer(long handle) {
    return 0;
  }

  @Override
  protected void close(long handle) {}

  public String joined() {
    return String.join("\n", lines);
  }
}
