// The two named pipes to the peer and the one form of every message sent to it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

// Set once by createPipes before any other thread starts; never closed.
extern HANDLE commandPipe;  // "\\.\pipe\LSWrite": the peer writes commands
extern HANDLE eventPipe;    // "\\.\pipe\Larkspindle": replies and events to the peer

void createPipes();
void connectCommandPipe();
void connectEventPipe();

// Every message reaches the event pipe through one queue, served by one writer thread that owns
// all writes to it. A message the pipe does not take whole is written again every 10 ms, only
// its rest where the peer holds its start; after about half a second in which the pipe took
// nothing it is dropped with a log line, unless the peer holds its start: then its rest goes out
// as soon as the pipe takes it, before any other message. With no peer connected it is lost at
// once, silently, and so is what was queued for that peer.

// How many bytes of messages may wait; a message that finds the queue full is dropped with a
// log line (one that finds it empty is queued whatever its size). A few window lists.
inline constexpr std::size_t eventQueueBytes = 256 * 1024;

// Starts the writer's thread, before any other thread may queue a message: so no callback of
// the platform runs the writer's one-time set-up, which may wait for another thread doing it.
void startEventWriter();

// Code ("0104-"), payload and a line feed: one pipe message.
std::string eventMessage(std::string_view code, std::string_view payload);

// For the command loop's replies: queues the message and waits until it has been written or
// dropped, or until the peer holds its start and has read nothing for the bound (its rest then
// goes out later), so that what the loop logs next comes after it.
void sendEventMessage(HANDLE pipe, std::string_view code, std::string_view payload);

// For the watchers and the notification handlers: queues the messages as one unit (adjacent, in
// order, kept or dropped together) and returns at once. It takes no lock and never waits, for
// the pipe or for another thread, so a callback of the platform may call it; a unit that meets
// a full queue is logged by the writer.
void postEventMessages(HANDLE pipe, std::vector<std::string> messages);
void postEventMessage(HANDLE pipe, std::string_view code, std::string_view payload);

// A reply may follow soon: a writer that waits for work looks for it for a moment instead of
// sleeping, so that the reply needs no wake-up (a round trip to the Wine server).
void expectEventMessage();

// Returns once every message queued before the call has been written or dropped, or is a rest
// that waits for the peer as sendEventMessage describes.
void waitForEventMessages();
