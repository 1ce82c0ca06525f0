#include "audio_services.h"

#include "list_payload.h"

AudioServices audioServices;

std::string AudioServices::listAudioSources(int, HANDLE) { return ListPayload().close(); }

void AudioServices::setSourceMute(bool, std::string) {}

void AudioServices::toggleSourceMute(std::string) {}

void AudioServices::setDefaultVolume(int, int) {}

void AudioServices::setSourceVolume(int, std::string) {}

void AudioServices::incSourceVolume(int, std::string) {}
