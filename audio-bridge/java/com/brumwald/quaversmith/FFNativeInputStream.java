package com.brumwald.quaversmith;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.util.Objects;
import java.util.logging.Logger;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.UnsupportedAudioFileException;

/**
 * The common base of the decoding streams. The library writes each call's output into {@link
 * #nativeBuffer} and leaves it between position 0 and the limit, asks for room with {@link
 * #setNativeBufferCapacity}, and reports through {@link #logWarning}. It looks these methods up
 * once, on the class of the first stream it decodes, and uses them for every stream after it:
 * they are final, so that the ids found on any subclass are this class's own.
 *
 * <p>Subclasses may add behaviour around reading and closing; what the library reaches (the
 * buffers, the handle and the natives that take it) stays out of their reach, so no subclass
 * can hand the library memory it may not write or a stream it has freed.
 *
 * <p>The stream's methods are synchronized: the library serves one call of a stream at a time,
 * and a stream that is closed or has failed never reaches it again. {@link #close} alone may
 * come from any thread at any time: it stops the input first, so that a call waiting on it ends,
 * and frees the native stream once no call is in it.
 */
public abstract class FFNativeInputStream extends InputStream {
  /**
   * The buffer of the last stream closed, for the next one to grow into: direct memory is
   * returned only when the collector finds its buffer, so streams opened and closed one after
   * another would otherwise each leave theirs waiting. Buffers above this size are not kept.
   * (A plain lock: an atomic reference would set up method handles, milliseconds at the first
   * open.)
   */
  private static final Object SPARE_LOCK = new Object();

  private static ByteBuffer spare;

  private static final int MAX_SPARE_BYTES = 1 << 20;

  /** Direct; holds the output of the last fill call between position 0 and the limit. */
  ByteBuffer nativeBuffer = ByteBuffer.allocateDirect(0);

  /** What {@link #setNativeBufferCapacity} gave {@link #nativeBuffer}: only that is kept spare. */
  private ByteBuffer grown;

  /** Written under the lock; read without it only by {@link #close}, to stop the input. */
  private volatile long handle;

  private boolean endOfStream;
  private IOException failure;

  /** Lets one {@link #close} through: the only one that touches the handle without the lock. */
  private final Object closeGate = new Object();

  /** Set when {@link #close} begins: a call that it cuts short, and every later one, fails. */
  private volatile boolean closing;

  /** Set when {@link #close} has the lock: what is opened from then on is freed at once. */
  private boolean closed;

  /** A native call is in progress, on the thread that holds the lock. */
  private boolean inCall;

  /** Takes the handle that the subclass's open returned; 0 means that no stream was opened. */
  final synchronized void setHandle(long handle) throws IOException {
    if (handle == 0) {
      throw new IOException("The stream could not be opened");
    }
    this.handle = handle;
    if (closed) {
      // A subclass let the stream out during its open, and it was closed there.
      release();
      throw new IOException("Stream closed");
    }
  }

  /**
   * Decodes the next output into {@link #nativeBuffer}.
   *
   * @return more than 0 when output was placed, 0 at the end of the stream
   */
  abstract int fillNativeBuffer(long handle) throws IOException, UnsupportedAudioFileException;

  /** Frees the native stream; called once, with no other call of the stream in progress. */
  abstract void close(long handle);

  /** Makes the library's reads of the stream's input end at once, from now on; 0 is no stream. */
  static native void interrupt(long handle);

  /**
   * Makes the decoding stop waiting on its input. Called by {@link #close} on its own thread
   * before it waits for a call in progress, with the handle (0 while the stream is being
   * opened), which stays valid until this returns.
   */
  void stopInput(long handle) throws IOException {}

  private static native FFAudioFileFormat streamFormat(long handle, String source)
      throws IOException;

  /** The listing of the stream being decoded, as if its source were listed. */
  final synchronized FFAudioFileFormat streamFormat(String source) throws IOException {
    return streamFormat(liveHandle(), source);
  }

  private static native AudioFileFormat[] containerFormats(long handle)
      throws IOException, UnsupportedAudioFileException;

  /** Every audio stream of the container being decoded, as a listing from memory gives them. */
  final synchronized AudioFileFormat[] containerFormats()
      throws IOException, UnsupportedAudioFileException {
    return containerFormats(liveHandle());
  }

  /** Whether the decoding gives any output: the first is decoded, and kept for reading. */
  final synchronized boolean yieldsOutput() throws IOException {
    return fill();
  }

  /**
   * Makes {@link #nativeBuffer} hold at least {@code capacity} bytes, keeping its bytes. Locked
   * as the reads are, so that a call from another thread cannot replace the buffer under one.
   */
  protected final synchronized int setNativeBufferCapacity(int capacity) {
    if (capacity > nativeBuffer.capacity()) {
      ByteBuffer larger = takeSpare(capacity);
      if (larger == null) {
        larger = ByteBuffer.allocateDirect(capacity);
      }
      ByteBuffer old = nativeBuffer.duplicate();
      old.clear();
      larger.put(old);
      larger.clear();
      nativeBuffer = larger;
      grown = larger;
    }
    return nativeBuffer.capacity();
  }

  private static ByteBuffer takeSpare(int capacity) {
    synchronized (SPARE_LOCK) {
      ByteBuffer taken = spare != null && spare.capacity() >= capacity ? spare : null;
      if (taken != null) {
        spare = null;
      }
      return taken;
    }
  }

  /** Keeps a closed stream's buffer unless a larger one is kept. */
  private static void offerSpare(ByteBuffer buffer) {
    synchronized (SPARE_LOCK) {
      int size = buffer.capacity();
      if (size <= MAX_SPARE_BYTES && (spare == null || spare.capacity() < size)) {
        buffer.clear();
        spare = buffer;
      }
    }
  }

  protected final void logWarning(String message) {
    Log.LOGGER.warning(message);
  }

  protected final void logFine(String message) {
    Log.LOGGER.fine(message);
  }

  /** Made at the first log call: setting up logging takes tens of ms, which no open should pay. */
  private static final class Log {
    static final Logger LOGGER = Logger.getLogger(FFNativeInputStream.class.getName());
  }

  /**
   * The handle of the open stream; an IOException once it is closed or has failed, and from
   * inside a call of the library (its source reading the stream, say), which serves one call of
   * a stream at a time and is writing the buffer that a read would take.
   */
  final synchronized long liveHandle() throws IOException {
    if (handle == 0 || closing) {
      throw new IOException("Stream closed");
    }
    if (inCall) {
      throw new IOException("Stream called again from inside its own call");
    }
    if (failure != null) {
      throw new IOException("Stream failed: " + failure.getMessage(), failure);
    }
    return handle;
  }

  /**
   * The handle for a native call that may wait on the input or call back into Java code; under
   * the lock, with {@link #endCall} in a finally block after the call.
   */
  final long beginCall() throws IOException {
    long h = liveHandle();
    inCall = true;
    return h;
  }

  /**
   * Ends a call of {@link #beginCall}. A close during the call voids what the call gave or
   * threw: then this throws "Stream closed", and frees the stream if the close came from
   * inside the call (from a callback on this thread), which could not free it then.
   */
  final void endCall() throws IOException {
    inCall = false;
    if (closed) {
      release();
    }
    if (closing) {
      throw new IOException("Stream closed");
    }
  }

  /**
   * Drops the output decoded but not yet read: after a seek or a conversion it belongs to
   * another position or format. After a seek the stream may have more to give.
   *
   * @return the number of bytes dropped
   */
  final synchronized int discardBuffered(boolean mayContinue) {
    int dropped = nativeBuffer.remaining();
    nativeBuffer.limit(0);
    if (mayContinue) {
      endOfStream = false;
    }
    return dropped;
  }

  @Override
  public synchronized int read() throws IOException {
    byte[] one = new byte[1];
    return read(one, 0, 1) == 1 ? one[0] & 0xff : -1;
  }

  @Override
  public synchronized int read(byte[] b, int off, int len) throws IOException {
    Objects.checkFromIndexSize(off, len, b.length);
    liveHandle();
    if (len == 0) {
      return 0;
    }
    // What one decoding gave, and no more: a failure of the next then reaches the caller after
    // every byte decoded before it.
    if (!fill()) {
      return -1;
    }
    int n = Math.min(len, nativeBuffer.remaining());
    nativeBuffer.get(b, off, n);
    return n;
  }

  @Override
  public synchronized int available() {
    return handle == 0 || closing || failure != null || endOfStream
        ? 0
        : nativeBuffer.remaining();
  }

  /**
   * Closes the stream, from any thread: a read or seek that waits on the input, on another
   * thread, ends with an IOException, and the native stream is freed once it has left the
   * library. Only the first call does anything.
   */
  @Override
  public void close() throws IOException {
    synchronized (closeGate) {
      if (closing) {
        return;
      }
      closing = true;
    }
    try {
      stopInput(handle);
    } finally {
      synchronized (this) {
        closed = true;
        // Else closed from inside a call, which frees the stream as it ends.
        if (!inCall) {
          release();
        }
      }
    }
  }

  /** Frees the native stream, if there is one; under the lock, with no call in progress. */
  private void release() {
    long h = handle;
    if (h == 0) {
      return;
    }
    handle = 0;
    close(h);
    if (grown != null && grown == nativeBuffer) {
      offerSpare(grown);
    }
    grown = null;
    nativeBuffer = ByteBuffer.allocateDirect(0);
  }

  /** True when decoded bytes are waiting in {@link #nativeBuffer}. */
  private boolean fill() throws IOException {
    while (!nativeBuffer.hasRemaining()) {
      if (endOfStream) {
        return false;
      }
      int n;
      long h = beginCall();
      try {
        n = fillNativeBuffer(h);
      } catch (IOException e) {
        failure = e;
        throw e;
      } catch (UnsupportedAudioFileException e) {
        failure = new IOException(e.getMessage(), e);
        throw failure;
      } catch (RuntimeException | Error e) {
        failure = new IOException(e.toString(), e);
        throw e;
      } finally {
        endCall();
      }
      if (n < 0) {
        failure = new IOException("Decoding failed (" + n + ")");
        throw failure;
      }
      if (n == 0) {
        endOfStream = true;
        nativeBuffer.limit(0);
      }
      // Otherwise the library has left this call's output between position 0 and the limit.
    }
    return true;
  }
}
