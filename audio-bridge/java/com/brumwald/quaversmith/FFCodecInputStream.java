package com.brumwald.quaversmith;

import java.io.IOException;
import java.io.InputStream;
import javax.sound.sampled.AudioFormat;

/**
 * A decoding stream converted to a PCM format: the rate, channels, sample size, signedness and
 * byte order of the target. Reading goes on from where the stream stood; what it had decoded in
 * its old format and not yet given out is dropped. The bytes are exactly the target's where
 * {@link FFFormatConversionProvider} offers the target; the provider is the usual way here.
 */
public class FFCodecInputStream extends InputStream {
  private final FFNativeInputStream source;
  private final int droppedBytes;

  /**
   * Converts the source; a failed conversion leaves it as it was and throws an IOException.
   */
  public FFCodecInputStream(AudioFormat target, FFNativeInputStream source) throws IOException {
    this.source = source;
    synchronized (source) {
      // The target's methods are called from the library, and may be anyone's.
      long h = source.beginCall();
      try {
        open(target, h);
      } finally {
        source.endCall();
      }
      droppedBytes = source.discardBuffered(false);
    }
  }

  private static native long open(AudioFormat target, long handle) throws IOException;

  /** The stream whose output this converts. */
  public FFNativeInputStream getSource() {
    return source;
  }

  /** What the source had decoded in its old format, not read, and dropped. */
  int droppedBytes() {
    return droppedBytes;
  }

  @Override
  public int read() throws IOException {
    return source.read();
  }

  @Override
  public int read(byte[] b, int off, int len) throws IOException {
    return source.read(b, off, len);
  }

  @Override
  public int available() {
    return source.available();
  }

  @Override
  public void close() throws IOException {
    source.close();
  }
}
