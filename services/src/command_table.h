// The command table: which command a text selects, its fields, its operation and its reply.
#pragma once

#include <string>

// Runs the command of the first table word found anywhere in the text (case-sensitive). A text
// without a known word does nothing; one too short for its command's fields, or with a numeric
// field without a digit, runs nothing and logs one line.
void handleCommand(const std::string& text);
