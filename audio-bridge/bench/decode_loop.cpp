// The reference of scripts/bench-decode: the plainest decode of a file's best audio stream over
// the FFmpeg that the bridge links (send/receive, then swresample to packed 16-bit at the
// stream's own rate and channels), handing the PCM over in blocks as a Java reader gets it.
// Prints the PCM byte count, the time from open to the last sample and, with --md5, the PCM's
// MD5; the Java driver prints the same line.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr AVSampleFormat kOutFormat = AV_SAMPLE_FMT_S16;

// Frames a reader takes at a time, as DecodeBench's byte[] holds.
constexpr int kReadFrames = 16384;

// Where the PCM goes: copied into a reader's block, as a Java reader receives it in its byte[],
// counted, and hashed block by block when asked.
class PcmSink {
 public:
  explicit PcmSink(bool hash) : md5_(hash ? av_md5_alloc() : nullptr) {
    if (md5_ != nullptr) av_md5_init(md5_);
  }
  PcmSink(const PcmSink&) = delete;
  PcmSink& operator=(const PcmSink&) = delete;
  ~PcmSink() { av_free(md5_); }

  void size_block(int frame_bytes) {
    block_.resize(static_cast<size_t>(kReadFrames) * static_cast<size_t>(frame_bytes));
  }
  void write(const uint8_t* data, int size) {
    bytes_ += size;
    while (size > 0) {
      const size_t n = std::min(block_.size() - filled_, static_cast<size_t>(size));
      std::memcpy(block_.data() + filled_, data, n);
      filled_ += n;
      data += n;
      size -= static_cast<int>(n);
      if (filled_ == block_.size()) deliver();
    }
  }
  // The last, partial block.
  void finish() {
    if (filled_ > 0) deliver();
  }
  int64_t bytes() const { return bytes_; }
  bool hashing() const { return md5_ != nullptr; }
  std::string md5_hex() {
    uint8_t digest[16];
    av_md5_final(md5_, digest);
    std::string hex;
    for (uint8_t b : digest) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", b);
      hex += pair;
    }
    return hex;
  }

 private:
  void deliver() {
    if (md5_ != nullptr) av_md5_update(md5_, block_.data(), filled_);
    filled_ = 0;
  }

  AVMD5* md5_;
  std::vector<uint8_t> block_;
  size_t filled_ = 0;
  int64_t bytes_ = 0;
};

struct Decoder {
  AVFormatContext* fmt_ctx = nullptr;
  AVCodecContext* dec_ctx = nullptr;
  SwrContext* swr_ctx = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  int stream_index = -1;
  // The resampler's input, taken from the first frame.
  AVSampleFormat in_format = AV_SAMPLE_FMT_NONE;
  int in_rate = 0;
  AVChannelLayout layout{};
  std::vector<uint8_t> out;  // reused for every conversion

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    av_channel_layout_uninit(&layout);
    swr_free(&swr_ctx);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec_ctx);
    avformat_close_input(&fmt_ctx);
  }
};

int fail(const char* what, int err) {
  char text[AV_ERROR_MAX_STRING_SIZE];
  av_strerror(err, text, sizeof text);
  std::fprintf(stderr, "decode_loop: %s: %s\n", what, text);
  return err;
}

int open_decoder(Decoder& d, const char* path) {
  int ret = avformat_open_input(&d.fmt_ctx, path, nullptr, nullptr);
  if (ret < 0) return fail(path, ret);
  ret = avformat_find_stream_info(d.fmt_ctx, nullptr);
  if (ret < 0) return fail("stream info", ret);
  const AVCodec* codec = nullptr;
  ret = av_find_best_stream(d.fmt_ctx, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (ret < 0) return fail("best audio stream", ret);
  d.stream_index = ret;
  d.dec_ctx = avcodec_alloc_context3(codec);
  if (d.dec_ctx == nullptr) return fail("decoder context", AVERROR(ENOMEM));
  const AVStream* stream = d.fmt_ctx->streams[d.stream_index];
  ret = avcodec_parameters_to_context(d.dec_ctx, stream->codecpar);
  if (ret < 0) return fail("codec parameters", ret);
  // The decoder trims skipped and discarded samples in the packets' time base.
  d.dec_ctx->pkt_timebase = stream->time_base;
  ret = avcodec_open2(d.dec_ctx, codec, nullptr);
  if (ret < 0) return fail("decoder open", ret);
  d.pkt = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (d.pkt == nullptr || d.frame == nullptr) return fail("packet and frame", AVERROR(ENOMEM));
  return 0;
}

// Packed 16-bit at the first frame's rate and channels; later frames must match it.
int init_resampler(Decoder& d, const AVFrame* frame) {
  d.in_format = static_cast<AVSampleFormat>(frame->format);
  d.in_rate = frame->sample_rate;
  int ret = 0;
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&d.layout, frame->ch_layout.nb_channels);
  } else {
    ret = av_channel_layout_copy(&d.layout, &frame->ch_layout);
  }
  if (ret < 0) return fail("channel layout", ret);
  ret = swr_alloc_set_opts2(&d.swr_ctx, &d.layout, kOutFormat, d.in_rate, &d.layout, d.in_format,
                            d.in_rate, 0, nullptr);
  if (ret < 0) return fail("resampler options", ret);
  ret = swr_init(d.swr_ctx);
  if (ret < 0) return fail("resampler", ret);
  return 0;
}

// Converts one frame, or flushes the resampler when frame is null.
int convert(Decoder& d, const AVFrame* frame, PcmSink& sink) {
  const int in_samples = frame != nullptr ? frame->nb_samples : 0;
  const int max_out = swr_get_out_samples(d.swr_ctx, in_samples);
  if (max_out < 0) return fail("output size", max_out);
  const int frame_bytes = d.layout.nb_channels * av_get_bytes_per_sample(kOutFormat);
  const size_t needed = static_cast<size_t>(max_out) * static_cast<size_t>(frame_bytes);
  if (d.out.size() < needed) d.out.resize(needed);
  uint8_t* out_planes[1] = {d.out.data()};
  const int converted = swr_convert(
      d.swr_ctx, out_planes, max_out,
      frame != nullptr ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, in_samples);
  if (converted < 0) return fail("conversion", converted);
  sink.write(d.out.data(), converted * frame_bytes);
  return converted;
}

int receive_frames(Decoder& d, PcmSink& sink) {
  for (;;) {
    int ret = avcodec_receive_frame(d.dec_ctx, d.frame);
    // EAGAIN: the decoder wants the next packet; EOF: it has given its last frame.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
    if (ret < 0) return fail("decoding", ret);
    if (d.swr_ctx == nullptr) {
      ret = init_resampler(d, d.frame);
      if (ret >= 0) sink.size_block(d.layout.nb_channels * av_get_bytes_per_sample(kOutFormat));
    } else if (d.frame->format != d.in_format || d.frame->sample_rate != d.in_rate ||
               d.frame->ch_layout.nb_channels != d.layout.nb_channels) {
      std::fprintf(stderr, "decode_loop: the stream changes its format; this loop does not\n");
      ret = AVERROR(ENOSYS);
    }
    if (ret >= 0) ret = convert(d, d.frame, sink);
    av_frame_unref(d.frame);
    if (ret < 0) return ret;
  }
}

int decode_file(const char* path, PcmSink& sink) {
  Decoder d;
  int ret = open_decoder(d, path);
  if (ret < 0) return ret;
  while ((ret = av_read_frame(d.fmt_ctx, d.pkt)) >= 0) {
    if (d.pkt->stream_index == d.stream_index) {
      ret = avcodec_send_packet(d.dec_ctx, d.pkt);
      ret = ret < 0 ? fail("decoding", ret) : receive_frames(d, sink);
    }
    av_packet_unref(d.pkt);
    if (ret < 0) return ret;
  }
  if (ret != AVERROR_EOF) return fail("reading", ret);
  // At the end the decoder may still hold frames, and then the resampler samples.
  ret = avcodec_send_packet(d.dec_ctx, nullptr);
  if (ret < 0) return fail("draining", ret);
  ret = receive_frames(d, sink);
  while (ret >= 0 && d.swr_ctx != nullptr) {
    ret = convert(d, nullptr, sink);
    if (ret == 0) break;
  }
  if (ret < 0) return ret;
  sink.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool md5 = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--md5") == 0) {
      md5 = true;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (path == nullptr) {
    std::fprintf(stderr, "usage: %s [--md5] FILE\n", argv[0]);
    return 2;
  }
  PcmSink sink(md5);
  const auto start = std::chrono::steady_clock::now();
  if (decode_file(path, sink) < 0) return 1;
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  std::printf("bytes=%lld decode_ms=%.1f", static_cast<long long>(sink.bytes()), elapsed.count());
  if (sink.hashing()) std::printf(" md5=%s", sink.md5_hex().c_str());
  std::printf("\n");
  return 0;
}
