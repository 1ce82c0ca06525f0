// The products of a listing's arithmetic are taken in 128 bits: a crafted duration or frame
// count overflows 64, and every product that fits 64 bits gives the same result either way.
#include "listing_values.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

__extension__ using Int128 = __int128;

constexpr int64_t kMicrosPerSecond = 1000000;

template <typename T>
bool fits(Int128 value) {
  return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
}

// For a whole number held in a double.
template <typename T>
bool fits(double value) {
  const double bound = std::ldexp(1.0, std::numeric_limits<T>::digits);
  return value >= -bound && value < bound;
}

// The nearest integer, halves away from zero, where it fits 32 bits.
std::optional<int32_t> nearest_int32(double value) {
  const double rounded = std::round(value);
  if (!fits<int32_t>(rounded)) return std::nullopt;
  return static_cast<int32_t>(rounded);
}

}  // namespace

StreamValues ff_stream_values(const StreamCounts& counts) {
  const Int128 nb_frames = counts.nb_frames;
  const Int128 sample_rate = counts.sample_rate;
  const bool pcm = counts.linear_pcm;
  int64_t duration = counts.duration;

  // A container without a duration may still count its frames.
  if (counts.nb_frames != 0 && duration <= 0 && counts.sample_rate > 0) {
    const Int128 from_frames = nb_frames * kMicrosPerSecond / sample_rate;
    if (fits<int64_t>(from_frames)) duration = static_cast<int64_t>(from_frames);
  }

  float frame_rate = -1;
  if (counts.nb_frames > 0 && duration > 0) {
    frame_rate = static_cast<float>(nb_frames * kMicrosPerSecond) / static_cast<float>(duration);
  } else if (counts.frame_size > 0 && counts.sample_rate > 0) {
    frame_rate = static_cast<float>(counts.sample_rate) / static_cast<float>(counts.frame_size);
  } else if (counts.frame_size == 0 && pcm && counts.sample_rate > 0) {
    frame_rate = static_cast<float>(counts.sample_rate);
  }

  int32_t frame_bytes = -1;
  if (pcm) {
    const Int128 bytes = Int128{counts.channels} * (counts.bits_per_coded_sample / 8);
    if (fits<int32_t>(bytes)) frame_bytes = static_cast<int32_t>(bytes);
  }

  int32_t frame_length = -1;
  if (counts.nb_frames > 0) {
    if (fits<int32_t>(nb_frames)) frame_length = static_cast<int32_t>(counts.nb_frames);
  } else if (pcm && duration > 0 && counts.sample_rate > 0) {
    frame_length =
        nearest_int32(static_cast<double>(sample_rate * duration) / 1000 / 1000).value_or(-1);
  } else if (!pcm && duration > 0 && counts.frame_size > 0 && counts.sample_rate > 0) {
    const Int128 codec_frames = sample_rate * duration / counts.frame_size;
    const std::optional<int32_t> whole =
        nearest_int32(static_cast<double>(codec_frames) / 1000 / 1000);
    if (whole) {
      frame_length = *whole;
      // The duration of that many whole codec frames.
      const double whole_duration = std::trunc(static_cast<double>(frame_length) * 1000000.0 *
                                               static_cast<double>(counts.frame_size) /
                                               static_cast<double>(counts.sample_rate));
      if (fits<int64_t>(whole_duration)) duration = static_cast<int64_t>(whole_duration);
    }
  }
  return {duration, frame_rate, frame_bytes, frame_length};
}
