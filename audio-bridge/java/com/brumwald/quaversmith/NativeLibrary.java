package com.brumwald.quaversmith;

import java.util.logging.Level;
import java.util.logging.Logger;
import javax.sound.sampled.UnsupportedAudioFileException;

/**
 * Loads libquaversmith once; a provider without it declines every source instead of failing,
 * and says why once, through java.util.logging.
 */
final class NativeLibrary {
  private static final String NAME = "quaversmith";
  private static final Throwable LOAD_FAILURE = load();

  private NativeLibrary() {}

  private static Throwable load() {
    try {
      System.loadLibrary(NAME);
      return null;
    } catch (UnsatisfiedLinkError | SecurityException e) {
      // Declining alone would leave Java Sound's other readers answering with no hint why.
      Logger.getLogger(NativeLibrary.class.getName()).log(Level.WARNING, describe(e));
      return e;
    }
  }

  static boolean isLoaded() {
    return LOAD_FAILURE == null;
  }

  static String failure() {
    return LOAD_FAILURE == null ? "" : describe(LOAD_FAILURE);
  }

  private static String describe(Throwable loadFailure) {
    return "lib" + NAME + ".so could not be loaded: " + loadFailure.getMessage();
  }

  /** Declines, as Java Sound expects of a provider that cannot read a source. */
  static void require() throws UnsupportedAudioFileException {
    if (!isLoaded()) {
      throw new UnsupportedAudioFileException(failure());
    }
  }
}
