// The Core Audio steps that the listing, the volume operations and the watchers share. None of
// them initialises COM: each caller does, on its own thread, as its own steps say.
#pragma once

#include <optional>
#include <string>

#include "platform.h"

// A fresh device enumerator (in-process), or null with the code in `result`.
IMMDeviceEnumerator* createDeviceEnumerator(HRESULT& result);

// The flow's default endpoint for the console role, through a fresh enumerator that is released
// at once; null when there is no enumerator or no such endpoint.
IMMDevice* defaultConsoleEndpoint(EDataFlow flow);

// The endpoint's volume interface (in-process, no activation parameters); null when the endpoint
// gives none.
IAudioEndpointVolume* activateEndpointVolume(IMMDevice* endpoint);

// The endpoint's id, the platform's copy freed; none when the endpoint gives none.
std::optional<std::basic_string<WCHAR>> endpointId(IMMDevice* endpoint);
