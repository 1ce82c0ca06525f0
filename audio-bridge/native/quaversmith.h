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

QS_EXPORT void dumpCodecIds();
