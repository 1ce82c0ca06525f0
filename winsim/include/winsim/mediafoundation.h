// Media Foundation: the media session and its event generator, up to what the services
// process's set-up calls, and the asynchronous callback it implements.
#pragma once

#include "winsim/com.h"
#include "winsim/propvariant.h"

// MFStartup has not run in this process.
constexpr HRESULT MF_E_PLATFORM_NOT_INITIALIZED = static_cast<HRESULT>(0xC00D36B0u);
// The object was shut down.
constexpr HRESULT MF_E_SHUTDOWN = static_cast<HRESULT>(0xC00D3E85u);
// BeginGetEvent while a wait of the same generator is pending.
constexpr HRESULT MF_E_MULTIPLE_BEGIN = static_cast<HRESULT>(0xC00D36D9u);

using MediaEventType = DWORD;
using TOPOID = std::uint64_t;

// Not simulated beyond their declaration.
struct IMFAttributes;
struct IMFMediaEvent;
struct IMFTopology;
struct IMFClock;

struct IMFAsyncResult : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetState(IUnknown** state) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStatus() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStatus(HRESULT status) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetObject(IUnknown** object) = 0;
  virtual IUnknown* STDMETHODCALLTYPE GetStateNoAddRef() = 0;
};

struct IMFAsyncCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParameters(DWORD* flags, DWORD* queue) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(IMFAsyncResult* result) = 0;
};

struct IMFMediaEventGenerator : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetEvent(DWORD flags, IMFMediaEvent** event) = 0;
  virtual HRESULT STDMETHODCALLTYPE BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueueEvent(MediaEventType type, REFGUID extendedType,
                                               HRESULT status, const PROPVARIANT* value) = 0;
};

struct IMFMediaSession : IMFMediaEventGenerator {
  virtual HRESULT STDMETHODCALLTYPE SetTopology(DWORD flags, IMFTopology* topology) = 0;
  virtual HRESULT STDMETHODCALLTYPE ClearTopologies() = 0;
  virtual HRESULT STDMETHODCALLTYPE Start(const GUID* timeFormat, const PROPVARIANT* start) = 0;
  virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
  virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClock(IMFClock** clock) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSessionCapabilities(DWORD* caps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFullTopology(DWORD flags, TOPOID id,
                                                    IMFTopology** topology) = 0;
};

HRESULT WINAPI MFCreateMediaSession(IMFAttributes* configuration, IMFMediaSession** session);

// {A27003CF-2354-4F2A-8D6A-AB7CFF15437E}
inline constexpr IID IID_IMFAsyncCallback = {
    0xa27003cf, 0x2354, 0x4f2a, {0x8d, 0x6a, 0xab, 0x7c, 0xff, 0x15, 0x43, 0x7e}};
// {AC6B7889-0740-4D51-8619-905994A55CC6}
inline constexpr IID IID_IMFAsyncResult = {
    0xac6b7889, 0x0740, 0x4d51, {0x86, 0x19, 0x90, 0x59, 0x94, 0xa5, 0x5c, 0xc6}};
// {2CD0BD52-BCD5-4B89-B62C-EADC0C031E7D}
inline constexpr IID IID_IMFMediaEventGenerator = {
    0x2cd0bd52, 0xbcd5, 0x4b89, {0xb6, 0x2c, 0xea, 0xdc, 0x0c, 0x03, 0x1e, 0x7d}};
// {90377834-21D0-4DEE-8214-BA2E3E6C1127}
inline constexpr IID IID_IMFMediaSession = {
    0x90377834, 0x21d0, 0x4dee, {0x82, 0x14, 0xba, 0x2e, 0x3e, 0x6c, 0x11, 0x27}};
