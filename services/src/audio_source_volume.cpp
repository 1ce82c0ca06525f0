// The volume and mute operations of the commands, each on an endpoint volume of its own.
#include <string_view>

#include "audio_endpoints.h"
#include "audio_services.h"
#include "com_release.h"
#include "logging.h"

namespace {

constexpr std::string_view lookupFailure =
    "Could not retrieve the audio device. It may be in use or the id does not exist.";

// The code as a signed 32-bit number, then its low 16 bits on a line of their own.
void logWithCode(std::string_view message, HRESULT result) {
  logLine(std::string(message) + std::to_string(static_cast<long>(result)));
  logLine("Error:" + std::to_string(static_cast<unsigned long>(result) & 0xFFFFu));
}

// A source id as the peer sent it, one code unit per byte: the listed ids come back unchanged.
std::basic_string<WCHAR> widenSourceId(const std::string& id) {
  std::basic_string<WCHAR> wide;
  wide.reserve(id.size());
  for (char byte : id) wide += static_cast<WCHAR>(static_cast<unsigned char>(byte));
  return wide;
}

// A volume in percent as the platform's scalar: the product in double, narrowed once.
float levelOf(int percent) { return static_cast<float>(percent * 0.01); }

// The frame of every operation: its own steps when the lookup found the endpoint volume, the
// lookup failure line when not; then the lookup's COM initialisation undone.
template <class Steps>
void withEndpointVolume(IAudioEndpointVolume* endpointVolume, Steps steps) {
  if (endpointVolume == nullptr) {
    logLine(lookupFailure);
  } else {
    steps(endpointVolume);
    SafeRelease(&endpointVolume);
  }
  CoUninitialize();
}

// The endpoint's volume interface, the endpoint released; null without an endpoint.
IAudioEndpointVolume* takeEndpointVolume(IMMDevice* endpoint) {
  if (endpoint == nullptr) return nullptr;
  IAudioEndpointVolume* endpointVolume = activateEndpointVolume(endpoint);
  SafeRelease(&endpoint);
  return endpointVolume;
}

}  // namespace

IAudioEndpointVolume* AudioServices::getEndpointVolumeById(const std::basic_string<WCHAR>& id) {
  CoInitialize(nullptr);
  HRESULT result = S_OK;
  IMMDeviceEnumerator* enumerator = createDeviceEnumerator(result);
  if (enumerator == nullptr) {
    logWithCode("Failed to retrieve device (1):", result);
    return nullptr;
  }
  IMMDevice* endpoint = nullptr;
  result = enumerator->GetDevice(id.c_str(), &endpoint);
  SafeRelease(&enumerator);
  if (FAILED(result) || endpoint == nullptr) {
    logWithCode(
        "Could not retrieve audio device, could be wrong id. Please update the action and "
        "reconnect it to a proper audio device:",
        result);
    return nullptr;
  }
  return takeEndpointVolume(endpoint);
}

IAudioEndpointVolume* AudioServices::getDefaultOutputEndpointVolume() {
  return takeEndpointVolume(getDefaultDevice(eRender));
}

IAudioEndpointVolume* AudioServices::getDefaultInputEndpointVolume() {
  return takeEndpointVolume(getDefaultDevice(eCapture));
}

void AudioServices::setSourceMute(bool mute, std::string sourceId) {
  withEndpointVolume(
      getEndpointVolumeById(widenSourceId(sourceId)),
      [mute](IAudioEndpointVolume* volume) { volume->SetMute(mute ? TRUE : FALSE, nullptr); });
}

void AudioServices::toggleSourceMute(std::string sourceId) {
  withEndpointVolume(getEndpointVolumeById(widenSourceId(sourceId)),
                     [](IAudioEndpointVolume* volume) {
                       BOOL muted = FALSE;  // a failed read counts as not muted
                       volume->GetMute(&muted);
                       volume->SetMute(muted == FALSE ? TRUE : FALSE, nullptr);
                     });
}

void AudioServices::setDefaultVolume(int flow, int volume) {
  IAudioEndpointVolume* endpointVolume =
      flow == 0 ? getDefaultOutputEndpointVolume() : getDefaultInputEndpointVolume();
  // Not clamped: the platform refuses a level off the scale, and the result is not looked at.
  withEndpointVolume(endpointVolume, [volume](IAudioEndpointVolume* endpoint) {
    endpoint->SetMasterVolumeLevelScalar(levelOf(volume), nullptr);
  });
}

void AudioServices::setSourceVolume(int volume, std::string sourceId) {
  withEndpointVolume(getEndpointVolumeById(widenSourceId(sourceId)),
                     [volume](IAudioEndpointVolume* endpoint) {
                       endpoint->SetMasterVolumeLevelScalar(levelOf(volume), nullptr);
                     });
}

void AudioServices::incSourceVolume(int step, std::string sourceId) {
  withEndpointVolume(getEndpointVolumeById(widenSourceId(sourceId)),
                     [step](IAudioEndpointVolume* endpoint) {
                       float current = 0.0f;  // a failed read steps from silence
                       endpoint->GetMasterVolumeLevelScalar(&current);
                       double level = static_cast<double>(current) + step * 0.01;
                       if (level > 1.0) level = 1.0;
                       if (level < 0.0) level = 0.0;
                       endpoint->SetMasterVolumeLevelScalar(static_cast<float>(level), nullptr);
                     });
}
