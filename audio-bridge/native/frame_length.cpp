// The frame length of a source's first audio stream where its decoding yields exactly that
// many frames: linear PCM whose listed length is exact (the container's frame count, or a
// duration that rounds back to a whole number of frames) and whose data ends at that frame.
// Headers lie (a truncated file, an AIFF frame count that its sound data does not hold), so the
// end is looked at: a seek to the last frame, then the packets up to the end of the input.
#include "pipeline.h"
#include "quaversmith.h"

namespace {

constexpr jint kUnknown = -1;
constexpr int64_t kMicrosPerSecond = 1000000;
// Packets read after the seek before giving up: a container that lands a whole index step
// before the last frame (or interleaves other streams) is not worth reading further.
constexpr int kMaxPackets = 256;

AVStream* first_audio_stream(const AVFormatContext* fmt_ctx) {
  for (unsigned i = 0; i < fmt_ctx->nb_streams; ++i) {
    if (fmt_ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      return fmt_ctx->streams[i];
    }
  }
  return nullptr;
}

// The listed length where the listing computes it exactly, else kUnknown.
jint listed_exact_length(const AVFormatContext* fmt_ctx, const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  if (!ff_is_linear_pcm(par->codec_id) || par->sample_rate <= 0) return kUnknown;
  const StreamValues values = ff_listed_values(fmt_ctx, stream);
  if (values.frame_length <= 0) return kUnknown;
  if (stream->nb_frames > 0) return values.frame_length;
  const int64_t back = av_rescale(values.frame_length, kMicrosPerSecond, par->sample_rate);
  return back == values.duration ? values.frame_length : kUnknown;
}

// Whether the stream's packets, from a seek to its last listed frame to the end of the input,
// end exactly at frame_length. Timestamps count samples only in a time base of one sample.
bool data_ends_at(AVFormatContext* fmt_ctx, const AVStream* stream, jint frame_length) {
  const AVCodecParameters* par = stream->codecpar;
  const bool seekable = fmt_ctx->pb != nullptr && (fmt_ctx->pb->seekable & AVIO_SEEKABLE_NORMAL);
  const int frame_bytes = par->ch_layout.nb_channels * (av_get_bits_per_sample(par->codec_id) / 8);
  if (!seekable || frame_bytes <= 0 || stream->time_base.num != 1 ||
      stream->time_base.den != par->sample_rate) {
    return false;
  }
  if (av_seek_frame(fmt_ctx, stream->index, frame_length - 1, AVSEEK_FLAG_BACKWARD) < 0) {
    return false;
  }
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return false;
  int64_t end = -1;
  bool exact = false;
  for (int n = 0; n < kMaxPackets; ++n) {
    const int ret = av_read_frame(fmt_ctx, packet);
    if (ret == AVERROR_EOF) {
      exact = end == frame_length;
      break;
    }
    if (ret < 0) break;
    const bool ours = packet->stream_index == stream->index;
    const int64_t start = packet->pts;
    // The decoder gives the whole frames of a packet; a shorter piece is rejected.
    const int64_t frames = packet->size / frame_bytes;
    av_packet_unref(packet);
    if (!ours) continue;
    if (start == AV_NOPTS_VALUE) break;
    end = start + frames;
    if (end > frame_length) break;
  }
  av_packet_free(&packet);
  return exact;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL
Java_com_brumwald_quaversmith_FFAudioFileReader_exactFrameLength(JNIEnv* env, jclass, jstring url) {
  const char* url_chars = url == nullptr ? nullptr : env->GetStringUTFChars(url, nullptr);
  if (url_chars == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Failed to get url");
    return kUnknown;
  }
  jint result = kUnknown;
  AVFormatContext* fmt_ctx = nullptr;
  if (ff_open_format_context(env, &fmt_ctx, url_chars) == 0) {
    const AVStream* stream = first_audio_stream(fmt_ctx);
    const jint listed = stream == nullptr ? kUnknown : listed_exact_length(fmt_ctx, stream);
    if (listed > 0 && data_ends_at(fmt_ctx, stream, listed)) result = listed;
  }
  avformat_close_input(&fmt_ctx);
  env->ReleaseStringUTFChars(url, url_chars);
  return result;
}
