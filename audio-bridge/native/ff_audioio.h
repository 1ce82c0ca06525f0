// The per-stream native state behind a Java stream handle.
#pragma once

#include <cstdint>

#include <jni.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

// Allocated zero-filled with calloc by the stream opens; released with free by ff_audioio_free,
// which also frees every FFmpeg object below. The Java side holds its address as a jlong.
struct FFAudioIO {
  JNIEnv* env;            // of the native call in progress, valid only during it
  jobject java_instance;  // the Java stream object of that call
  uint32_t java_buffer_capacity;
  AVFormatContext* format_context;
  // What FFmpeg opened format_context from, for the fresh container of a seek; none for a
  // Java-fed stream.
  char* url;
  // The custom input of a Java-fed stream (none for a URL stream): kept here because a failed
  // open leaves it behind and a demuxer may replace its buffer.
  AVIOContext* avio_context;
  AVStream* stream;
  int32_t stream_index;  // requested audio stream before the open, container index after it
  AVCodecContext* decode_context;
  AVPacket* decode_packet;
  int32_t packet_pending;  // decode_packet holds the packet that a seek read, to decode first
  AVFrame* decode_frame;
  int64_t decoded_samples;
  int64_t timestamp;  // in the stream's time base: where the decoding stands, or the last seek
  // After a seek: the decoded samples before the target are dropped, as ffmpeg -ss drops them.
  struct {
    int32_t pending;
    int64_t target;      // in the stream's time base
    int64_t next;        // where the next frame starts, in samples from the target
    int64_t packet_pts;  // of the last packet decoded
  } trim;
  SwrContext* swr_context;
  // What the resampler's input is set up for; it follows the decoded frames.
  AVSampleFormat swr_in_format;
  AVChannelLayout swr_in_layout;
  int32_t swr_in_rate;
  int64_t resampled_bytes;
  AVCodecContext* encode_context;  // present together with encode_frame, or not at all
  AVPacket* encode_packet;
  AVFrame* encode_frame;
  AVBufferRef* resample_buffer;  // the resampler's output on its way to the encoder, reused
  int32_t input_ended;           // the input, the decoder and the resampler are drained
  // A failure of a fill call that returned the pieces placed before it, for the next call: its
  // result and its exception (a global reference, or none).
  int32_t deferred_result;
  jthrowable deferred_failure;
  // Set by a close on another thread while a call may be using the record: accessed only
  // through std::atomic_ref (ff_request_close, ff_close_requested).
  int32_t close_requested;
};
