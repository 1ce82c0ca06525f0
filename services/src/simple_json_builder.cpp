#include "simple_json_builder.h"

SimpleJsonBuilder::SimpleJsonBuilder(std::string event) { json = "{\"event\":\"" + event + "\""; }

void SimpleJsonBuilder::addKey(const std::string& key) {
  json += ",\"";
  json += key;
  json += "\":";
}

void SimpleJsonBuilder::addString(std::string key, std::string value) {
  addKey(key);
  json += '"';
  json += value;
  json += '"';
}

void SimpleJsonBuilder::addInt(std::string key, int value) {
  addKey(key);
  json += std::to_string(value);
}

void SimpleJsonBuilder::addDouble(std::string key, double value) {
  addKey(key);
  json += std::to_string(value);  // the "%f" form
}

void SimpleJsonBuilder::addBool(std::string key, bool value) {
  addKey(key);
  json += value ? "true" : "false";
}

void SimpleJsonBuilder::closeObject() { json += '}'; }

std::string SimpleJsonBuilder::getText() const { return json; }
