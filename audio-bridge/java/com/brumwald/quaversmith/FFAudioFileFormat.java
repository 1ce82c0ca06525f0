package com.brumwald.quaversmith;

import java.util.HashMap;
import java.util.Locale;
import java.util.Map;
import javax.sound.sampled.AudioFileFormat;
import javax.sound.sampled.AudioFormat;
import javax.sound.sampled.AudioSystem;

/**
 * One audio stream of a container as FFmpeg sees it. Values that FFmpeg does not know are
 * {@link AudioSystem#NOT_SPECIFIED}.
 */
public class FFAudioFileFormat extends AudioFileFormat {
  /** Java Sound's key for the bit rate in bits per second, an Integer. */
  public static final String BIT_RATE = "bitrate";
  /** Java Sound's key for the duration in microseconds, a Long. */
  public static final String DURATION = "duration";
  /** Java Sound's key for a variable bit rate, a Boolean. */
  public static final String VBR = "vbr";
  /** FFmpeg's codec id of the stream, an Integer. */
  public static final String CODEC = "codec";
  /** Whether the stream is encrypted, a Boolean. */
  public static final String ENCRYPTED = "encrypted";

  /** FFmpeg's container formats reached through this library, named after the source. */
  public static final Type FFMPEG = new Type("FFmpeg", "");

  // FFmpeg codec ids, unchanged since long before 5.1.
  private static final int PCM_FIRST = 0x10000;
  private static final int PCM_MULAW = 0x10006;
  private static final int PCM_ALAW = 0x10007;

  private final String source;
  private final int codec;
  private final long durationMicros;
  private final int bitRate;
  private final Boolean vbr;
  private final boolean encrypted;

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
        typeOf(source),
        new AudioFormat(
            encodingOf(codec),
            sampleRate,
            sampleSizeInBits,
            channels,
            frameSize,
            frameRate,
            bigEndian,
            formatProperties(bitRate, vbr)),
        frameLength,
        fileProperties(codec, durationMicros, bitRate, vbr, encrypted));
    this.source = source;
    this.codec = codec;
    this.durationMicros = durationMicros;
    this.bitRate = bitRate;
    this.vbr = vbr;
    this.encrypted = encrypted;
  }

  /** The path or URL that was listed, or null for a listing from bytes in memory. */
  public String getSource() {
    return source;
  }

  public int getCodecId() {
    return codec;
  }

  /** Duration in microseconds, -1 when unknown. */
  public long getDurationMicros() {
    return durationMicros;
  }

  /** Bit rate in bits per second; 0 or -1 when unknown. */
  public int getBitRate() {
    return bitRate;
  }

  /** Null when FFmpeg does not say. */
  public Boolean isVariableBitRate() {
    return vbr;
  }

  public boolean isEncrypted() {
    return encrypted;
  }

  private static Type typeOf(String source) {
    if (source == null) {
      return FFMPEG;
    }
    String name = source;
    int query = name.indexOf('?');
    if (query >= 0) {
      name = name.substring(0, query);
    }
    int slash = name.lastIndexOf('/');
    int dot = name.lastIndexOf('.');
    if (dot <= slash + 1 || dot == name.length() - 1) {
      return FFMPEG;
    }
    return new Type("FFmpeg", name.substring(dot + 1).toLowerCase(Locale.ROOT));
  }

  static AudioFormat.Encoding encodingOf(int codec) {
    switch (codec) {
      case PCM_FIRST: // s16le
      case 0x10001: // s16be
      case 0x10004: // s8
      case 0x10008: // s32le
      case 0x10009: // s32be
      case 0x1000c: // s24le
      case 0x1000d: // s24be
        return AudioFormat.Encoding.PCM_SIGNED;
      case 0x10002: // u16le
      case 0x10003: // u16be
      case 0x10005: // u8
      case 0x1000a: // u32le
      case 0x1000b: // u32be
      case 0x1000e: // u24le
      case 0x1000f: // u24be
        return AudioFormat.Encoding.PCM_UNSIGNED;
      case 0x10014: // f32be
      case 0x10015: // f32le
      case 0x10016: // f64be
      case 0x10017: // f64le
        return AudioFormat.Encoding.PCM_FLOAT;
      case PCM_MULAW:
        return AudioFormat.Encoding.ULAW;
      case PCM_ALAW:
        return AudioFormat.Encoding.ALAW;
      case 0x15001:
        return new AudioFormat.Encoding("MPEG1L3");
      case 0x15002:
        return new AudioFormat.Encoding("AAC");
      case 0x15005:
        return new AudioFormat.Encoding("VORBIS");
      case 0x1500c:
        return new AudioFormat.Encoding("FLAC");
      case 0x15010:
        return new AudioFormat.Encoding("ALAC");
      case 0x1503c:
        return new AudioFormat.Encoding("OPUS");
      default:
        return new AudioFormat.Encoding("FFMPEG_CODEC_0x" + Integer.toHexString(codec));
    }
  }

  private static Map<String, Object> formatProperties(int bitRate, Boolean vbr) {
    Map<String, Object> properties = new HashMap<>();
    if (bitRate > 0) {
      properties.put(BIT_RATE, bitRate);
    }
    if (vbr != null) {
      properties.put(VBR, vbr);
    }
    return properties;
  }

  private static Map<String, Object> fileProperties(
      int codec, long durationMicros, int bitRate, Boolean vbr, boolean encrypted) {
    Map<String, Object> properties = formatProperties(bitRate, vbr);
    if (durationMicros > 0) {
      properties.put(DURATION, durationMicros);
    }
    properties.put(CODEC, codec);
    properties.put(ENCRYPTED, encrypted);
    return properties;
  }
}
