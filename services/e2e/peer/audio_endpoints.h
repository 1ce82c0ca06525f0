// The audio endpoints as the platform itself lists them to the peer, to hold the services
// process's listing against.
#pragma once

#include <string>
#include <vector>

namespace lark::peer {

struct AudioEndpoint {
  std::wstring id;
  std::wstring name;  // the friendly name
};

// The active endpoints of a flow (0 render, 1 capture), in the platform's order.
std::vector<AudioEndpoint> activeAudioEndpoints(int flow);
// The id of the flow's default endpoint for the console role; empty when there is none.
std::wstring defaultAudioEndpointId(int flow);

}  // namespace lark::peer
