package com.brumwald.quaversmith;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.ByteBuffer;
import java.util.Objects;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.UnsupportedAudioFileException;
import javax.sound.sampled.spi.AudioFileReader;

/**
 * Java Sound's reader for every container that FFmpeg reads. The formats describe the first
 * audio stream; {@code getAudioFileFormats} lists them all.
 */
public class FFAudioFileReader extends AudioFileReader {
  /** The most bytes of an InputStream that a listing looks at. */
  public static final int MAX_BUFFER_BYTES = 32768;

  static {
    // The natives bind when the library is loaded, before anything calls them.
    NativeLibrary.isLoaded();
  }

  static native AudioFileFormat[] getAudioFileFormatsFromURL(String url)
      throws IOException, UnsupportedAudioFileException;

  /** Lists the source whose first bytes lie in a direct buffer from index 0 to its limit. */
  static native AudioFileFormat[] getAudioFileFormatsFromBuffer(ByteBuffer buffer)
      throws IOException, UnsupportedAudioFileException;

  /** Every audio stream of a local path or of a URL in a form FFmpeg's protocols accept. */
  public FFAudioFileFormat[] getAudioFileFormats(String url)
      throws IOException, UnsupportedAudioFileException {
    Objects.requireNonNull(url, "url");
    requireLibrary();
    return asFormats(getAudioFileFormatsFromURL(url));
  }

  public FFAudioFileFormat[] getAudioFileFormats(File file)
      throws IOException, UnsupportedAudioFileException {
    // An absolute path never reads as a protocol name followed by a colon.
    return getAudioFileFormats(file.getAbsolutePath());
  }

  public FFAudioFileFormat[] getAudioFileFormats(URL url)
      throws IOException, UnsupportedAudioFileException {
    return getAudioFileFormats(toFFmpegUrl(url));
  }

  /**
   * Lists from the first {@link #MAX_BUFFER_BYTES} bytes of a stream that supports mark and
   * reset; the stream is reset afterwards, whatever the outcome.
   */
  public FFAudioFileFormat[] getAudioFileFormats(InputStream stream)
      throws IOException, UnsupportedAudioFileException {
    Objects.requireNonNull(stream, "stream");
    requireLibrary();
    if (!stream.markSupported()) {
      throw new IOException("mark/reset not supported");
    }
    stream.mark(MAX_BUFFER_BYTES);
    byte[] head;
    try {
      head = stream.readNBytes(MAX_BUFFER_BYTES);
    } finally {
      stream.reset();
    }
    ByteBuffer buffer = ByteBuffer.allocateDirect(head.length);
    buffer.put(head).flip();
    return asFormats(getAudioFileFormatsFromBuffer(buffer));
  }

  @Override
  public AudioFileFormat getAudioFileFormat(InputStream stream)
      throws UnsupportedAudioFileException, IOException {
    return getAudioFileFormats(stream)[0];
  }

  @Override
  public AudioFileFormat getAudioFileFormat(URL url)
      throws UnsupportedAudioFileException, IOException {
    return getAudioFileFormats(url)[0];
  }

  @Override
  public AudioFileFormat getAudioFileFormat(File file)
      throws UnsupportedAudioFileException, IOException {
    return getAudioFileFormats(file)[0];
  }

  // Decoding is not part of this provider yet: declining lets Java Sound ask its other readers.
  @Override
  public AudioInputStream getAudioInputStream(InputStream stream)
      throws UnsupportedAudioFileException, IOException {
    throw decodingUnavailable();
  }

  @Override
  public AudioInputStream getAudioInputStream(URL url)
      throws UnsupportedAudioFileException, IOException {
    throw decodingUnavailable();
  }

  @Override
  public AudioInputStream getAudioInputStream(File file)
      throws UnsupportedAudioFileException, IOException {
    throw decodingUnavailable();
  }

  private static UnsupportedAudioFileException decodingUnavailable() {
    return new UnsupportedAudioFileException("FFAudioFileReader does not decode yet");
  }

  private static void requireLibrary() throws UnsupportedAudioFileException {
    if (!NativeLibrary.isLoaded()) {
      throw new UnsupportedAudioFileException(NativeLibrary.failure());
    }
  }

  static String toFFmpegUrl(URL url) {
    if ("file".equalsIgnoreCase(url.getProtocol())) {
      try {
        return new File(url.toURI()).getAbsolutePath();
      } catch (URISyntaxException | IllegalArgumentException e) {
        return url.getPath();
      }
    }
    return url.toExternalForm();
  }

  private static FFAudioFileFormat[] asFormats(AudioFileFormat[] formats) {
    FFAudioFileFormat[] result = new FFAudioFileFormat[formats.length];
    for (int i = 0; i < formats.length; i++) {
      result[i] = (FFAudioFileFormat) formats[i];
    }
    return result;
  }
}
