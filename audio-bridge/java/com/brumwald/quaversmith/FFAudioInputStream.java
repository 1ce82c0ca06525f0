package com.brumwald.quaversmith;

import java.io.IOException;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;

/**
 * The PCM stream that {@link FFAudioFileReader} gives out, and that {@link
 * FFFormatConversionProvider} converts by reconfiguring its decoding. Its frame length is known
 * only where the decoding yields exactly that many frames (linear PCM read from a local file
 * whose data ends where its header says), and kept by conversions that keep the rate;
 * otherwise it is not specified, and the stream lasts until the decoding ends.
 */
public final class FFAudioInputStream extends AudioInputStream {
  private final FFNativeInputStream decoder;

  private FFAudioInputStream(FFCodecInputStream converted, AudioFormat format, long frames) {
    super(converted, format, frames);
    this.decoder = converted.getSource();
  }

  /**
   * Converts a fresh decoding to the integer PCM that a reader delivers; closes it on failure.
   *
   * @param frames what the decoding yields, or NOT_SPECIFIED
   */
  static FFAudioInputStream open(FFNativeInputStream decoder, FFAudioFileFormat listed, long frames)
      throws IOException {
    try {
      AudioFormat exact = PcmTargets.decoded(listed.getFormat());
      return new FFAudioInputStream(new FFCodecInputStream(exact, decoder), exact, frames);
    } catch (IOException | RuntimeException e) {
      decoder.close();
      throw e;
    }
  }

  /**
   * The same decoding in another format that the conversion delivers exactly; this stream is
   * not to be read any more. The frames still to come keep their number at the same rate.
   */
  FFAudioInputStream convertTo(AudioFormat exact) throws IOException {
    synchronized (this) {
      FFCodecInputStream converted = new FFCodecInputStream(exact, decoder);
      long left = AudioSystem.NOT_SPECIFIED;
      if (frameLength != AudioSystem.NOT_SPECIFIED
          && exact.getSampleRate() == format.getSampleRate()) {
        left = frameLength - framePos - converted.droppedBytes() / format.getFrameSize();
      }
      return new FFAudioInputStream(converted, exact, Math.max(left, AudioSystem.NOT_SPECIFIED));
    }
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
