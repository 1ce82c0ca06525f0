// The payload of the list replies: "[", every element followed by a comma (the last one too:
// the peer reads that form), "]".
#pragma once

#include <string>

class ListPayload {
 public:
  void add(const std::string& element);
  std::string close() const;  // the finished payload; "[]" without elements

 private:
  std::string text = "[";
};
