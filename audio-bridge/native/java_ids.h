// Java classes, methods and fields that the library calls, looked up on first use and kept for
// the life of the process. Each fill function returns 0 once its whole group is stored, or -1
// with the JVM's exception pending and nothing stored; a later call tries again.
#pragma once

#include <jni.h>

struct ListingIds {
  jmethodID limit;        // java.nio.Buffer.limit()
  jmethodID format_init;  // FFAudioFileFormat's thirteen-argument constructor
};

struct JavaInputIds {
  jfieldID read_buffer;
  jmethodID fill_read_buffer;
};

struct OutputIds {
  jfieldID native_buffer;
  jmethodID rewind;
  jmethodID limit;  // java.nio.Buffer.limit(int), the setter
  jmethodID set_native_buffer_capacity;
  jmethodID log_fine;
  jmethodID log_warning;
};

struct TargetFormatIds {
  jmethodID get_encoding;
  jmethodID get_sample_rate;
  jmethodID get_sample_size_in_bits;
  jmethodID get_channels;
  jmethodID is_big_endian;
  jmethodID encoding_to_string;
};

// Read only after the matching fill function has returned 0.
extern ListingIds listing_ids;
extern JavaInputIds java_input_ids;
extern OutputIds output_ids;
extern TargetFormatIds target_format_ids;

int ff_fill_listing_ids(JNIEnv* env);
// The stream groups take their methods from the class of the given stream object and their
// fields from the classes that declare them.
int ff_fill_java_input_ids(JNIEnv* env, jobject stream);
int ff_fill_output_ids(JNIEnv* env, jobject stream);
int ff_fill_target_format_ids(JNIEnv* env);
// Whether the log calls may use output_ids.
bool ff_output_ids_ready();
