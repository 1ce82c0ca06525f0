// Decoding into the Java buffer: packets to frames, frames through the resampler (and the PCM
// encoder, where its bytes differ from the resampler's) into the stream object's nativeBuffer.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include "java_ids.h"
#include "pipeline.h"
#include "quaversmith.h"

namespace {

// What one fill call gathers before it returns: Java then crosses into the library once per
// this much PCM, not once per packet.
constexpr int kFillBytes = 32768;

// Whether the encoder writes the resampler's samples unchanged (or there is none): then the
// resampler writes straight into the Java buffer. That encoder is the one for the format's own
// width in the machine's byte order, signed but for 8 bits.
bool writes_samples_unchanged(const AVCodecContext* enc, AVSampleFormat format) {
  return enc == nullptr ||
         enc->codec_id == ff_pcm_encoder_id(format, 0, AV_NE(1, 0), format != AV_SAMPLE_FMT_U8);
}

// The pieces of one fill call, back to back from byte 0 of nativeBuffer. The buffer is looked
// up once per call and again after each enlargement, the only time Java may replace it.
class Output {
 public:
  explicit Output(FFAudioIO* aio) : aio_(aio), env_(aio->env) {
    SwrContext* swr = aio->swr_context;
    av_opt_get_sample_fmt(swr, "out_sample_fmt", 0, &format_);
    AVChannelLayout layout{};
    av_opt_get_chlayout(swr, "out_chlayout", 0, &layout);
    frame_bytes_ = av_get_bytes_per_sample(format_) * layout.nb_channels;
    av_channel_layout_uninit(&layout);
    direct_ = writes_samples_unchanged(aio->encode_context, format_);
  }
  ~Output() { drop_buffer(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  int frame_bytes() const { return frame_bytes_; }
  bool direct() const { return direct_; }
  bool empty() const { return end_ == 0; }
  int32_t size() const { return end_; }
  uint8_t* tail() const { return address_ + end_; }

  void placed(int bytes) {
    if (bytes <= 0) return;
    end_ += bytes;
    last_ = bytes;
  }

  // Room for bytes more after the pieces placed: 0, or -1 with an exception pending. A failed
  // enlargement leaves the buffer that holds the pieces as it was.
  int reserve(int64_t bytes) {
    const int64_t need = end_ + bytes;
    if (need > INT32_MAX) {
      throwIOExceptionIfError(env_, AVERROR(ENOMEM), "Could not allocate resample buffer.");
      return -1;
    }
    if (buffer_ == nullptr && fetch_buffer() != 0) return -1;
    if (need <= capacity_) return 0;
    // Room for the rest of the call too, so that the buffer seldom grows.
    const int64_t ask = std::min<int64_t>(INT32_MAX, std::max<int64_t>(need, kFillBytes + bytes));
    const jint got =
        env_->CallIntMethod(aio_->java_instance, output_ids.set_native_buffer_capacity, jint(ask));
    if (env_->ExceptionCheck()) {
      logWarning(aio_, -1, "Failed to resize native Java buffer.");
      return -1;
    }
    aio_->java_buffer_capacity = got < 0 ? 0 : uint32_t(got);
    if (got >= need) {
      drop_buffer();
      if (fetch_buffer() == 0 && need <= capacity_) return 0;
    }
    if (!env_->ExceptionCheck()) {
      throwIOExceptionIfError(env_, 1, "Native buffer is smaller than requested.");
    }
    return -1;
  }

  // Whether the pieces can still be shown: the buffer they lie in is still the stream's.
  bool publishable() {
    if (buffer_ == nullptr || end_ > capacity_) return false;
    jobject now = env_->GetObjectField(aio_->java_instance, output_ids.native_buffer);
    const bool same = env_->IsSameObject(now, buffer_) != JNI_FALSE;
    if (now != nullptr) env_->DeleteLocalRef(now);
    return same;
  }

  // Shows the pieces to Java: position 0, limit at their end. The size of the last piece, or
  // 0 when there is none; -1 with an exception pending.
  int publish() {
    if (end_ == 0) return 0;
    jobject ret = env_->CallObjectMethod(buffer_, output_ids.rewind);
    if (env_->ExceptionCheck()) return -1;
    env_->DeleteLocalRef(ret);
    ret = env_->CallObjectMethod(buffer_, output_ids.limit, jint(end_));
    if (env_->ExceptionCheck()) return -1;
    env_->DeleteLocalRef(ret);
    aio_->resampled_bytes += end_;
    return last_;
  }

 private:
  int fetch_buffer() {
    buffer_ = env_->GetObjectField(aio_->java_instance, output_ids.native_buffer);
    if (buffer_ == nullptr) {
      throwIOExceptionIfError(env_, 1, "Failed to get native buffer.");
      return -1;
    }
    address_ = static_cast<uint8_t*>(env_->GetDirectBufferAddress(buffer_));
    capacity_ = env_->GetDirectBufferCapacity(buffer_);
    if (address_ == nullptr || capacity_ < 0) {
      drop_buffer();
      throwIOExceptionIfError(env_, 1, "Failed to get address for native buffer.");
      return -1;
    }
    return 0;
  }

  void drop_buffer() {
    if (buffer_ != nullptr) env_->DeleteLocalRef(buffer_);
    buffer_ = nullptr;
    address_ = nullptr;
    capacity_ = 0;
  }

  FFAudioIO* aio_;
  JNIEnv* env_;
  AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
  int frame_bytes_ = 0;
  bool direct_ = true;
  jobject buffer_ = nullptr;
  uint8_t* address_ = nullptr;
  int64_t capacity_ = 0;
  int32_t end_ = 0;
  int32_t last_ = 0;
};

// Re-encodes the resampler's output, which lies in resample_buffer, into pieces.
int encode(FFAudioIO* aio, Output& out, int samples) {
  JNIEnv* env = aio->env;
  AVCodecContext* enc = aio->encode_context;
  AVFrame* frame = aio->encode_frame;
  const int bytes = samples * out.frame_bytes();
  frame->nb_samples = samples;
  int ret = avcodec_fill_audio_frame(frame, enc->ch_layout.nb_channels, enc->sample_fmt,
                                     aio->resample_buffer->data, bytes, 1);
  if (ret < 0) {
    throwIOExceptionIfError(env, ret, "Failed to fill audio frame.");
    return ret;
  }
  // A referenced frame: the encoder takes its samples without copying them.
  frame->buf[0] = av_buffer_ref(aio->resample_buffer);
  ret = frame->buf[0] == nullptr ? AVERROR(ENOMEM) : avcodec_send_frame(enc, frame);
  av_buffer_unref(&frame->buf[0]);
  if (ret < 0) {
    throwIOExceptionIfError(env, ret, "Failed to encode audio frame.");
    return ret;
  }
  AVPacket* pkt = aio->encode_packet;
  for (;;) {
    ret = avcodec_receive_packet(enc, pkt);
    // A PCM encoder gives one packet per frame and then wants the next frame.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
    if (ret < 0) {
      throwIOExceptionIfError(env, ret, "Failed to encode audio frame.");
      return ret;
    }
    if (out.reserve(pkt->size) != 0) {
      av_packet_unref(pkt);
      return -1;
    }
    std::memcpy(out.tail(), pkt->data, size_t(pkt->size));
    out.placed(pkt->size);
    av_packet_unref(pkt);
  }
}

// Runs samples through the resampler (none: flushes it) and places what comes out.
int convert(FFAudioIO* aio, Output& out, const uint8_t** in, int in_samples) {
  JNIEnv* env = aio->env;
  SwrContext* swr = aio->swr_context;
  const int max_out = swr_get_out_samples(swr, in_samples);
  if (max_out < 0) {
    throwIOExceptionIfError(env, max_out, "Failed to convert audio data.");
    return max_out;
  }
  if (max_out == 0) return 0;
  const int64_t max_bytes = int64_t(max_out) * out.frame_bytes();
  uint8_t* dst = nullptr;
  if (out.direct()) {
    if (out.reserve(max_bytes) != 0) return -1;
    dst = out.tail();
  } else {
    AVBufferRef*& buf = aio->resample_buffer;
    if (buf == nullptr || int64_t(buf->size) < max_bytes || !av_buffer_is_writable(buf)) {
      av_buffer_unref(&buf);
      buf = max_bytes > INT_MAX ? nullptr : av_buffer_alloc(size_t(max_bytes));
      if (buf == nullptr) {
        throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate resample buffer.");
        return AVERROR(ENOMEM);
      }
    }
    dst = buf->data;
  }
  const int converted = swr_convert(swr, &dst, max_out, in, in_samples);
  if (converted < 0) {
    throwIOExceptionIfError(env, converted, "Failed to convert audio data.");
    return converted;
  }
  if (converted == 0) return 0;
  if (out.direct()) {
    out.placed(converted * out.frame_bytes());
    return 0;
  }
  return encode(aio, out, converted);
}

// Sets the resampler's input up again for a frame that differs from what it was set up for.
// The output stays as announced.
int follow_frame_format(FFAudioIO* aio, Output& out, const AVFrame* frame, int rate) {
  // What the resampler still holds belongs to the old input.
  int ret = convert(aio, out, nullptr, 0);
  if (ret < 0) return ret;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  ff_set_resampler_input(aio->swr_context, format, &frame->ch_layout, rate);
  ret = swr_init(aio->swr_context);
  if (ret >= 0) ret = ff_track_resampler_input(aio, format, &frame->ch_layout, rate);
  if (ret < 0) {
    throwIOExceptionIfError(aio->env, ret, "Could not initialize swr context");
    return ret;
  }
  return 0;
}

// How many of the frame's samples lie before a seek's target. As ffmpeg -ss trims: by the
// frame's timestamp, made continuous in samples from frame to frame (av_rescale_delta), whole
// samples.
int samples_before_target(FFAudioIO* aio, const AVFrame* frame, int rate) {
  const AVRational sample_tb{1, rate};
  const int n = frame->nb_samples;
  int64_t since = 0;  // in the stream's time base
  int64_t next = 0;
  int64_t pos = 0;  // in samples from the target
  if (frame->pts != AV_NOPTS_VALUE &&
      !__builtin_sub_overflow(frame->pts, aio->trim.target, &since)) {
    pos = av_rescale_delta(aio->stream->time_base, since, sample_tb, n, &aio->trim.next, sample_tb);
  } else if (frame->pts == AV_NOPTS_VALUE && aio->trim.next != AV_NOPTS_VALUE &&
             !__builtin_add_overflow(aio->trim.next, n, &next)) {
    pos = aio->trim.next;  // right after the frame before
    aio->trim.next = next;
  } else {
    aio->trim.pending = 0;  // nothing to place it by
    return 0;
  }
  if (pos > -n) aio->trim.pending = 0;
  return pos >= 0 ? 0 : pos <= -n ? n : int(-pos);
}

// ffmpeg counts the frames' samples on from the last timestamp, but afresh after a packet that
// comes later than the one before it ended.
void follow_packet_gap(FFAudioIO* aio, const AVPacket* pkt) {
  int64_t gap = 0;
  if (pkt->duration > 0 && aio->trim.packet_pts != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE &&
      (__builtin_sub_overflow(pkt->pts, aio->trim.packet_pts, &gap) || gap > pkt->duration)) {
    aio->trim.next = AV_NOPTS_VALUE;
  }
  aio->trim.packet_pts = pkt->pts;
}

int place_frame(FFAudioIO* aio, Output& out, const AVFrame* frame) {
  if (frame->nb_samples <= 0) return 0;
  const int rate = frame->sample_rate > 0 ? frame->sample_rate : aio->swr_in_rate;
  aio->decoded_samples += frame->nb_samples;
  const int skip = aio->trim.pending ? samples_before_target(aio, frame, rate) : 0;
  if (skip == frame->nb_samples) return 0;
  if (frame->format != aio->swr_in_format || rate != aio->swr_in_rate ||
      av_channel_layout_compare(&frame->ch_layout, &aio->swr_in_layout) != 0) {
    const int ret = follow_frame_format(aio, out, frame, rate);
    if (ret < 0) return ret;
  }
  // extended_data: a planar frame may have more planes than data[] holds.
  auto** planes = const_cast<const uint8_t**>(frame->extended_data);
  if (skip == 0) return convert(aio, out, planes, frame->nb_samples);
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const int channels = frame->ch_layout.nb_channels;
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  const int64_t offset = int64_t(skip) * av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  std::vector<const uint8_t*> rest(planes, planes + (planar ? channels : 1));
  for (const uint8_t*& plane : rest) plane += offset;
  return convert(aio, out, rest.data(), frame->nb_samples - skip);
}

// An invalid decoder call ends the fill call; any other decoding failure costs the packet.
int decode_error(FFAudioIO* aio, int err) {
  if (err == AVERROR(EINVAL)) {
    throwUnsupportedAudioFileExceptionIfError(
        aio->env, err, "Invalid argument for decoder (avcodec_decode_audio4).");
    return err;
  }
  logWarning(aio, err, "Skipping packet. avcodec_decode_audio4 failed:");
  return aio->env->ExceptionCheck() ? -1 : 0;  // the warning's own method threw
}

// Every frame the decoder has ready, each as a piece.
int receive_frames(FFAudioIO* aio, Output& out) {
  AVFrame* frame = aio->decode_frame;
  for (;;) {
    int ret = avcodec_receive_frame(aio->decode_context, frame);
    // EAGAIN: it wants the next packet; EOF: it is drained.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
    if (ret < 0) return decode_error(aio, ret);
    ret = place_frame(aio, out, frame);
    av_frame_unref(frame);
    if (ret < 0) return ret;
  }
}

int decode_packet(FFAudioIO* aio, Output& out) {
  int ret = avcodec_send_packet(aio->decode_context, aio->decode_packet);
  if (ret == AVERROR(EAGAIN)) {
    // Frames of an earlier packet come first.
    ret = receive_frames(aio, out);
    if (ret != 0) return ret;
    ret = avcodec_send_packet(aio->decode_context, aio->decode_packet);
  }
  if (ret < 0) return decode_error(aio, ret);
  return receive_frames(aio, out);
}

// At the end of the input: the frames the decoder still holds, then the resampler's samples.
int drain(FFAudioIO* aio, Output& out) {
  int ret = avcodec_send_packet(aio->decode_context, nullptr);
  ret = ret < 0 && ret != AVERROR_EOF ? decode_error(aio, ret) : receive_frames(aio, out);
  if (ret < 0) return ret;
  return convert(aio, out, nullptr, 0);
}

// The position that the next seek measures its direction from.
void follow_position(FFAudioIO* aio, const AVPacket* pkt) {
  const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  if (ts != AV_NOPTS_VALUE) aio->timestamp = ts + (pkt->duration > 0 ? pkt->duration : 0);
}

// Packets until the pieces reach kFillBytes, or the input ends and everything held is drained:
// 0, or a negative number with an exception pending.
int decode_packets(FFAudioIO* aio, Output& out) {
  JNIEnv* env = aio->env;
  AVPacket* pkt = aio->decode_packet;
  while (out.size() < kFillBytes) {
    // A seek has read the packet that decoding starts from.
    int ret = aio->packet_pending ? 0 : av_read_frame(aio->format_context, pkt);
    aio->packet_pending = 0;
    // The read function of a Java-fed stream failed: its exception says why, also when the
    // demuxer still had a packet to give.
    if (env->ExceptionCheck()) {
      av_packet_unref(pkt);
      return -1;
    }
    if (ret < 0) {
      // A close on another thread cut the input off: that is no end of the stream to warn of.
      if (ff_close_requested(aio)) {
        throwIOExceptionIfError(env, AVERROR_EXIT, "Stream closed");
        return AVERROR_EXIT;
      }
      if (ret != AVERROR_EOF) {
        logWarning(aio, ret, "Failed to read packet, ending the stream:");
        if (env->ExceptionCheck()) return -1;
      }
      aio->input_ended = 1;
      return drain(aio, out);
    }
    ret = 0;
    if (pkt->stream_index == aio->stream_index) {
      follow_position(aio, pkt);
      if (aio->trim.pending) follow_packet_gap(aio, pkt);
      ret = decode_packet(aio, out);  // a warning here keeps the pieces placed before it
    }
    av_packet_unref(pkt);
    if (ret < 0) return ret;
  }
  return 0;
}

// A failure after pieces were placed: they go to Java now, and the failure, its exception set
// aside, with the next call, so that nothing decoded before it is lost. False when the pieces
// cannot be shown; the failure then stands as it is.
bool defer_failure(FFAudioIO* aio, Output& out, int ret) {
  if (out.empty()) return false;
  JNIEnv* env = aio->env;
  jthrowable failure = env->ExceptionOccurred();
  env->ExceptionClear();
  jobject kept = failure == nullptr ? nullptr : env->NewGlobalRef(failure);
  const bool deferred = (failure == nullptr || kept != nullptr) && out.publishable();
  if (deferred) {
    aio->deferred_failure = static_cast<jthrowable>(kept);
    aio->deferred_result = ret;
  } else if (kept != nullptr) {
    env->DeleteGlobalRef(kept);
  }
  if (failure != nullptr) {
    if (!deferred) env->Throw(failure);
    env->DeleteLocalRef(failure);
  }
  return deferred;
}

int raise_deferred_failure(FFAudioIO* aio) {
  const int ret = aio->deferred_result;
  if (aio->deferred_failure != nullptr) aio->env->Throw(aio->deferred_failure);
  ff_drop_deferred_failure(aio->env, aio);
  return ret;
}

}  // namespace

void ff_drop_deferred_failure(JNIEnv* env, FFAudioIO* aio) {
  if (aio->deferred_failure != nullptr) env->DeleteGlobalRef(aio->deferred_failure);
  aio->deferred_failure = nullptr;
  aio->deferred_result = 0;
}

int ff_fill_buffer(FFAudioIO* aio) {
  JNIEnv* env = aio->env;
  if (ff_fill_output_ids(env, aio->java_instance) != 0) return -1;
  if (aio->deferred_result != 0) return raise_deferred_failure(aio);
  if (aio->input_ended) return 0;
  Output out(aio);
  const int ret = decode_packets(aio, out);
  if (ret < 0 && !defer_failure(aio, out, ret)) return ret;
  return out.publish();
}
