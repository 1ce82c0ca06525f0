package com.brumwald.quaversmith;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.BufferedInputStream;
import java.io.File;
import java.io.FileNotFoundException;
import java.io.InputStream;
import java.nio.file.Files;
import java.net.URL;
import java.nio.file.Path;
import java.util.ServiceLoader;
import java.util.jar.JarEntry;
import java.util.jar.JarOutputStream;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.spi.AudioFileReader;
import javax.sound.sampled.spi.FormatConversionProvider;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The provider as a Java program meets it: through AudioSystem, found by the jar's services. */
class AudioSystemTest {
  @Test
  void theJarRegistersTheReader() {
    boolean found = false;
    for (AudioFileReader reader : ServiceLoader.load(AudioFileReader.class)) {
      found |= reader instanceof FFAudioFileReader;
    }
    assertTrue(found);
  }

  @Test
  void aFileOfACodecTheJdkCannotReadIsListed() throws Exception {
    AudioFileFormat f = AudioSystem.getAudioFileFormat(TestMedia.file("mp3.mp3"));
    FFAudioFileFormat ff = assertInstanceOf(FFAudioFileFormat.class, f);
    assertEquals("MPEG1L3", f.getFormat().getEncoding().toString());
    assertEquals(2, f.getFormat().getChannels());
    assertEquals("mp3", f.getType().getExtension());
    assertEquals(ff.getDurationMicros(), f.getProperty("duration"));
    assertEquals(128000, f.getFormat().getProperty("bitrate"));
  }

  @Test
  void aFileUrlIsListed() throws Exception {
    File file = TestMedia.file("vorbis.ogg");
    AudioFileFormat f = AudioSystem.getAudioFileFormat(file.toURI().toURL());
    assertInstanceOf(FFAudioFileFormat.class, f);
    assertEquals(file.getAbsolutePath(), ((FFAudioFileFormat) f).getSource());
    assertEquals("VORBIS", f.getFormat().getEncoding().toString());
  }

  @Test
  void anInputStreamIsListedAndLeftWhereItWas() throws Exception {
    File file = TestMedia.file("opus.opus");
    byte[] bytes = Files.readAllBytes(file.toPath());
    try (InputStream in = new BufferedInputStream(Files.newInputStream(file.toPath()))) {
      AudioFileFormat f = AudioSystem.getAudioFileFormat(in);
      assertInstanceOf(FFAudioFileFormat.class, f);
      assertEquals("OPUS", f.getFormat().getEncoding().toString());
      assertEquals(48000f, f.getFormat().getSampleRate());
      assertEquals(bytes[0], (byte) in.read());
    }
  }

  @Test
  void aMissingFileIsNotFound() {
    File missing = new File(System.getProperty("quaversmith.media"), "missing.flac");
    FileNotFoundException e =
        assertThrows(FileNotFoundException.class, () -> AudioSystem.getAudioFileFormat(missing));
    assertEquals(missing.getAbsolutePath(), e.getMessage());
  }

  @Test
  void theJarRegistersTheConverter() {
    boolean found = false;
    for (FormatConversionProvider p : ServiceLoader.load(FormatConversionProvider.class)) {
      found |= p instanceof FFFormatConversionProvider;
    }
    assertTrue(found);
  }

  /** FFmpeg has no jar: protocol: such URLs are read through their own stream. */
  @Test
  void aResourceInAJarIsListedAndDecoded(@TempDir Path dir) throws Exception {
    File flac = TestMedia.file("flac16.flac");
    Path jar = dir.resolve("sounds.jar");
    try (JarOutputStream out = new JarOutputStream(Files.newOutputStream(jar))) {
      out.putNextEntry(new JarEntry("sounds/tone.flac"));
      Files.copy(flac.toPath(), out);
    }
    URL url = new URL("jar:" + jar.toUri() + "!/sounds/tone.flac");
    AudioFileFormat f = AudioSystem.getAudioFileFormat(url);
    assertEquals("FLAC", f.getFormat().getEncoding().toString());
    byte[] want = TestMedia.decodedFromPipe(flac, "s16le");
    assertArrayEquals(want, DecodeTest.s16(AudioSystem.getAudioInputStream(url)));
  }
}
