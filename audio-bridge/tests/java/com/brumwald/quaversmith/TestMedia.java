package com.brumwald.quaversmith;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** The media that the test fixture made with ffmpeg, and ffprobe's account of them. */
final class TestMedia {
  private TestMedia() {}

  static File file(String name) {
    File file = new File(System.getProperty("quaversmith.media"), name);
    if (!file.isFile()) {
      throw new IllegalStateException("missing test media " + file);
    }
    return file;
  }

  /** What the ffmpeg command line writes to its standard output: ffmpeg -v error ARGS. */
  static byte[] ffmpeg(String... args) throws IOException, InterruptedException {
    return ffmpegFed(null, args);
  }

  /** The same with the file's bytes on its standard input, as `cat FILE | ffmpeg ...`. */
  static byte[] ffmpegFed(File input, String... args) throws IOException, InterruptedException {
    List<String> command = new ArrayList<>(List.of("ffmpeg", "-v", "error", "-nostdin"));
    if (input != null) {
      command.remove("-nostdin");
    }
    command.addAll(List.of(args));
    ProcessBuilder builder =
        new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT);
    if (input != null) {
      builder.redirectInput(input);
    }
    Process process = builder.start();
    byte[] out;
    try (InputStream in = process.getInputStream()) {
      out = in.readAllBytes();
    }
    if (process.waitFor() != 0) {
      throw new IOException("ffmpeg " + String.join(" ", args) + " failed");
    }
    return out;
  }

  /** ffmpeg's decoding of the first audio stream as raw samples of the given -f format. */
  static byte[] decoded(File file, String format, String... options)
      throws IOException, InterruptedException {
    List<String> args = new ArrayList<>(List.of("-i", file.getPath(), "-map", "0:a:0"));
    args.addAll(List.of(options));
    args.addAll(List.of("-f", format, "-"));
    return ffmpeg(args.toArray(new String[0]));
  }

  /** The same from the file's bytes on ffmpeg's standard input, read as a pipe. */
  static byte[] decodedFromPipe(File file, String format) throws IOException, InterruptedException {
    return ffmpegFed(file, "-i", "-", "-map", "0:a:0", "-f", format, "-");
  }

  /** What ffprobe reports: one map per stream, and the container's duration. */
  static final class Probe {
    final List<Map<String, String>> streams = new ArrayList<>();
    final Map<String, String> format = new HashMap<>();

    List<Map<String, String>> audioStreams() {
      List<Map<String, String>> audio = new ArrayList<>();
      for (Map<String, String> s : streams) {
        if ("audio".equals(s.get("codec_type"))) {
          audio.add(s);
        }
      }
      return audio;
    }
  }

  static Probe probe(File file) throws IOException, InterruptedException {
    Process process =
        new ProcessBuilder(
                "ffprobe",
                "-v",
                "error",
                "-show_entries",
                "stream=codec_type,codec_name,sample_rate,channels,bit_rate,nb_frames,"
                    + "bits_per_sample,bits_per_raw_sample,codec_tag_string:format=duration",
                "-of",
                "default=nw=0",
                file.getPath())
            .redirectErrorStream(true)
            .start();
    String text;
    try (InputStream in = process.getInputStream()) {
      text = new String(in.readAllBytes(), StandardCharsets.UTF_8);
    }
    if (process.waitFor() != 0) {
      throw new IOException("ffprobe failed on " + file + ": " + text);
    }
    Probe probe = new Probe();
    Map<String, String> section = null;
    for (String line : text.split("\n")) {
      if (line.equals("[STREAM]")) {
        section = new HashMap<>();
        probe.streams.add(section);
      } else if (line.equals("[FORMAT]")) {
        section = probe.format;
      } else if (line.startsWith("[/")) {
        section = null;
      } else if (section != null && line.contains("=")) {
        int eq = line.indexOf('=');
        section.put(line.substring(0, eq), line.substring(eq + 1));
      }
    }
    return probe;
  }

  /** ffprobe's number, or the fallback where it prints N/A. */
  static long number(Map<String, String> values, String key, long fallback) {
    String value = values.get(key);
    if (value == null || value.equals("N/A")) {
      return fallback;
    }
    return Long.parseLong(value);
  }

  /** ffprobe's seconds with six decimals as microseconds, -1 where it prints N/A. */
  static long micros(Map<String, String> values, String key) {
    String value = values.get(key);
    if (value == null || value.equals("N/A")) {
      return -1;
    }
    return Math.round(Double.parseDouble(value) * 1e6);
  }
}
