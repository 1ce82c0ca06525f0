package com.brumwald.quaversmith;

import javax.sound.sampled.UnsupportedAudioFileException;

/** Loads libquaversmith once; a provider without it declines every source instead of failing. */
final class NativeLibrary {
  private static final String NAME = "quaversmith";
  private static final Throwable LOAD_FAILURE = load();

  private NativeLibrary() {}

  private static Throwable load() {
    try {
      System.loadLibrary(NAME);
      return null;
    } catch (UnsatisfiedLinkError | SecurityException e) {
      return e;
    }
  }

  static boolean isLoaded() {
    return LOAD_FAILURE == null;
  }

  static String failure() {
    return LOAD_FAILURE == null
        ? ""
        : "lib" + NAME + ".so could not be loaded: " + LOAD_FAILURE.getMessage();
  }

  /** Declines, as Java Sound expects of a provider that cannot read a source. */
  static void require() throws UnsupportedAudioFileException {
    if (!isLoaded()) {
      throw new UnsupportedAudioFileException(failure());
    }
  }
}
