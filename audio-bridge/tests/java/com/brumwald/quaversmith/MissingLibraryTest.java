package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.UnsupportedAudioFileException;
import org.junit.jupiter.api.Test;

/**
 * The jar without its library (its own JVM, whose library path holds none): Java Sound's own
 * readers answer, and one warning says why.
 */
class MissingLibraryTest {
  private static final Logger LOGGER = Logger.getLogger("com.brumwald.quaversmith");

  @Test
  void aMissingLibraryIsLoggedOnceAndLeavesEverySourceToTheJdk() throws Exception {
    List<LogRecord> records = new ArrayList<>();
    Handler handler =
        new Handler() {
          @Override
          public void publish(LogRecord record) {
            records.add(record);
          }

          @Override
          public void flush() {}

          @Override
          public void close() {}
        };
    LOGGER.addHandler(handler);
    LOGGER.setLevel(Level.ALL);
    try {
      File wav = TestMedia.file("s16.wav");
      AudioFileFormat f = AudioSystem.getAudioFileFormat(wav);
      assertFalse(f instanceof FFAudioFileFormat, f.toString());
      assertEquals(AudioFileFormat.Type.WAVE, f.getType());
      try (AudioInputStream in = AudioSystem.getAudioInputStream(wav)) {
        assertArrayEquals(TestMedia.decoded(wav, "s16le"), in.readAllBytes());
      }
      UnsupportedAudioFileException declined =
          assertThrows(
              UnsupportedAudioFileException.class,
              () -> new FFAudioFileReader().getAudioFileFormats(wav));
      assertThrows(
          UnsupportedAudioFileException.class,
          () -> AudioSystem.getAudioFileFormat(TestMedia.file("flac16.flac")));

      UnsatisfiedLinkError loader =
          assertThrows(UnsatisfiedLinkError.class, () -> System.loadLibrary("quaversmith"));
      String text = "libquaversmith.so could not be loaded: " + loader.getMessage();
      assertEquals(1, records.size(), records.toString());
      assertEquals(Level.WARNING, records.get(0).getLevel());
      assertEquals(text, records.get(0).getMessage());
      assertEquals(text, declined.getMessage());
    } finally {
      LOGGER.removeHandler(handler);
    }
  }
}
