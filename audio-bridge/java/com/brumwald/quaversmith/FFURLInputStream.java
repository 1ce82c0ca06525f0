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

  /** FFmpeg's waits on the input (a stalled HTTP server, say) end within its 0.1 s poll. */
  @Override
  void stopInput(long handle) {
    interrupt(handle);
  }

  private native boolean isSeekable(long handle) throws IOException;

  private native void seek(long handle, long micros) throws IOException;

  /** Whether the input can be repositioned (a local file can, some HTTP servers cannot). */
  public synchronized boolean isSeekable() throws IOException {
    return isSeekable(liveHandle());
  }

  /**
   * Moves to the position, counted from the start of the stream's PCM: the next output is the
   * audio from there, as {@code ffmpeg -ss} decodes it. The output not yet read is dropped. A
   * negative position is the start; one past the end leaves the stream at its end. A failed
   * seek (an input that cannot be repositioned, a source gone since the open) throws and leaves
   * the stream where it was.
   */
  public synchronized void seek(long micros) throws IOException {
    long h = beginCall();
    try {
      seek(h, micros);
    } finally {
      endCall();
    }
    discardBuffered(true);
  }
}
