// The fields of a command text: byte offsets from the start of the text, whatever stands there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The `width` bytes from `offset`, fewer where the text ends inside the field; nullopt when the
// text ends before the offset.
std::optional<std::string_view> fixedField(std::string_view text, std::size_t offset,
                                           std::size_t width);

// From `offset` to the end of the text, empty when the text ends exactly there; nullopt when it
// ends before.
std::optional<std::string_view> restField(std::string_view text, std::size_t offset);

// A signed decimal number: leading white space, an optional sign, then digits up to the first
// byte that is not one; nullopt when no digit follows. Saturates at the 32-bit bounds.
std::optional<int> parseNumber(std::string_view field);

// A missing field parses as no number.
std::optional<int> parseNumber(std::optional<std::string_view> field);

// A coordinate field without its '*' padding, wherever the asterisks stand.
std::string withoutAsterisks(std::string_view field);
