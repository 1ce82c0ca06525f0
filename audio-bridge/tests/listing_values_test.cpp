// The listing's derived values: the rules' own examples, their boundaries, and inputs whose 64-bit
// products overflow (UBSan fails the host-asan run on any signed overflow left).
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>

#include <gtest/gtest.h>

#include "listing_values.h"

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

struct Case {
  const char* name;
  StreamCounts counts;
  StreamValues expected;
};

// {duration, nb_frames, sample_rate, frame_size, channels, bits, linear PCM}
// -> {duration, frame rate, frame size, frame length}
const Case kCases[] = {
    // 383 whole frames of 1152 samples at 44100 Hz are a little more than the container's 10 s.
    {"mp3_ten_seconds", {10000000, 0, 44100, 1152, 2, 0, false}, {10004897, 38.28125f, -1, 383}},
    {"pcm_five_seconds", {5000000, 0, 44100, 0, 2, 16, true}, {5000000, 44100, 4, 220500}},
    {"pcm_counted_frames_without_duration",
     {-1, 220500, 44100, 0, 2, 16, true},
     {5000000, 44100, 4, 220500}},
    {"counted_packets_with_duration",
     {3000000, 130, 44100, 1024, 2, 16, false},
     {3000000, 130e6f / 3e6f, -1, 130}},
    {"nothing_known", {-1, 0, 44100, 0, 2, 0, false}, {-1, -1, -1, -1}},
    {"not_linear_pcm_without_frame_size",
     {5000000, 0, 44100, 0, 2, 24, false},
     {5000000, -1, -1, -1}},
    {"no_sample_rate", {5000000, 0, 0, 0, 2, 16, true}, {5000000, -1, 4, -1}},
    {"negative_sample_rate", {5000000, 0, -44100, 1152, 2, 16, false}, {5000000, -1, -1, -1}},
    {"zero_duration", {0, 0, 44100, 0, 1, 8, true}, {0, 44100, 1, -1}},
    {"negative_frame_size", {5000000, 0, 44100, -1, 2, 16, false}, {5000000, -1, -1, -1}},
    {"pcm_without_coded_bits", {5000000, 0, 8000, 0, 2, 0, true}, {5000000, 8000, 0, 40000}},
    {"pcm_24_bit", {1000000, 0, 48000, 0, 2, 24, true}, {1000000, 48000, 6, 48000}},

    // Divisions truncate toward zero, also below zero; roundings take halves away from zero.
    {"duration_truncated", {-1, 1, 3, 0, 1, 16, true}, {333333, 1e6f / 333333.0f, 2, 1}},
    {"negative_count_truncated_toward_zero", {-1, -1, 3, 0, 1, 16, true}, {-333333, 3, 2, -1}},
    {"pcm_half_rounds_up", {2500000, 0, 1, 0, 1, 16, true}, {2500000, 1, 2, 3}},
    {"pcm_below_half_rounds_down", {2499999, 0, 1, 0, 1, 16, true}, {2499999, 1, 2, 2}},
    {"codec_half_rounds_up", {2500, 0, 1000, 1, 2, 0, false}, {3000, 1000, -1, 3}},

    // A frame length beyond 32 bits is not available, whatever gives it.
    {"frame_count_at_32_bits",
     {-1, kInt32Max, 1000000, 0, 1, 8, true},
     {kInt32Max, 1000000, 1, kInt32Max}},
    {"frame_count_beyond_32_bits",
     {-1, int64_t{kInt32Max} + 1, 1000000, 0, 1, 8, true},
     {int64_t{kInt32Max} + 1, 1000000, 1, -1}},
    {"pcm_length_at_32_bits",
     {2147483647400000, 0, 1, 0, 1, 8, true},
     {2147483647400000, 1, 1, kInt32Max}},
    {"pcm_length_rounds_beyond_32_bits",
     {2147483647500000, 0, 1, 0, 1, 8, true},
     {2147483647500000, 1, 1, -1}},
    // Over 3.1 hours at 192 kHz: no 64-bit overflow, but past 32 bits.
    {"long_high_rate_pcm", {11200000000, 0, 192000, 0, 2, 24, true}, {11200000000, 192000, 6, -1}},

    // Products beyond 64 bits.
    {"frame_count_near_64_bits", {-1, kInt64Max, 44100, 0, 2, 16, true}, {-1, 44100, 4, -1}},
    {"frame_count_times_a_million_beyond_64_bits",
     {1000000, 1000000000000000, 44100, 0, 2, 16, true},
     {1000000, 1e21f / 1e6f, 4, -1}},
    {"pcm_rate_times_huge_duration",
     {kInt64Max, 0, kInt32Max, 0, 2, 16, true},
     {kInt64Max, static_cast<float>(kInt32Max), 4, -1}},
    {"mp3_rate_times_huge_duration",
     {100000000000000000, 0, 44100, 1152, 2, 0, false},
     {100000000000000000, 38.28125f, -1, -1}},
    // A huge codec frame keeps the frame count within 32 bits: exact despite the overflow.
    {"huge_codec_frames",
     {1000000000000000000, 0, 48000, 1 << 30, 2, 0, false},
     {1000000009360725376, 48000.0f / 1073741824.0f, -1, 44703484}},
    // The duration of the whole frames would pass 64 bits: the container's stays.
    {"whole_frames_beyond_64_bits",
     {kInt64Max, 0, 1, kInt32Max, 1, 0, false},
     {kInt64Max, 1.0f / static_cast<float>(kInt32Max), -1, 4295}},
    {"frame_size_beyond_32_bits",
     {1000000, 0, 44100, 0, kInt32Max, 16, true},
     {1000000, 44100, -1, 44100}},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ListingValues : public testing::TestWithParam<Case> {};

TEST_P(ListingValues, FollowTheRules) {
  const Case& c = GetParam();
  const StreamValues v = ff_stream_values(c.counts);
  EXPECT_EQ(c.expected.duration, v.duration);
  EXPECT_EQ(c.expected.frame_rate, v.frame_rate);
  EXPECT_EQ(c.expected.frame_size, v.frame_size);
  EXPECT_EQ(c.expected.frame_length, v.frame_length);
}

INSTANTIATE_TEST_SUITE_P(Table, ListingValues, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

// The rules written plainly in 64 bits, for inputs whose products all fit; none where the frame
// length would pass 32 bits, which the plain rules leave undefined.
std::optional<StreamValues> plain_64_bit(const StreamCounts& c) {
  int64_t d = c.duration;
  const int64_t nf = c.nb_frames, sr = c.sample_rate, fs = c.frame_size;
  if (nf != 0 && d <= 0 && sr > 0) d = nf * 1000000 / sr;
  float fr = -1;
  if (nf > 0 && d > 0) {
    fr = static_cast<float>(nf * 1000000) / static_cast<float>(d);
  } else if (fs > 0 && sr > 0) {
    fr = static_cast<float>(sr) / static_cast<float>(fs);
  } else if (fs == 0 && c.linear_pcm && sr > 0) {
    fr = static_cast<float>(sr);
  }
  double length = -1;
  if (nf > 0) {
    length = static_cast<double>(nf);
  } else if (c.linear_pcm && d > 0 && sr > 0) {
    length = std::round(static_cast<double>(sr * d) / 1000 / 1000);
  } else if (!c.linear_pcm && d > 0 && fs > 0 && sr > 0) {
    length = std::round(static_cast<double>(sr * d / fs) / 1000 / 1000);
    if (length > kInt32Max) return std::nullopt;
    d = static_cast<int64_t>(length * 1000000.0 * static_cast<double>(fs) /
                             static_cast<double>(sr));
  }
  if (length > kInt32Max) return std::nullopt;
  return StreamValues{d, fr, c.linear_pcm ? c.channels * (c.bits_per_coded_sample / 8) : -1,
                      static_cast<int32_t>(length)};
}

// The 128-bit paths give bit for bit what 64 bits give wherever 64 bits suffice.
TEST(ListingValuesSweep, SameAsSixtyFourBitsWhereNothingOverflows) {
  std::mt19937_64 random(20261208);
  std::uniform_int_distribution<int64_t> duration(-1, 1000000000000);  // up to 11.6 days
  std::uniform_int_distribution<int64_t> frames(-1, 2000000000);
  std::uniform_int_distribution<int32_t> rate(-1, 768000);
  std::uniform_int_distribution<int32_t> frame_size(-1, 65536);
  std::uniform_int_distribution<int32_t> channels(0, 64);
  std::uniform_int_distribution<int> pick(0, 3);
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    const StreamCounts c{pick(random) == 0 ? -1 : duration(random),
                         pick(random) < 2 ? 0 : frames(random),
                         rate(random),
                         pick(random) == 0 ? 0 : frame_size(random),
                         channels(random),
                         8 * pick(random),
                         pick(random) < 2};
    const std::optional<StreamValues> plain = plain_64_bit(c);
    if (!plain) continue;
    ++compared;
    const StreamValues wide = ff_stream_values(c);
    ASSERT_EQ(plain->duration, wide.duration) << i;
    ASSERT_EQ(plain->frame_rate, wide.frame_rate) << i;
    ASSERT_EQ(plain->frame_size, wide.frame_size) << i;
    ASSERT_EQ(plain->frame_length, wide.frame_length) << i;
  }
  // Most inputs are compared, not skipped.
  EXPECT_GT(compared, 100000);
}

}  // namespace
