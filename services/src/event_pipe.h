// The two named pipes to the peer and the one form of every message sent to it.
#pragma once

#include <string_view>

#include "platform.h"

// Set once by createPipes before any other thread starts; never closed.
extern HANDLE commandPipe;  // "\\.\pipe\LSWrite": the peer writes commands
extern HANDLE eventPipe;    // "\\.\pipe\Larkspindle": replies and events to the peer

void createPipes();
void connectCommandPipe();
void connectEventPipe();

// Code ("0104-"), payload and a line feed as one message on the message-mode pipe. A message
// the pipe does not take whole is written on (its rest only, where the peer has its start) for
// about half a second without progress, then dropped with a log line. With no peer connected
// it is lost at once, silently. Safe to call from any thread: messages never mix.
void sendEventMessage(HANDLE pipe, std::string_view code, std::string_view payload);
