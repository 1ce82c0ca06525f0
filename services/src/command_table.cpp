#include "command_table.h"

#include <array>
#include <optional>
#include <string_view>

#include "audio_services.h"
#include "command_fields.h"
#include "event_pipe.h"
#include "logging.h"
#include "mouse_clicks.h"
#include "shutdown.h"
#include "window_activation.h"
#include "window_list.h"

namespace {

// Each returns false when the text does not hold the command's fields; it then ran nothing.
using CommandAction = bool (*)(std::string_view text);

struct Command {
  std::string_view word;
  CommandAction action;
};

bool runForceClose(std::string_view) { forceClose(); }

// The reply first, then the ids of the new watchers.
void listSources(int flow, AudioSourceList& sources, std::string_view code,
                 std::string_view foundLine) {
  sendEventMessage(eventPipe, code, audioServices.listAudioSources(flow, sources, eventPipe));
  for (const std::unique_ptr<AudioVolumeObject>& watcher : sources) {
    logLine(std::string(foundLine) + watcher->getId());
  }
}

bool runListSourcesOut(std::string_view) {
  logLine("Requested Audio Output sources");
  listSources(0, outputSources, "0101-", "Found Audio output: ");
  logLine("Done returning audio source out objects");
  return true;
}

bool runListSourcesIn(std::string_view) {
  logLine("Requested Audio Input sources");
  listSources(1, inputSources, "0102-", "Found Audio input: ");
  logLine("Done returning audio source in objects");
  return true;
}

bool runListSystemProcesses(std::string_view) {
  sendEventMessage(eventPipe, "0104-", buildProcessListJson());
  return true;
}

// "muteAudio:" 10: not used; 11: mode; 12..: source id.
bool runMuteAudio(std::string_view text) {
  std::optional<std::string_view> mode = fixedField(text, 11, 1);
  std::optional<std::string_view> id = restField(text, 12);
  if (!mode || !id) return false;
  std::string sourceId(*id);
  logLine("Muting audio with audio source id: " + sourceId);
  if (*mode == "0") {
    audioServices.toggleSourceMute(sourceId);
  } else {
    audioServices.setSourceMute(*mode == "1", sourceId);
  }
  return true;
}

// "volDefAudio:" 12: flow; 13..15: volume.
bool runVolDefAudio(std::string_view text) {
  std::optional<int> volume = parseNumber(fixedField(text, 13, 3));
  std::optional<int> flow = parseNumber(fixedField(text, 12, 1));
  if (!volume || !flow) return false;
  audioServices.setDefaultVolume(*flow, *volume);
  return true;
}

// "volAudio:" 9: not used; 10..12: volume; 13..: source id.
bool runVolAudio(std::string_view text) {
  std::optional<int> volume = parseNumber(fixedField(text, 10, 3));
  std::optional<std::string_view> id = restField(text, 13);
  if (!volume || !id) return false;
  audioServices.setSourceVolume(*volume, std::string(*id));
  return true;
}

// "incVolAudio:" 12: not used; 13..15: signed step; 16..: source id.
bool runIncVolAudio(std::string_view text) {
  std::optional<int> step = parseNumber(fixedField(text, 13, 3));
  std::optional<std::string_view> id = restField(text, 16);
  if (!step || !id) return false;
  audioServices.incSourceVolume(*step, std::string(*id));
  return true;
}

bool runRequestMouseLocation(std::string_view) {
  POINT position{};
  // Unreadable (another desktop holds the input): 0,0 keeps the reply in the form the peer reads.
  if (!GetCursorPos(&position)) position = POINT{};
  sendEventMessage(eventPipe, "0103-",
                   std::to_string(position.x) + "x" + std::to_string(position.y));
  return true;
}

// "clickMouse:" 11..16: x, 17..22: y, both padded with '*'; 23: click type; 24: move flag.
bool runClickMouse(std::string_view text) {
  std::optional<std::string_view> arguments = restField(text, 11);
  std::optional<std::string_view> xField = fixedField(text, 11, 6);
  std::optional<std::string_view> yField = fixedField(text, 17, 6);
  std::string x = xField ? withoutAsterisks(*xField) : std::string();
  std::string y = yField ? withoutAsterisks(*yField) : std::string();
  std::optional<int> xValue = parseNumber(std::string_view(x));
  std::optional<int> yValue = parseNumber(std::string_view(y));
  std::optional<int> clickType = parseNumber(fixedField(text, 23, 1));
  std::optional<int> moveFlag = parseNumber(fixedField(text, 24, 1));
  if (!arguments || !xValue || !yValue || !clickType || !moveFlag) return false;
  logLine("ClickMouse: " + std::string(*arguments));
  logLine("Click Location X: " + x);
  logLine("Click Location Y: " + y);
  clickMouseAt(*xValue, *yValue, *clickType, *moveFlag);
  return true;
}

// "activateWindow:" 15..: partial text; an empty one is a partial like any other.
bool runActivateWindow(std::string_view text) {
  std::optional<std::string_view> partial = restField(text, 15);
  if (!partial) return false;
  logLine("Activating window with partial: " + std::string(*partial));
  activateWindowByProcess(std::string(*partial));
  return true;
}

// Tried in this order: the first word found selects the command.
constexpr std::array<Command, 11> commandTable{{
    {"forceClose", runForceClose},
    {"listWindowsSourceOut", runListSourcesOut},
    {"listWindowsSourceIn", runListSourcesIn},
    {"listSystemProcesses", runListSystemProcesses},
    {"muteAudio:", runMuteAudio},
    {"volDefAudio:", runVolDefAudio},
    {"volAudio:", runVolAudio},
    {"incVolAudio:", runIncVolAudio},
    {"requestMouseLocation", runRequestMouseLocation},
    {"clickMouse:", runClickMouse},
    {"activateWindow:", runActivateWindow},
}};

}  // namespace

void handleCommand(const std::string& text) {
  for (const Command& command : commandTable) {
    if (text.find(command.word) == std::string::npos) continue;
    if (!command.action(text)) logLine("Malformed command ignored: " + std::string(command.word));
    return;
  }
}
