package com.brumwald.quaversmith.bench;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.HexFormat;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.UnsupportedAudioFileException;

/**
 * Decodes a file through Java Sound alone, with whichever providers the class path holds:
 * {@code AudioSystem.getAudioInputStream(file)}, converted to 16-bit signed little-endian PCM at
 * the stream's own rate and channels, read to the end. Prints the line the C++ reference loop
 * prints ({@code bytes=N decode_ms=T [md5=H]}), or {@code declined: why} with exit status 3 when
 * no provider decodes the file or converts its stream. The clock starts once Java Sound has
 * loaded its providers, with any native library of theirs, as the C++ loop's clock starts once
 * its libraries are linked.
 */
public final class DecodeBench {
  private static final int DECLINED = 3;
  private static final int READ_FRAMES = 16384;

  private DecodeBench() {}

  public static void main(String[] args) throws IOException, NoSuchAlgorithmException {
    boolean md5 = args.length == 2 && args[0].equals("--md5");
    if (args.length != (md5 ? 2 : 1)) {
      System.err.println("usage: DecodeBench [--md5] FILE");
      System.exit(2);
    }
    File file = new File(args[args.length - 1]);
    MessageDigest digest = md5 ? MessageDigest.getInstance("MD5") : null;
    loadProviders();

    long start = System.nanoTime();
    long bytes;
    try (AudioInputStream pcm = openPcm(file)) {
      bytes = readAll(pcm, digest, pcm.getFormat().getFrameSize());
    } catch (UnsupportedAudioFileException | IllegalArgumentException e) {
      System.out.println("declined: " + e.getMessage());
      System.exit(DECLINED);
      return;
    }
    double millis = (System.nanoTime() - start) / 1e6;

    StringBuilder line = new StringBuilder();
    line.append("bytes=").append(bytes).append(String.format(" decode_ms=%.1f", millis));
    if (digest != null) {
      line.append(" md5=").append(HexFormat.of().formatHex(digest.digest()));
    }
    System.out.println(line);
  }

  /** Java Sound loads every file reader to ask it about a source; none reads an empty one. */
  private static void loadProviders() {
    try {
      AudioSystem.getAudioFileFormat(new ByteArrayInputStream(new byte[0]));
    } catch (UnsupportedAudioFileException | IOException expected) {
      // the readers are loaded, which is all this is for
    }
  }

  private static AudioInputStream openPcm(File file)
      throws UnsupportedAudioFileException, IOException {
    AudioInputStream source = AudioSystem.getAudioInputStream(file);
    AudioFormat format = source.getFormat();
    AudioFormat target =
        new AudioFormat(
            AudioFormat.Encoding.PCM_SIGNED,
            format.getSampleRate(),
            16,
            format.getChannels(),
            2 * format.getChannels(),
            format.getSampleRate(),
            false);
    if (format.matches(target)) {
      return source;
    }
    if (!AudioSystem.isConversionSupported(target, format)) {
      source.close();
      throw new IllegalArgumentException("no conversion from " + format + " to " + target);
    }
    return AudioSystem.getAudioInputStream(target, source);
  }

  private static long readAll(InputStream in, MessageDigest digest, int frameSize)
      throws IOException {
    byte[] buffer = new byte[READ_FRAMES * Math.max(frameSize, 1)];
    long total = 0;
    for (int n; (n = in.read(buffer)) >= 0; ) {
      total += n;
      if (digest != null) {
        digest.update(buffer, 0, n);
      }
    }
    return total;
  }
}
