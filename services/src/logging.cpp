#include "logging.h"

#include <cstdio>
#include <string>

namespace {

void writeLine(std::FILE* stream, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void logLine(std::string_view text) { writeLine(stdout, text); }

void logErrorLine(std::string_view text) { writeLine(stderr, text); }
