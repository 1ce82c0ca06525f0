package com.brumwald.quaversmith;

import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioFormat.Encoding;
import javax.sound.sampled.AudioInputStream;
import javax.sound.sampled.AudioSystem;
import javax.sound.sampled.spi.FormatConversionProvider;

/**
 * Converts the streams of {@link FFAudioFileReader} in the library, from the decoder's own
 * samples, to every PCM target that it delivers exactly as asked (see {@link PcmTargets}); other
 * streams and other targets are left to Java Sound's other converters.
 */
public class FFFormatConversionProvider extends FormatConversionProvider {
  @Override
  public Encoding[] getSourceEncodings() {
    return PcmTargets.ENCODINGS.clone();
  }

  @Override
  public Encoding[] getTargetEncodings() {
    return PcmTargets.ENCODINGS.clone();
  }

  @Override
  public Encoding[] getTargetEncodings(AudioFormat sourceFormat) {
    return PcmTargets.sourceChannels(sourceFormat) == null
        ? new Encoding[0]
        : PcmTargets.ENCODINGS.clone();
  }

  /** Every exact target of the encoding, at any rate (NOT_SPECIFIED). */
  @Override
  public AudioFormat[] getTargetFormats(Encoding targetEncoding, AudioFormat sourceFormat) {
    Integer sourceChannels = PcmTargets.sourceChannels(sourceFormat);
    List<AudioFormat> formats = new ArrayList<>();
    if (sourceChannels != null) {
      for (int size : PcmTargets.sizes(targetEncoding)) {
        for (int channels : PcmTargets.channelChoices(sourceChannels)) {
          formats.add(format(targetEncoding, size, channels, false, sourceChannels));
          if (size > 8) {
            formats.add(format(targetEncoding, size, channels, true, sourceChannels));
          }
        }
      }
    }
    return formats.toArray(new AudioFormat[0]);
  }

  private static AudioFormat format(
      Encoding encoding, int size, int channels, boolean bigEndian, int sourceChannels) {
    return PcmTargets.format(
        encoding, AudioSystem.NOT_SPECIFIED, size, channels, bigEndian, sourceChannels);
  }

  @Override
  public boolean isConversionSupported(AudioFormat targetFormat, AudioFormat sourceFormat) {
    return PcmTargets.resolve(targetFormat, sourceFormat) != null;
  }

  /** The source's rate, channels and byte order; its width where the encoding has it. */
  @Override
  public AudioInputStream getAudioInputStream(
      Encoding targetEncoding, AudioInputStream sourceStream) {
    AudioFormat source = sourceStream.getFormat();
    int size = source.getSampleSizeInBits();
    if (!PcmTargets.delivers(targetEncoding, size)) {
      size = Encoding.PCM_FLOAT.equals(targetEncoding) ? 32 : 16;
    }
    AudioFormat target =
        new AudioFormat(
            targetEncoding,
            source.getSampleRate(),
            size,
            source.getChannels(),
            AudioSystem.NOT_SPECIFIED,
            AudioSystem.NOT_SPECIFIED,
            source.isBigEndian());
    return getAudioInputStream(target, sourceStream);
  }

  @Override
  public AudioInputStream getAudioInputStream(
      AudioFormat targetFormat, AudioInputStream sourceStream) {
    if (!(sourceStream instanceof FFAudioInputStream)) {
      throw new IllegalArgumentException("Not a stream of FFAudioFileReader: " + sourceStream);
    }
    AudioFormat exact = PcmTargets.resolve(targetFormat, sourceStream.getFormat());
    if (exact == null) {
      throw new IllegalArgumentException(
          "Unsupported conversion: " + targetFormat + " from " + sourceStream.getFormat());
    }
    try {
      return ((FFAudioInputStream) sourceStream).convertTo(exact);
    } catch (IOException e) {
      throw new IllegalArgumentException(e.getMessage(), e);
    }
  }
}
