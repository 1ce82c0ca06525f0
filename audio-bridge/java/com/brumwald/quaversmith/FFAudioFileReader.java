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

  // What opening a decoding of an InputStream may read before it is accepted (beyond this it
  // is declined, and the stream reset): the stream information search, which FFmpeg holds to
  // 8192 bytes and 5 seconds of input, and the first output. A leading ID3v2 tag (cover art)
  // adds its own size.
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
   * The number of frames that decoding the first audio stream of a local file yields,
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
   * Lists a stream that supports mark and reset from its first {@link #MAX_BUFFER_BYTES} bytes,
   * or, when they hold no audio that FFmpeg finds (a large tag before it), from a decoding
   * opened where the stream stands; the stream is reset afterwards, whatever the outcome.
   */
  public FFAudioFileFormat[] getAudioFileFormats(InputStream stream)
      throws IOException, UnsupportedAudioFileException {
    byte[] head = readHead(stream);
    try {
      return listHead(head);
    } catch (UnsupportedAudioFileException noAudioInHead) {
      MarkedInput input = new MarkedInput(stream, openLimit(head));
      FFAudioFileFormat[] formats =
          onDecoding(
              input,
              decoder -> {
                requireOutput(decoder, noAudioInHead);
                FFAudioFileFormat[] all = asFormats(decoder.containerFormats());
                decoder.close();
                return all;
              });
      input.putBack(null);
      return formats;
    }
  }

  /** The first bytes of a stream that supports mark and reset, which is reset afterwards. */
  private static byte[] readHead(InputStream stream)
      throws IOException, UnsupportedAudioFileException {
    Objects.requireNonNull(stream, "stream");
    NativeLibrary.require();
    if (!stream.markSupported()) {
      throw new IOException("mark/reset not supported");
    }
    stream.mark(MAX_BUFFER_BYTES);
    try {
      return stream.readNBytes(MAX_BUFFER_BYTES);
    } finally {
      stream.reset();
    }
  }

  private static FFAudioFileFormat[] listHead(byte[] head)
      throws IOException, UnsupportedAudioFileException {
    ByteBuffer buffer = ByteBuffer.allocateDirect(head.length);
    buffer.put(head).flip();
    return asFormats(getAudioFileFormatsFromBuffer(buffer));
  }

  /** How far a decoding may read a stream that begins with these bytes before it is accepted. */
  static int openLimit(byte[] head) {
    // An ID3v2 header: "ID3", version, flags (bit 4: a footer follows), a 28-bit size.
    if (head.length < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3') {
      return OPEN_MARK_LIMIT;
    }
    int size = 0;
    for (int i = 6; i < 10; i++) {
      size = size << 7 | head[i] & 0x7f;
    }
    int footer = (head[5] & 0x10) != 0 ? 10 : 0;
    return OPEN_MARK_LIMIT + 10 + size + footer;
  }

  /** What a decoding opened on a marked stream gives. */
  private interface Opening<T> {
    T open(FFStreamInputStream decoder) throws IOException, UnsupportedAudioFileException;
  }

  /**
   * Opens a decoding of the stream from where it is marked and hands it to {@code opening};
   * when either fails, or reads past the mark's limit, the decoding is closed and the stream
   * put back for Java Sound's other readers.
   */
  private static <T> T onDecoding(MarkedInput input, Opening<T> opening)
      throws IOException, UnsupportedAudioFileException {
    FFStreamInputStream decoder = null;
    Exception declined;
    try {
      decoder = new FFStreamInputStream(input, 0);
      T opened = opening.open(decoder);
      if (!input.exceeded()) {
        return opened;
      }
      declined =
          new UnsupportedAudioFileException(
              "The decoding needs more of the stream than it can be reset for");
    } catch (UnsupportedAudioFileException | IOException | RuntimeException e) {
      declined = e;
    }
    if (decoder != null) {
      decoder.close();
    }
    input.putBack(declined);
    if (declined instanceof UnsupportedAudioFileException) {
      throw (UnsupportedAudioFileException) declined;
    }
    if (declined instanceof IOException) {
      throw (IOException) declined;
    }
    throw (RuntimeException) declined;
  }

  /**
   * Where the first bytes held no audio for the listing, the decoding must show some: its first
   * output is decoded, and kept for reading.
   */
  private static void requireOutput(
      FFStreamInputStream decoder, UnsupportedAudioFileException noAudioInHead)
      throws IOException, UnsupportedAudioFileException {
    if (noAudioInHead != null && !decoder.yieldsOutput()) {
      throw noAudioInHead;
    }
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
   * it stands (see {@link #getAudioFileFormats(InputStream)}); refused, the stream is reset for
   * the next reader.
   */
  @Override
  public AudioInputStream getAudioInputStream(InputStream stream)
      throws UnsupportedAudioFileException, IOException {
    byte[] head = readHead(stream);
    try {
      return decodeMarked(stream, head, listHead(head)[0], null);
    } catch (UnsupportedAudioFileException noAudioInHead) {
      return decodeMarked(stream, head, null, noAudioInHead);
    }
  }

  /**
   * The decoding of a stream whose first bytes are the head: as listed, or, where the listing
   * of the head found no audio, as the decoding finds it.
   */
  private static AudioInputStream decodeMarked(
      InputStream stream,
      byte[] head,
      FFAudioFileFormat listed,
      UnsupportedAudioFileException noAudioInHead)
      throws IOException, UnsupportedAudioFileException {
    MarkedInput input = new MarkedInput(stream, openLimit(head));
    AudioInputStream decoded =
        onDecoding(
            input,
            decoder -> {
              FFAudioFileFormat format = listed != null ? listed : decoder.streamFormat(null);
              // Converted before the first output, which the check below keeps for reading.
              AudioInputStream pcm =
                  FFAudioInputStream.open(decoder, format, AudioSystem.NOT_SPECIFIED);
              requireOutput(decoder, noAudioInHead);
              return pcm;
            });
    input.accept();
    return decoded;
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
    // The check opens the source again: a server would be asked twice (and one that serves a
    // single connection never answers), a named pipe would lose the bytes read by the check.
    if (!linear || listed.getFrameLength() <= 0 || !new File(url).isFile()) {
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
