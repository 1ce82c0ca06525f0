#include "list_payload.h"

void ListPayload::add(const std::string& element) {
  text += element;
  text += ',';
}

std::string ListPayload::close() const { return text + "]"; }
