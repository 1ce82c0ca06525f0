// Pieces that the listing, the set-up, the decoding, the stream natives and the conversion
// share; internal to the library.
#pragma once

#include <atomic>

#include "ff_audioio.h"
#include "listing_values.h"

// The record behind a handle; null, with an IOException raised, for the handle 0.
FFAudioIO* ff_record_of(JNIEnv* env, jlong handle);
// Whether the stream's input can be repositioned.
bool ff_is_seekable(const FFAudioIO* aio);

// Whether the codec is one of the 16 linear PCM codecs that the listing derives frame sizes and
// lengths for.
bool ff_is_linear_pcm(AVCodecID id);
// What the listing reports for one stream of an opened container.
StreamValues ff_listed_values(const AVFormatContext* fmt_ctx, const AVStream* stream);

// A format context, not opened yet, that reads through read_packet(opaque, ...) and probes
// little. 0 with both places filled; on failure an IOException, -12, and the places hold what
// was made, for ff_close_input.
int ff_alloc_custom_input(JNIEnv* env, void* opaque, int (*read_packet)(void*, uint8_t*, int),
                          AVFormatContext** format_context, AVIOContext** avio_context);
// Closes the container, then frees a custom input with the buffer it holds now (probing may
// replace it); either place may be empty.
void ff_close_input(AVFormatContext** format_context, AVIOContext** avio_context);

// Options of a resampler that is not initialised yet, always through the AVChannelLayout
// family: the older channel count and layout options would not read these back.
void ff_set_resampler_input(SwrContext* swr, AVSampleFormat format, const AVChannelLayout* layout,
                            int rate);
void ff_set_resampler_output(SwrContext* swr, AVSampleFormat format, const AVChannelLayout* layout,
                             int rate);
// Keeps in the record what the resampler's input is now set up for.
int ff_track_resampler_input(FFAudioIO* aio, AVSampleFormat format, const AVChannelLayout* layout,
                             int rate);

// The PCM encoder's codec id that ff_find_encoder looks up; AV_CODEC_ID_NONE for a format it
// has none for.
AVCodecID ff_pcm_encoder_id(AVSampleFormat format, int sample_width, int big_endian, int is_signed);

// Opens an encoder for the resampler's output options into the two places, which must be
// empty; on failure raises an IOException, returns -12 and leaves nothing behind.
int ff_open_encoder(JNIEnv* env, SwrContext* swr, const AVCodec* encoder,
                    AVCodecContext** encode_context, AVFrame** encode_frame);

// Forgets a failure kept for the next fill call; before a record is freed.
void ff_drop_deferred_failure(JNIEnv* env, FFAudioIO* aio);

// A close cuts the stream off from its input, from any thread, while a call may be using the
// record. The flag stands alone (it publishes nothing else), and FFmpeg polls it often: one
// relaxed load.
inline void ff_request_close(FFAudioIO* aio) {
  std::atomic_ref<int32_t>(aio->close_requested).store(1, std::memory_order_relaxed);
}
inline bool ff_close_requested(FFAudioIO* aio) {
  return std::atomic_ref<int32_t>(aio->close_requested).load(std::memory_order_relaxed) != 0;
}
