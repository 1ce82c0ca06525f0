package com.brumwald.quaversmith;

import java.io.IOException;
import java.util.Objects;
import javax.sound.sampled.UnsupportedAudioFileException;

/**
 * Decodes an audio stream that FFmpeg reads itself, from a local path or a URL that its
 * protocols open. The output is the decoder's own: its rate, channels and sample format,
 * interleaved, in the machine's byte order (24 coded bits in three bytes), until a {@link
 * FFCodecInputStream} converts it.
 */
public class FFURLInputStream extends FFNativeInputStream {
  /**
   * Opens the {@code streamIndex}-th audio stream of the source, counted from 0, or FFmpeg's
   * best audio stream for a negative index.
   */
  public FFURLInputStream(String url, int streamIndex)
      throws IOException, UnsupportedAudioFileException {
    Objects.requireNonNull(url, "url");
    NativeLibrary.require();
    setHandle(open(url, streamIndex));
  }

  private static native long open(String url, int streamIndex)
      throws IOException, UnsupportedAudioFileException;

  @Override
  native int fillNativeBuffer(long handle) throws IOException, UnsupportedAudioFileException;

  @Override
  native void close(long handle);

  private native boolean isSeekable(long handle) throws IOException;

  private native void seek(long handle, long micros) throws IOException;

  /** Whether the input can be repositioned (a local file can, some HTTP servers cannot). */
  public synchronized boolean isSeekable() throws IOException {
    return isSeekable(liveHandle());
  }

  /**
   * Moves to the packet at (or, when moving back, before) the position; decoding goes on from
   * there. The output not yet read is dropped. A failed seek leaves the stream where it was.
   */
  public synchronized void seek(long micros) throws IOException {
    seek(liveHandle(), micros);
    discardBuffered(true);
  }
}
