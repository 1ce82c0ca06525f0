package com.brumwald.quaversmith;

import java.io.BufferedInputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.Locale;
import java.util.Objects;
import java.util.Set;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.UnsupportedAudioFileException;
import javax.sound.sampled.spi.AudioFileReader;

/**
 * Java Sound's reader for every container that FFmpeg reads. The formats describe the first
 * audio stream, and the audio input streams decode it to integer PCM ({@link FFAudioInputStream},
 * converted further by {@link FFFormatConversionProvider}); {@code getAudioFileFormats} lists
 * every audio stream.
 */
public class FFAudioFileReader extends AudioFileReader {
  /** The most bytes of an InputStream that a listing looks at. */
  public static final int MAX_BUFFER_BYTES = 32768;

  // What opening a decoding may read before it knows the stream: beyond the listing's bytes, the
  // stream information search, which FFmpeg holds to 8192 bytes and 5 seconds of input.
  private static final int OPEN_MARK_LIMIT = 1 << 20;

  private static final Set<String> FFMPEG_PROTOCOLS = Set.of("file", "http", "https");

  static {
    // The natives bind when the library is loaded, before anything calls them.
    NativeLibrary.isLoaded();
  }

  static native AudioFileFormat[] getAudioFileFormatsFromURL(String url)
      throws IOException, UnsupportedAudioFileException;

  /** Lists the source whose first bytes lie in a direct buffer from index 0 to its limit. */
  static native AudioFileFormat[] getAudioFileFormatsFromBuffer(ByteBuffer buffer)
      throws IOException, UnsupportedAudioFileException;

  /**
   * The number of frames that decoding the first audio stream of a seekable source yields,
   * where the listing knows it exactly and the source's data ends there; -1 otherwise.
   */
  static native int exactFrameLength(String url) throws IOException, UnsupportedAudioFileException;

  /** Every audio stream of a local path or of a URL in a form FFmpeg's protocols accept. */
  public FFAudioFileFormat[] getAudioFileFormats(String url)
      throws IOException, UnsupportedAudioFileException {
    Objects.requireNonNull(url, "url");
    NativeLibrary.require();
    return asFormats(getAudioFileFormatsFromURL(url));
  }

  public FFAudioFileFormat[] getAudioFileFormats(File file)
      throws IOException, UnsupportedAudioFileException {
    // An absolute path never reads as a protocol name followed by a colon.
    return getAudioFileFormats(file.getAbsolutePath());
  }

  /**
   * Every audio stream of a URL. FFmpeg opens file:, http: and https: URLs itself; others (jar:,
   * for one) are read through the URL's own stream, from their first {@link #MAX_BUFFER_BYTES}
   * bytes.
   */
  public FFAudioFileFormat[] getAudioFileFormats(URL url)
      throws IOException, UnsupportedAudioFileException {
    if (!readByFFmpeg(url)) {
      try (InputStream in = new BufferedInputStream(url.openStream())) {
        return getAudioFileFormats(in);
      }
    }
    return getAudioFileFormats(toFFmpegUrl(url));
  }

  /**
   * Lists from the first {@link #MAX_BUFFER_BYTES} bytes of a stream that supports mark and
   * reset; the stream is reset afterwards, whatever the outcome.
   */
  public FFAudioFileFormat[] getAudioFileFormats(InputStream stream)
      throws IOException, UnsupportedAudioFileException {
    Objects.requireNonNull(stream, "stream");
    NativeLibrary.require();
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

  /**
   * Decodes the first audio stream of a stream that supports mark and reset, read from where
   * it stands; refused, the stream is reset for the next reader.
   */
  @Override
  public AudioInputStream getAudioInputStream(InputStream stream)
      throws UnsupportedAudioFileException, IOException {
    FFAudioFileFormat listed = getAudioFileFormats(stream)[0];
    stream.mark(OPEN_MARK_LIMIT);
    FFStreamInputStream decoder;
    try {
      decoder = new FFStreamInputStream(stream, 0);
    } catch (UnsupportedAudioFileException | IOException | RuntimeException e) {
      stream.reset();
      throw e;
    }
    // Nothing reads the stream again from before here: let it stop keeping what it read.
    stream.mark(0);
    return FFAudioInputStream.open(decoder, listed, AudioSystem.NOT_SPECIFIED);
  }

  /** Decodes the first audio stream of the URL (see {@link #getAudioFileFormats(URL)}). */
  @Override
  public AudioInputStream getAudioInputStream(URL url)
      throws UnsupportedAudioFileException, IOException {
    if (!readByFFmpeg(url)) {
      InputStream in = new BufferedInputStream(url.openStream());
      try {
        return getAudioInputStream(in);
      } catch (UnsupportedAudioFileException | IOException | RuntimeException e) {
        in.close();
        throw e;
      }
    }
    return open(toFFmpegUrl(url));
  }

  /** Decodes the first audio stream of the file. */
  @Override
  public AudioInputStream getAudioInputStream(File file)
      throws UnsupportedAudioFileException, IOException {
    return open(file.getAbsolutePath());
  }

  /** Opens the source once: the decoding stream lists what it decodes. */
  private FFAudioInputStream open(String url) throws UnsupportedAudioFileException, IOException {
    FFURLInputStream decoder = new FFURLInputStream(url, 0);
    FFAudioFileFormat listed;
    long frames;
    try {
      listed = decoder.streamFormat(url);
      frames = frameLength(url, listed);
    } catch (IOException | RuntimeException e) {
      decoder.close();
      throw e;
    }
    return FFAudioInputStream.open(decoder, listed, frames);
  }

  /**
   * The frame length that a reader's stream of the source reports: known only for linear PCM
   * that decodes to exactly the frames listed (Java Sound's writers need it, and a stream stops
   * at it, so a length that is not exact would cut or overstate the sound).
   */
  private static long frameLength(String url, FFAudioFileFormat listed) {
    boolean linear = Arrays.asList(PcmTargets.ENCODINGS).contains(listed.getFormat().getEncoding());
    if (!linear || listed.getFrameLength() <= 0) {
      return AudioSystem.NOT_SPECIFIED;
    }
    try {
      int frames = exactFrameLength(url);
      return frames > 0 ? frames : AudioSystem.NOT_SPECIFIED;
    } catch (IOException | UnsupportedAudioFileException e) {
      // The decoding is open already; only its length stays unknown.
      return AudioSystem.NOT_SPECIFIED;
    }
  }

  /** Whether FFmpeg opens the URL itself; it lacks Java's other protocols, such as jar:. */
  static boolean readByFFmpeg(URL url) {
    return FFMPEG_PROTOCOLS.contains(url.getProtocol().toLowerCase(Locale.ROOT));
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
