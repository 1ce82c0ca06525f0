// The derived values of one listed stream: duration, frame rate, frame size and frame length.
#pragma once

#include <cstdint>

// What the container and the codec parameters say about one audio stream.
struct StreamCounts {
  int64_t duration;  // the container's, in microseconds; -1 when it has none
  int64_t nb_frames;
  int32_t sample_rate;
  int32_t frame_size;  // samples per codec frame, 0 when it varies
  int32_t channels;
  int32_t bits_per_coded_sample;
  bool linear_pcm;
};

// Each value is -1 where it is not available.
struct StreamValues {
  int64_t duration;  // microseconds
  float frame_rate;
  int32_t frame_size;  // bytes per sample frame, linear PCM only
  int32_t frame_length;
};

// Defined for every input: a value that would not fit its field is not derived, so it stays -1
// (or, for the duration, what the container said) instead of wrapping.
StreamValues ff_stream_values(const StreamCounts& counts);
