// The reply to "listSystemProcesses": the visible windows with their processes and titles.
#pragma once

#include <string>

// The list payload of "app" elements, one per visible top-level window.
std::string buildProcessListJson();
