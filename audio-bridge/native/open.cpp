// Opening a container, from a URL or through a custom input, choosing its audio stream and
// opening that stream's decoder.
#include <cstdio>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "pipeline.h"
#include "quaversmith.h"

const uint32_t CODEC_TAG_DRMS = MKTAG('d', 'r', 'm', 's');

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
  avformat_network_init();
  return JNI_VERSION_1_6;
}

namespace {

// Highest probe score that is still taken for a guess rather than a recognised container.
constexpr int kMaxRejectedProbeScore = 4;

// A custom input: the read buffer, and how much of the input probing may look at.
constexpr int kReadBufferSize = 32768;
constexpr int64_t kProbeSize = 8192;
constexpr int64_t kAnalyzeDuration = 5000000;  // microseconds

void throw_open_error(JNIEnv* env, int err, const char* url) {
  switch (err) {
    case AVERROR(ENOENT):
    case AVERROR_HTTP_NOT_FOUND:
      throwFileNotFoundExceptionIfError(env, err, url);
      break;
    case AVERROR_PROTOCOL_NOT_FOUND:
    case AVERROR_HTTP_BAD_REQUEST:
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
    case AVERROR_HTTP_OTHER_4XX:
    case AVERROR_HTTP_SERVER_ERROR:
    case AVERROR(EIO):
      throwIOExceptionIfError(env, err, url);
      break;
    default:
      throwUnsupportedAudioFileExceptionIfError(env, err, "Failed to open audio file");
      break;
  }
}

bool is_audio(const AVStream* stream) { return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO; }

// Opens the decoder of the chosen stream and refuses an encrypted one.
int open_selected(JNIEnv* env, AVStream* selected, AVStream** stream,
                  AVCodecContext** decode_context) {
  int ret = ff_open_stream(env, selected, decode_context);
  if (ret != 0) return ret;
  *stream = selected;
  if (selected->codecpar->codec_tag == CODEC_TAG_DRMS) {
    std::fputs("File is DRM-crippled.\n", stderr);
    throwUnsupportedAudioFileExceptionIfError(env, -1, "File is DRM-crippled.");
    return -1;
  }
  return 0;
}

}  // namespace

int ff_alloc_custom_input(JNIEnv* env, void* opaque, int (*read_packet)(void*, uint8_t*, int),
                          AVFormatContext** format_context, AVIOContext** avio_context) {
  *format_context = avformat_alloc_context();
  if (*format_context == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate format context.");
    return AVERROR(ENOMEM);
  }
  (*format_context)->probesize = kProbeSize;
  (*format_context)->max_analyze_duration = kAnalyzeDuration;
  auto* read_buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
  if (read_buffer == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate callback buffer.");
    return AVERROR(ENOMEM);
  }
  *avio_context =
      avio_alloc_context(read_buffer, kReadBufferSize, 0, opaque, read_packet, nullptr, nullptr);
  if (*avio_context == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate custom IO context.");
    av_free(read_buffer);
    return AVERROR(ENOMEM);
  }
  (*avio_context)->seekable = 0;
  (*format_context)->pb = *avio_context;
  return 0;
}

void ff_close_input(AVFormatContext** format_context, AVIOContext** avio_context) {
  // The container first: it closes an I/O context that FFmpeg opened itself (a demuxer that
  // reads for itself, such as image2), and leaves a custom one alone. After a failed open FFmpeg
  // has freed it already and emptied the place.
  avformat_close_input(format_context);
  if (*avio_context != nullptr) {
    av_freep(&(*avio_context)->buffer);
    avio_context_free(avio_context);
  }
}

int ff_open_format_context(JNIEnv* env, AVFormatContext** format_context, const char* url) {
  // On failure FFmpeg frees the context and nulls the place; a custom I/O context stays its
  // creator's.
  int ret = avformat_open_input(format_context, url, nullptr, nullptr);
  if (ret != 0) {
    throw_open_error(env, ret, url);
    return ret;
  }
  int score = (*format_context)->probe_score;
  if (score <= kMaxRejectedProbeScore) {
    throwUnsupportedAudioFileExceptionIfError(env, score, "Probe score too low");
    return score;
  }
  ret = avformat_find_stream_info(*format_context, nullptr);
  if (ret < 0) {
    throwUnsupportedAudioFileExceptionIfError(env, ret, "Failed to find stream info");
    return ret;
  }
  return 0;
}

int ff_open_file(JNIEnv* env, AVFormatContext** format_context, AVStream** stream,
                 AVCodecContext** decode_context, int* stream_index, const char* url) {
  int ret = ff_open_format_context(env, format_context, url);
  if (ret != 0) return ret;
  AVFormatContext* fmt_ctx = *format_context;
  const int wanted = *stream_index;

  if (wanted < 0) {
    ret = av_find_best_stream(fmt_ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (ret < 0) {
      throwUnsupportedAudioFileExceptionIfError(env, ret, "Failed to open codec context.");
      return ret;
    }
    *stream_index = ret;
    return open_selected(env, fmt_ctx->streams[ret], stream, decode_context);
  }

  int audio_count = 0;
  for (unsigned i = 0; i < fmt_ctx->nb_streams; ++i) {
    if (!is_audio(fmt_ctx->streams[i])) continue;
    if (audio_count++ != wanted) continue;
    *stream_index = static_cast<int>(i);
    return open_selected(env, fmt_ctx->streams[i], stream, decode_context);
  }
  if (wanted != 0) {
    throwIndexOutOfBoundsExceptionIfError(env, -1, wanted);
  } else {
    throwUnsupportedAudioFileExceptionIfError(env, -1, "No stream found (index=0).");
  }
  return -1;
}

int ff_open_stream(JNIEnv* env, AVStream* stream, AVCodecContext** decode_context) {
  const char* media = av_get_media_type_string(AVMEDIA_TYPE_AUDIO);
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) {
    std::fprintf(stderr, "Failed to find %s codec\n", media);
    throwUnsupportedAudioFileExceptionIfError(env, AVERROR(EINVAL), "Failed to find codec.");
    return AVERROR(EINVAL);
  }
  // From here on the owner of the place frees the context, whatever follows.
  *decode_context = avcodec_alloc_context3(decoder);
  if (*decode_context == nullptr) {
    throwIOExceptionIfError(env, AVERROR(ENOMEM), "Could not allocate codec context.");
    return AVERROR(ENOMEM);
  }
  int ret = avcodec_parameters_to_context(*decode_context, stream->codecpar);
  if (ret < 0) {
    std::fprintf(stderr, "Failed to copy %s codec parameters to decoder context\n", media);
    throwUnsupportedAudioFileExceptionIfError(env, ret, "Failed to copy codec parameters.");
    return ret;
  }
  // As ffmpeg sets it up: the decoder then keeps its frames' timestamps when it trims a codec's
  // delay and padding. Decoded frames are always reference-counted with FFmpeg's send/receive
  // decoding; the decoding releases each one after use.
  (*decode_context)->pkt_timebase = stream->time_base;
  ret = avcodec_open2(*decode_context, decoder, nullptr);
  if (ret < 0) {
    std::fprintf(stderr, "Failed to open %s codec\n", media);
    throwUnsupportedAudioFileExceptionIfError(env, ret, "Failed to open codec.");
    return ret;
  }
  return 0;
}
