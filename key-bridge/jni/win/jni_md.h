/* The machine-dependent part of jni.h for 64-bit Windows builds: the Linux JDK's own describes
   ELF visibility and LP64 widths, neither of which holds for a DLL. */
#ifndef LARK_KEY_BRIDGE_JNI_MD_H
#define LARK_KEY_BRIDGE_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
/* The JVM's convention for natives; the x64 compilers ignore it. */
#define JNICALL __stdcall

/* Windows is LLP64: long is 32 bits, so the widths are spelled with int and long long. */
typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
