// The text of one flat JSON object, built by concatenation. It escapes nothing: callers escape
// what they add.
#pragma once

#include <string>

class SimpleJsonBuilder {
 public:
  explicit SimpleJsonBuilder(std::string event);
  virtual ~SimpleJsonBuilder() = default;

  void addString(std::string key, std::string value);
  void addInt(std::string key, int value);
  void addDouble(std::string key, double value);  // six decimals, as "%f"
  void addBool(std::string key, bool value);
  void closeObject();
  std::string getText() const;

 private:
  void addKey(const std::string& key);

  std::string json;
};
