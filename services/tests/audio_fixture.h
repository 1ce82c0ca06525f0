// The common ground of the audio tests: a machine with audio endpoints, the peer connected, and
// the events that the watchers sent.
#pragma once

#include <string>
#include <vector>

#include "services_fixture.h"

class AudioTest : public ServicesTest {
 protected:
  void SetUp() override;

  // An endpoint id of the platform's form, unique per flow and number.
  static std::u16string endpointId(EDataFlow flow, int number);
  // The same id as the peer sends it back (ASCII: the OEM form is the same bytes).
  static std::string narrow(const std::u16string& id);

  // Adds an active endpoint with a friendly name; the first of each flow becomes its default
  // for every role.
  std::u16string addSource(EDataFlow flow, std::u16string name, float volume = 1.0f,
                           bool muted = false);

  // Every event-pipe message sent so far, once the notifications under way have been delivered.
  std::vector<std::string> messages();

 private:
  int sources = 0;
  bool hasDefault[2] = {false, false};
};

// The "0201-"/"0202-" pair of one notification, as a watcher writes it.
std::string volumeEvent(const std::string& id, const char* volume, bool isDefault, int type);
std::string muteEvent(const std::string& id, bool muted, bool isDefault, int type);
