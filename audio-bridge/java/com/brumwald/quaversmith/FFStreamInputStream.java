package com.brumwald.quaversmith;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.util.Objects;
import javax.sound.sampled.UnsupportedAudioFileException;

/**
 * Decodes an audio stream whose bytes come from a Java InputStream, read from the start and
 * never repositioned: containers that need to go back (an MP4 whose index comes last) can be
 * read this way only within the {@link #READ_BUFFER_SIZE} bytes that the input keeps. The
 * output is as {@link FFURLInputStream}'s.
 */
public class FFStreamInputStream extends FFNativeInputStream {
  /** The most bytes that one read of the library takes. */
  public static final int READ_BUFFER_SIZE = 32768;

  /** Direct; {@link #fillReadBuffer} places the next input bytes at its start. */
  final ByteBuffer readBuffer = ByteBuffer.allocateDirect(READ_BUFFER_SIZE);

  private final InputStream source;
  private final byte[] chunk = new byte[READ_BUFFER_SIZE];

  /** Opens the {@code streamIndex}-th audio stream of the bytes, as {@link FFURLInputStream}. */
  public FFStreamInputStream(InputStream source, int streamIndex)
      throws IOException, UnsupportedAudioFileException {
    this.source = Objects.requireNonNull(source, "source");
    NativeLibrary.require();
    setHandle(open(streamIndex));
  }

  private native long open(int streamIndex) throws IOException, UnsupportedAudioFileException;

  @Override
  native int fillNativeBuffer(long handle) throws IOException, UnsupportedAudioFileException;

  @Override
  native void close(long handle);

  /**
   * Called by the library for more input: places the next bytes at the start of {@link
   * #readBuffer}. Locked as the reads are, so that a call from another thread cannot change the
   * buffer while the library copies from it.
   *
   * @return their number, 0 or less at the end of the input
   */
  protected final synchronized int fillReadBuffer() throws IOException {
    int n = source.read(chunk, 0, Math.min(chunk.length, readBuffer.capacity()));
    if (n > 0) {
      readBuffer.clear();
      readBuffer.put(chunk, 0, n);
    }
    return n;
  }

  /** Closes the source: that ends a read of the library that waits in it. */
  @Override
  void stopInput(long handle) throws IOException {
    interrupt(handle);
    source.close();
  }
}
