package com.brumwald.quaversmith;

import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioFormat;

/** Stands in for the real class: its constructor refuses streams at 48000 Hz. */
public class FFAudioFileFormat extends AudioFileFormat {
  public static int made;

  public FFAudioFileFormat(
      String source,
      int codec,
      float sampleRate,
      int sampleSizeInBits,
      int channels,
      int frameSize,
      float frameRate,
      int frameLength,
      boolean bigEndian,
      long durationMicros,
      int bitRate,
      Boolean vbr,
      boolean encrypted) {
    super(
        new Type("stub", ""),
        new AudioFormat(sampleRate, 16, channels, true, bigEndian),
        frameLength);
    if (sampleRate == 48000f) {
      throw new IllegalStateException("refused " + sampleRate);
    }
    made++;
  }
}
