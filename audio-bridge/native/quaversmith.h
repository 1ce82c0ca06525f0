// The library's exported C functions beside the JNI natives.
#pragma once

#include <cstdint>

#include <jni.h>

#include "ff_audioio.h"

// Exported with C linkage; everything else in the library stays hidden.
#define QS_EXPORT extern "C" JNIEXPORT

QS_EXPORT void throwIOExceptionIfError(JNIEnv* env, int err, const char* message);
QS_EXPORT void throwUnsupportedAudioFileExceptionIfError(JNIEnv* env, int err, const char* message);
QS_EXPORT void throwFileNotFoundExceptionIfError(JNIEnv* env, int err, const char* message);
QS_EXPORT void throwIndexOutOfBoundsExceptionIfError(JNIEnv* env, int err, int index);
QS_EXPORT void logWarning(FFAudioIO* aio, int err, const char* message);
QS_EXPORT void logFine(FFAudioIO* aio, int err, const char* message);

// The codec tag "drms" of encrypted streams, first character in the lowest byte.
QS_EXPORT const uint32_t CODEC_TAG_DRMS;

QS_EXPORT int ff_open_format_context(JNIEnv* env, AVFormatContext** format_context,
                                     const char* url);
QS_EXPORT int ff_open_file(JNIEnv* env, AVFormatContext** format_context, AVStream** stream,
                           AVCodecContext** decode_context, int* stream_index, const char* url);
QS_EXPORT int ff_open_stream(JNIEnv* env, AVStream* stream, AVCodecContext** decode_context);

QS_EXPORT int ff_big_endian(int codec_id);

// Set-up and release of a stream record.
QS_EXPORT int ff_init_audioio(JNIEnv* env, FFAudioIO* aio);
QS_EXPORT const AVCodec* ff_find_encoder(AVSampleFormat format, int sample_width, int big_endian,
                                         int is_signed);
QS_EXPORT int ff_init_encoder(JNIEnv* env, FFAudioIO* aio, const AVCodec* encoder);
QS_EXPORT void ff_audioio_free(FFAudioIO* aio);

// Decodes the next output into the Java stream object's nativeBuffer: the size of the last
// piece placed, 0 at the end, negative with an exception pending.
QS_EXPORT int ff_fill_buffer(FFAudioIO* aio);

QS_EXPORT void dumpCodecIds();
