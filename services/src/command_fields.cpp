#include "command_fields.h"

#include <cstdint>
#include <limits>

std::optional<std::string_view> fixedField(std::string_view text, std::size_t offset,
                                           std::size_t width) {
  if (text.size() <= offset) return std::nullopt;
  return text.substr(offset, width);
}

std::optional<std::string_view> restField(std::string_view text, std::size_t offset) {
  if (text.size() < offset) return std::nullopt;
  return text.substr(offset);
}

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> parseNumber(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && isSpace(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  if (i >= field.size() || !isDigit(field[i])) return std::nullopt;
  constexpr std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + 1;
  std::int64_t value = 0;
  for (; i < field.size() && isDigit(field[i]); ++i) {
    if (value < limit) value = value * 10 + (field[i] - '0');
  }
  if (value > limit) value = limit;
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(value == limit ? value - 1 : value);
}

std::optional<int> parseNumber(std::optional<std::string_view> field) {
  if (!field) return std::nullopt;
  return parseNumber(*field);
}

std::string withoutAsterisks(std::string_view field) {
  std::string result;
  for (char c : field) {
    if (c != '*') result += c;
  }
  return result;
}
