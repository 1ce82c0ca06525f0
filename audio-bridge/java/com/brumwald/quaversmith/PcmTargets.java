package com.brumwald.quaversmith;

import java.util.Map;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioFormat.Encoding;
import javax.sound.sampled.AudioSystem;

/**
 * The PCM formats that the conversion delivers exactly as asked: signed or unsigned integers of
 * 8, 16, 24 or 32 bits, floats of 32 or 64 bits, in either byte order, at any whole sample rate,
 * in mono, in stereo or in the source's own channels.
 */
final class PcmTargets {
  /**
   * Marks the formats of this provider's streams, with the channel count of the decoded
   * stream, which decides the channel counts a conversion delivers.
   */
  static final String SOURCE_CHANNELS = "quaversmith.sourceChannels";

  static final Encoding[] ENCODINGS = {
    Encoding.PCM_SIGNED, Encoding.PCM_UNSIGNED, Encoding.PCM_FLOAT
  };

  private static final int[] INTEGER_SIZES = {8, 16, 24, 32};
  private static final int[] FLOAT_SIZES = {32, 64};

  private PcmTargets() {}

  static int[] sizes(Encoding encoding) {
    if (Encoding.PCM_FLOAT.equals(encoding)) {
      return FLOAT_SIZES.clone();
    }
    if (Encoding.PCM_SIGNED.equals(encoding) || Encoding.PCM_UNSIGNED.equals(encoding)) {
      return INTEGER_SIZES.clone();
    }
    return new int[0];
  }

  static boolean delivers(Encoding encoding, int sampleSize) {
    for (int size : sizes(encoding)) {
      if (size == sampleSize) {
        return true;
      }
    }
    return false;
  }

  /** The decoded stream's channel count for a format of this provider's streams, else null. */
  static Integer sourceChannels(AudioFormat format) {
    Object channels = format.getProperty(SOURCE_CHANNELS);
    return channels instanceof Integer ? (Integer) channels : null;
  }

  static int[] channelChoices(int sourceChannels) {
    if (sourceChannels == 1 || sourceChannels == 2) {
      return new int[] {1, 2};
    }
    return new int[] {sourceChannels, 1, 2};
  }

  static AudioFormat format(
      Encoding encoding,
      float rate,
      int size,
      int channels,
      boolean bigEndian,
      int sourceChannels) {
    return new AudioFormat(
        encoding,
        rate,
        size,
        channels,
        channels * (size / 8),
        rate,
        bigEndian,
        Map.of(SOURCE_CHANNELS, sourceChannels));
  }

  /**
   * The exact format that converting a stream of format {@code source} to {@code target}
   * delivers, the target's unspecified fields taking the source's values; null when the
   * conversion would deliver anything else.
   */
  static AudioFormat resolve(AudioFormat target, AudioFormat source) {
    Integer sourceChannels = sourceChannels(source);
    Encoding encoding = target.getEncoding();
    if (sourceChannels == null || encoding == null) {
      return null;
    }
    int size = orSource(target.getSampleSizeInBits(), source.getSampleSizeInBits());
    int channels = orSource(target.getChannels(), source.getChannels());
    float rate = target.getSampleRate();
    if (rate == AudioSystem.NOT_SPECIFIED) {
      rate = source.getSampleRate();
    }
    boolean channelsDelivered = false;
    for (int c : channelChoices(sourceChannels)) {
      channelsDelivered |= c == channels;
    }
    // The library rounds the rate to a whole number of hertz.
    boolean rateDelivered = rate >= 1 && rate < Integer.MAX_VALUE && rate == Math.rint(rate);
    if (!delivers(encoding, size) || !channelsDelivered || !rateDelivered) {
      return null;
    }
    AudioFormat exact =
        format(encoding, rate, size, channels, target.isBigEndian(), sourceChannels);
    boolean frameDelivered =
        (target.getFrameSize() == AudioSystem.NOT_SPECIFIED
                || target.getFrameSize() == exact.getFrameSize())
            && (target.getFrameRate() == AudioSystem.NOT_SPECIFIED
                || target.getFrameRate() == exact.getFrameRate());
    return frameDelivered ? exact : null;
  }

  private static int orSource(int value, int sourceValue) {
    return value == AudioSystem.NOT_SPECIFIED ? sourceValue : value;
  }

  /**
   * What a reader's stream delivers before any conversion: integer PCM that a standard line
   * plays, at the source's own rate and channels; the source's width (rounded up to whole
   * bytes) for linear PCM and lossless codecs, 16 bits for the rest.
   */
  static AudioFormat decoded(AudioFormat listed) {
    String name = listed.getEncoding().toString();
    boolean exactWidth =
        Encoding.PCM_SIGNED.equals(listed.getEncoding())
            || Encoding.PCM_UNSIGNED.equals(listed.getEncoding())
            || name.equals("FLAC")
            || name.equals("ALAC");
    int bits = listed.getSampleSizeInBits();
    int size = 16;
    if (exactWidth && bits > 0 && bits <= 32) {
      size = (bits + 7) / 8 * 8;
    }
    Encoding encoding =
        size == 8 && Encoding.PCM_UNSIGNED.equals(listed.getEncoding())
            ? Encoding.PCM_UNSIGNED
            : Encoding.PCM_SIGNED;
    int channels = listed.getChannels();
    return format(encoding, listed.getSampleRate(), size, channels, false, channels);
  }
}
