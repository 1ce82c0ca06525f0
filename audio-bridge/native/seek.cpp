// FFURLInputStream's seek native. A seek is made in a fresh container opened from the stream's
// URL, as ffmpeg -ss makes it, and replaces the stream's container and decoder only once it has
// succeeded: a failed av_seek_frame has already moved its input, and what the demuxer, the
// decoder and the resampler held would be lost with it.
#include <algorithm>
#include <utility>

extern "C" {
#include <libavutil/opt.h>
}

#include "pipeline.h"
#include "quaversmith.h"

namespace {

// Far past the end of any stream, and small enough for every time base's arithmetic.
constexpr int64_t kMaxSeekMicros = int64_t(1) << 50;  // 35 years

// A seek in the making: the fresh container and its stream, the packet that decoding starts
// from (none at the end of the input), the new decoder and resampler.
struct Trial {
  AVFormatContext* format_context = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  bool at_end = false;
  AVCodecContext* decode_context = nullptr;
  SwrContext* swr_context = nullptr;

  Trial() = default;
  Trial(const Trial&) = delete;
  Trial& operator=(const Trial&) = delete;
  ~Trial() {
    swr_free(&swr_context);
    avcodec_free_context(&decode_context);
    av_packet_free(&packet);
    avformat_close_input(&format_context);
  }
};

// Opens the stream's URL again and finds the stream being decoded in it.
int open_container(const FFAudioIO* aio, Trial* trial) {
  AVFormatContext* fmt_ctx = avformat_alloc_context();
  if (fmt_ctx == nullptr) return AVERROR(ENOMEM);
  // A close from another thread interrupts this input as it does the stream's.
  fmt_ctx->interrupt_callback = aio->format_context->interrupt_callback;
  int ret = avformat_open_input(&fmt_ctx, aio->url, nullptr, nullptr);  // frees it on failure
  if (ret < 0) return ret;
  trial->format_context = fmt_ctx;
  ret = avformat_find_stream_info(fmt_ctx, nullptr);
  if (ret < 0) return ret;
  // Not the same stream: the source has changed since the open.
  if (unsigned(aio->stream_index) >= fmt_ctx->nb_streams) return AVERROR_INVALIDDATA;
  AVStream* stream = fmt_ctx->streams[aio->stream_index];
  const AVCodecParameters* now = stream->codecpar;
  const AVCodecParameters* was = aio->stream->codecpar;
  if (now->codec_id != was->codec_id || now->sample_rate != was->sample_rate ||
      av_channel_layout_compare(&now->ch_layout, &was->ch_layout) != 0) {
    return AVERROR_INVALIDDATA;
  }
  trial->stream = stream;
  return 0;
}

// The position in the stream's time base. Counted from the container's start time, as
// ffmpeg -ss counts it, so that it is that far into the decoded PCM; before the start it is the
// start.
int64_t seek_target(const AVFormatContext* fmt_ctx, const AVStream* stream, int64_t micros) {
  int64_t position = std::clamp<int64_t>(micros, 0, kMaxSeekMicros);
  if (fmt_ctx->start_time != AV_NOPTS_VALUE) {
    position += std::clamp<int64_t>(fmt_ctx->start_time, -kMaxSeekMicros, kMaxSeekMicros);
  }
  return av_rescale_q(position, AV_TIME_BASE_Q, stream->time_base);
}

// The next packet of the stream: 0, AVERROR_EOF at the end of the input, or a read error.
int read_stream_packet(AVFormatContext* fmt_ctx, int stream_index, AVPacket* pkt) {
  for (;;) {
    const int ret = av_read_frame(fmt_ctx, pkt);
    if (ret < 0 || pkt->stream_index == stream_index) return ret;
    av_packet_unref(pkt);
  }
}

bool starts_after(const AVPacket* pkt, int64_t target) {
  const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  return ts != AV_NOPTS_VALUE && ts > target;
}

// Seeks with the direction's flags, and again backward when decoding would start after the
// target or the search failed (past the end, say); then holds the packet decoding starts from.
int seek_container(Trial* trial, int stream_index, int64_t target, int flags) {
  AVFormatContext* fmt_ctx = trial->format_context;
  AVPacket* pkt = trial->packet;
  int ret = av_seek_frame(fmt_ctx, stream_index, target, flags);
  if (ret >= 0) ret = read_stream_packet(fmt_ctx, stream_index, pkt);
  // Forward, Matroska and WebM land on the next cluster, Ogg on the next page: seconds late.
  if ((flags & AVSEEK_FLAG_BACKWARD) == 0 && (ret < 0 || starts_after(pkt, target))) {
    av_packet_unref(pkt);
    ret = av_seek_frame(fmt_ctx, stream_index, target, AVSEEK_FLAG_BACKWARD);
    if (ret >= 0) ret = read_stream_packet(fmt_ctx, stream_index, pkt);
  }
  trial->at_end = ret == AVERROR_EOF;
  return trial->at_end ? 0 : ret;
}

// A resampler set up as the stream's is (its output, a conversion's included, and the input the
// frames have had), holding nothing: swr_init alone would keep the dither's place in its noise.
int copy_resampler(SwrContext* swr, SwrContext** copy) {
  *copy = swr_alloc();
  if (*copy == nullptr) return AVERROR(ENOMEM);
  const int ret = av_opt_copy(*copy, swr);
  return ret < 0 ? ret : swr_init(*copy);
}

// The stream goes on from the trial's packet with a fresh decoder, which holds nothing from
// before the seek (AC-3's overlap survives a flush) and starts as a new one does (Opus skips
// its pre-skip again).
void take_over(FFAudioIO* aio, Trial* trial, int64_t target) {
  ff_close_input(&aio->format_context, &aio->avio_context);
  avcodec_free_context(&aio->decode_context);
  aio->format_context = std::exchange(trial->format_context, nullptr);
  aio->stream = trial->stream;
  aio->decode_context = std::exchange(trial->decode_context, nullptr);
  swr_free(&aio->swr_context);
  aio->swr_context = std::exchange(trial->swr_context, nullptr);
  av_packet_unref(aio->decode_packet);
  av_packet_move_ref(aio->decode_packet, trial->packet);
  aio->packet_pending = !trial->at_end;
  aio->input_ended = trial->at_end;
  aio->trim.pending = !trial->at_end;
  aio->trim.target = target;
  aio->trim.next = AV_NOPTS_VALUE;
  aio->trim.packet_pts = AV_NOPTS_VALUE;
  aio->timestamp = target;
}

int seek(JNIEnv* env, FFAudioIO* aio, int64_t micros) {
  // Any other input would be read again from its start.
  if (aio->url == nullptr || !ff_is_seekable(aio)) return AVERROR(ESPIPE);
  Trial trial;
  trial.packet = av_packet_alloc();
  if (trial.packet == nullptr) return AVERROR(ENOMEM);
  int ret = open_container(aio, &trial);
  if (ret < 0) return ret;
  const int64_t target = seek_target(trial.format_context, trial.stream, micros);
  const int flags = aio->timestamp > target ? AVSEEK_FLAG_BACKWARD : 0;
  ret = seek_container(&trial, aio->stream_index, target, flags);
  if (ret < 0) return ret;
  ret = ff_open_stream(env, trial.stream, &trial.decode_context);
  if (ret != 0) {
    env->ExceptionClear();  // the seek's own exception tells that it failed
    return ret < 0 ? ret : AVERROR_UNKNOWN;
  }
  ret = copy_resampler(aio->swr_context, &trial.swr_context);
  if (ret < 0) return ret;
  take_over(aio, &trial, target);
  return 0;
}

}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_brumwald_quaversmith_FFURLInputStream_seek(
    JNIEnv* env, jobject, jlong handle, jlong micros) {
  FFAudioIO* aio = ff_record_of(env, handle);
  if (aio == nullptr) return;
  const int ret = seek(env, aio, micros);
  if (ret < 0) throwIOExceptionIfError(env, ret, "Failed to seek.");
}
