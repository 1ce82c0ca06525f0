package com.brumwald.quaversmith;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;

/** The lines that the decoding streams log through java.util.logging while this is open. */
final class LoggedWarnings implements AutoCloseable {
  private static final Logger LOGGER = Logger.getLogger(FFNativeInputStream.class.getName());

  /** The warnings, without their level. */
  final List<String> messages = Collections.synchronizedList(new ArrayList<>());

  private final Handler handler =
      new Handler() {
        @Override
        public void publish(LogRecord record) {
          if (record.getLevel().intValue() >= Level.WARNING.intValue()) {
            messages.add(record.getMessage());
          }
        }

        @Override
        public void flush() {}

        @Override
        public void close() {}
      };

  LoggedWarnings() {
    LOGGER.addHandler(handler);
    // Kept here rather than printed among the test's own output.
    LOGGER.setUseParentHandlers(false);
  }

  @Override
  public void close() {
    LOGGER.removeHandler(handler);
    LOGGER.setUseParentHandlers(true);
  }
}
