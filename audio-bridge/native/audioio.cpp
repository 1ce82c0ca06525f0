// Set-up and release of a stream record: resampler, PCM encoder, frames and packets.
#include <cstdlib>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include "pipeline.h"
#include "quaversmith.h"

void ff_set_resampler_input(SwrContext* swr, AVSampleFormat format, const AVChannelLayout* layout,
                            int rate) {
  av_opt_set_sample_fmt(swr, "in_sample_fmt", format, 0);
  av_opt_set_chlayout(swr, "in_chlayout", layout, 0);
  av_opt_set_int(swr, "in_sample_rate", rate, 0);
}

void ff_set_resampler_output(SwrContext* swr, AVSampleFormat format, const AVChannelLayout* layout,
                             int rate) {
  av_opt_set_sample_fmt(swr, "out_sample_fmt", format, 0);
  av_opt_set_chlayout(swr, "out_chlayout", layout, 0);
  av_opt_set_int(swr, "out_sample_rate", rate, 0);
}

int ff_track_resampler_input(FFAudioIO* aio, AVSampleFormat format, const AVChannelLayout* layout,
                             int rate) {
  aio->swr_in_format = format;
  aio->swr_in_rate = rate;
  av_channel_layout_uninit(&aio->swr_in_layout);
  return av_channel_layout_copy(&aio->swr_in_layout, layout);
}

int ff_open_encoder(JNIEnv* env, SwrContext* swr, const AVCodec* encoder,
                    AVCodecContext** encode_context, AVFrame** encode_frame) {
  AVCodecContext* enc_ctx = avcodec_alloc_context3(encoder);
  if (enc_ctx == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate codec context.");
    return AVERROR(ENOMEM);
  }
  // The encoder takes exactly what the resampler gives.
  int64_t rate = 0;
  av_opt_get_int(swr, "out_sample_rate", 0, &rate);
  av_opt_get_sample_fmt(swr, "out_sample_fmt", 0, &enc_ctx->sample_fmt);
  av_opt_get_chlayout(swr, "out_chlayout", 0, &enc_ctx->ch_layout);
  enc_ctx->sample_rate = static_cast<int>(rate);
  if (avcodec_open2(enc_ctx, encoder, nullptr) < 0) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not open encoder.");
    avcodec_free_context(&enc_ctx);
    return AVERROR(ENOMEM);
  }
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr || av_channel_layout_copy(&frame->ch_layout, &enc_ctx->ch_layout) < 0) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate encoder frame.");
    av_frame_free(&frame);
    avcodec_free_context(&enc_ctx);
    return AVERROR(ENOMEM);
  }
  frame->nb_samples = enc_ctx->frame_size;
  frame->format = enc_ctx->sample_fmt;
  frame->sample_rate = enc_ctx->sample_rate;
  *encode_context = enc_ctx;
  *encode_frame = frame;
  return 0;
}

int ff_init_audioio(JNIEnv* env, FFAudioIO* aio) {
  const AVCodecParameters* par = aio->stream->codecpar;
  const auto format = static_cast<AVSampleFormat>(par->format);
  aio->timestamp = 0;

  aio->swr_context = swr_alloc();
  if (aio->swr_context == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate swr context.");
    return AVERROR(ENOMEM);
  }
  // Until a conversion, the output keeps the decoder's format, packed, rate and channels.
  ff_set_resampler_input(aio->swr_context, format, &par->ch_layout, par->sample_rate);
  ff_set_resampler_output(aio->swr_context, av_get_packed_sample_fmt(format), &par->ch_layout,
                          par->sample_rate);
  if (swr_init(aio->swr_context) < 0 ||
      ff_track_resampler_input(aio, format, &par->ch_layout, par->sample_rate) < 0) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not initialize swr context");
    return AVERROR(ENOMEM);
  }

  // Samples coded in 24 bits travel in three bytes, not in the decoder's 32.
  if (par->bits_per_coded_sample == 24) {
    const AVCodec* encoder = ff_find_encoder(format, 24, ff_big_endian(par->codec_id), 1);
    if (encoder == nullptr) {
      throwIOExceptionIfError(env, AVERROR(EINVAL), "Could not find suitable encoder codec.");
      return AVERROR(EINVAL);
    }
    const int ret = ff_init_encoder(env, aio, encoder);
    if (ret < 0) return ret;  // its own exception says why
  }

  aio->decode_frame = av_frame_alloc();
  if (aio->decode_frame == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate frame.");
    return AVERROR(ENOMEM);
  }
  aio->decode_packet = av_packet_alloc();
  aio->encode_packet = av_packet_alloc();
  if (aio->decode_packet == nullptr || aio->encode_packet == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate packet.");
    return AVERROR(ENOMEM);
  }
  return 0;
}

AVCodecID ff_pcm_encoder_id(AVSampleFormat format, int sample_width, int big_endian,
                            int is_signed) {
  AVCodecID id = AV_CODEC_ID_NONE;
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      id = is_signed ? AV_CODEC_ID_PCM_S8 : AV_CODEC_ID_PCM_U8;
      break;
    case AV_SAMPLE_FMT_S16:
      if (big_endian) {
        id = is_signed ? AV_CODEC_ID_PCM_S16BE : AV_CODEC_ID_PCM_U16BE;
      } else {
        id = is_signed ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_PCM_U16LE;
      }
      break;
    case AV_SAMPLE_FMT_S32:
      if (sample_width == 24) {
        if (big_endian) {
          id = is_signed ? AV_CODEC_ID_PCM_S24BE : AV_CODEC_ID_PCM_U24BE;
        } else {
          id = is_signed ? AV_CODEC_ID_PCM_S24LE : AV_CODEC_ID_PCM_U24LE;
        }
      } else if (big_endian) {
        id = is_signed ? AV_CODEC_ID_PCM_S32BE : AV_CODEC_ID_PCM_U32BE;
      } else {
        id = is_signed ? AV_CODEC_ID_PCM_S32LE : AV_CODEC_ID_PCM_U32LE;
      }
      break;
    case AV_SAMPLE_FMT_FLT:
      id = big_endian ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE;
      break;
    case AV_SAMPLE_FMT_DBL:
      id = big_endian ? AV_CODEC_ID_PCM_F64BE : AV_CODEC_ID_PCM_F64LE;
      break;
    default:
      break;
  }
  return id;
}

const AVCodec* ff_find_encoder(AVSampleFormat format, int sample_width, int big_endian,
                               int is_signed) {
  const AVCodecID id = ff_pcm_encoder_id(format, sample_width, big_endian, is_signed);
  return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

int ff_init_encoder(JNIEnv* env, FFAudioIO* aio, const AVCodec* encoder) {
  av_frame_free(&aio->encode_frame);
  avcodec_free_context(&aio->encode_context);
  return ff_open_encoder(env, aio->swr_context, encoder, &aio->encode_context, &aio->encode_frame);
}

void ff_audioio_free(FFAudioIO* aio) {
  if (aio == nullptr) return;
  av_frame_free(&aio->encode_frame);
  avcodec_free_context(&aio->decode_context);
  avcodec_free_context(&aio->encode_context);
  swr_free(&aio->swr_context);
  av_channel_layout_uninit(&aio->swr_in_layout);
  ff_close_input(&aio->format_context, &aio->avio_context);
  av_freep(&aio->url);
  av_frame_free(&aio->decode_frame);
  av_packet_free(&aio->decode_packet);
  av_packet_free(&aio->encode_packet);
  av_buffer_unref(&aio->resample_buffer);
  std::free(aio);
}
