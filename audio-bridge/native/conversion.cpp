// FFCodecInputStream's native: converts a stream's output to the PCM format a Java AudioFormat
// asks for, by a new resampler and a PCM encoder built aside and swapped in together.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

#include "java_ids.h"
#include "pipeline.h"
#include "quaversmith.h"

namespace {

constexpr int kTriangularDither = 2;  // SWR_DITHER_TRIANGLE

struct Target {
  float sample_rate = 0;
  int sample_size = 0;
  int channels = 0;
  bool big_endian = false;
  bool is_float = false;   // "PCM_FLOAT"
  bool is_signed = false;  // "PCM_SIGNED"; any other name is unsigned integer PCM
};

// Reads the target through its public methods; -1 with an exception pending when one fails.
int read_target(JNIEnv* env, jobject format, Target* t) {
  const TargetFormatIds& ids = target_format_ids;
  t->sample_rate = env->CallFloatMethod(format, ids.get_sample_rate);
  if (env->ExceptionCheck()) return -1;
  t->sample_size = env->CallIntMethod(format, ids.get_sample_size_in_bits);
  if (env->ExceptionCheck()) return -1;
  t->channels = env->CallIntMethod(format, ids.get_channels);
  if (env->ExceptionCheck()) return -1;
  t->big_endian = env->CallBooleanMethod(format, ids.is_big_endian) != JNI_FALSE;
  if (env->ExceptionCheck()) return -1;
  jobject encoding = env->CallObjectMethod(format, ids.get_encoding);
  if (env->ExceptionCheck()) return -1;
  jstring name = nullptr;
  if (encoding != nullptr) {
    name = static_cast<jstring>(env->CallObjectMethod(encoding, ids.encoding_to_string));
    env->DeleteLocalRef(encoding);
    if (env->ExceptionCheck()) return -1;
  }
  const char* chars = name == nullptr ? nullptr : env->GetStringUTFChars(name, nullptr);
  if (chars == nullptr) {
    if (name != nullptr) env->DeleteLocalRef(name);
    throwIOExceptionIfError(env, AVERROR(EINVAL), "Failed to get target encoding.");
    return -1;
  }
  t->is_float = std::strcmp(chars, "PCM_FLOAT") == 0;
  t->is_signed = std::strcmp(chars, "PCM_SIGNED") == 0;
  env->ReleaseStringUTFChars(name, chars);
  env->DeleteLocalRef(name);
  return 0;
}

AVSampleFormat output_format(const Target& t) {
  if (t.sample_size <= 8) return AV_SAMPLE_FMT_U8;
  if (t.sample_size <= 16) return AV_SAMPLE_FMT_S16;
  if (t.sample_size <= 32) return t.is_float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S32;
  if (!t.is_float || t.sample_size > 64) {
    std::fputs("Will use 64 bit PCM_FLOAT even though it might not have been desired.\n", stderr);
  }
  return AV_SAMPLE_FMT_DBL;
}

// The stream's own layout for its own channel count, else mono or stereo.
void output_layout(const Target& t, const AVChannelLayout* stream_layout, AVChannelLayout* out) {
  if (t.channels == stream_layout->nb_channels) {
    av_channel_layout_copy(out, stream_layout);
  } else if (t.channels == 1) {
    *out = AV_CHANNEL_LAYOUT_MONO;
  } else {
    if (t.channels != 2) std::fputs("Undetermined channel layout, will use stereo.\n", stderr);
    *out = AV_CHANNEL_LAYOUT_STEREO;
  }
}

// Rounded half away from zero; a rate no int holds becomes 0, which the resampler refuses.
int output_rate(float rate) {
  const float rounded = std::roundf(rate);
  return rounded >= 1 && rounded < 2147483648.0f ? int(rounded) : 0;
}

// Builds the resampler and the encoder for the target; only when both are ready do they replace
// the stream's, so a failure leaves the stream as it was.
void convert(JNIEnv* env, FFAudioIO* aio, const Target& t) {
  const AVCodecParameters* par = aio->stream->codecpar;
  const AVSampleFormat format = output_format(t);
  AVChannelLayout layout{};
  output_layout(t, &par->ch_layout, &layout);
  const bool dither = par->bits_per_coded_sample > t.sample_size;

  SwrContext* swr = swr_alloc();
  if (swr == nullptr) {
    av_channel_layout_uninit(&layout);
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate swr context.");
    return;
  }
  // The input is what the decoded frames have been, which is the codec parameters' at first.
  ff_set_resampler_input(swr, aio->swr_in_format, &aio->swr_in_layout, aio->swr_in_rate);
  ff_set_resampler_output(swr, format, &layout, output_rate(t.sample_rate));
  av_channel_layout_uninit(&layout);
  av_opt_set_int(swr, "dither_method", dither ? kTriangularDither : 0, 0);
  av_opt_set_int(swr, "output_sample_bits", dither ? t.sample_size : 0, 0);
  if (swr_init(swr) < 0) {
    swr_free(&swr);
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not re-initialize swr context.");
    return;
  }
  const AVCodec* encoder = ff_find_encoder(format, t.sample_size, t.big_endian, t.is_signed);
  if (encoder == nullptr) {
    swr_free(&swr);
    throwIOExceptionIfError(env, AVERROR(EINVAL), "Could not find suitable encoder.");
    return;
  }
  AVCodecContext* enc_ctx = nullptr;
  AVFrame* enc_frame = nullptr;
  if (ff_open_encoder(env, swr, encoder, &enc_ctx, &enc_frame) != 0) {
    swr_free(&swr);
    return;
  }
  // The samples the old resampler still holds are in the old output format: they go with it.
  swr_free(&aio->swr_context);
  av_frame_free(&aio->encode_frame);
  avcodec_free_context(&aio->encode_context);
  aio->swr_context = swr;
  aio->encode_context = enc_ctx;
  aio->encode_frame = enc_frame;
}

}  // namespace

extern "C" JNIEXPORT jlong JNICALL Java_com_brumwald_quaversmith_FFCodecInputStream_open(
    JNIEnv* env, jclass, jobject target, jlong handle) {
  FFAudioIO* aio = ff_record_of(env, handle);
  if (aio == nullptr || ff_fill_target_format_ids(env) != 0) return handle;
  if (target == nullptr) {
    throwIOExceptionIfError(env, AVERROR(EINVAL), "Failed to get target encoding.");
    return handle;
  }
  Target t;
  if (read_target(env, target, &t) == 0) convert(env, aio, t);
  return handle;
}
