// The one seam between our Windows code and the platform: the real headers on Windows, the
// simulated platform (winsim) on the host. Nothing else in the code knows which.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// Version 2 declares the K32 names, which kernel32 exports itself.
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>
#include <objbase.h>

// mingw-w64's Media Foundation headers and endpointvolume.h define the same types apart, so a
// source file sees one or the other: the media session's defines LARK_MEDIA_FOUNDATION.
#ifdef LARK_MEDIA_FOUNDATION
#include <mfidl.h>
#else
#include <mmdeviceapi.h>
#include <endpointvolume.h>
#include <functiondiscoverykeys_devpkey.h>
#endif

#include "uia_client.h"
#else
#include <winsim/win32.h>
#endif
