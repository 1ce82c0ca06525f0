package com.brumwald.quaversmith;

import java.io.IOException;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;

/**
 * The PCM stream that {@link FFAudioFileReader} gives out, and that {@link
 * FFFormatConversionProvider} converts by reconfiguring its decoding. Its length is not
 * specified: it lasts until the decoding ends.
 */
public final class FFAudioInputStream extends AudioInputStream {
  private final FFNativeInputStream decoder;

  private FFAudioInputStream(FFCodecInputStream converted, AudioFormat format) {
    super(converted, format, AudioSystem.NOT_SPECIFIED);
    this.decoder = converted.getSource();
  }

  /** Converts a fresh decoding to the integer PCM that a reader delivers; closes it on failure. */
  static FFAudioInputStream open(FFNativeInputStream decoder, FFAudioFileFormat listed)
      throws IOException {
    try {
      return convert(decoder, PcmTargets.decoded(listed.getFormat()));
    } catch (IOException | RuntimeException e) {
      decoder.close();
      throw e;
    }
  }

  private static FFAudioInputStream convert(FFNativeInputStream decoder, AudioFormat exact)
      throws IOException {
    return new FFAudioInputStream(new FFCodecInputStream(exact, decoder), exact);
  }

  /**
   * The same decoding in another format that the conversion delivers exactly; this stream is
   * not to be read any more.
   */
  FFAudioInputStream convertTo(AudioFormat exact) throws IOException {
    return convert(decoder, exact);
  }

  /** Whether {@link #seek} can reposition the input: a seekable file or URL. */
  public boolean isSeekable() throws IOException {
    return decoder instanceof FFURLInputStream && ((FFURLInputStream) decoder).isSeekable();
  }

  /** Moves the decoding to a position in microseconds; see {@link FFURLInputStream#seek}. */
  public void seek(long micros) throws IOException {
    if (!(decoder instanceof FFURLInputStream)) {
      throw new IOException("A stream read from an InputStream cannot seek");
    }
    synchronized (this) {
      ((FFURLInputStream) decoder).seek(micros);
      framePos = Math.round(Math.max(0, micros) / 1e6 * format.getFrameRate());
    }
  }
}
