// A small writer of one JSON document into a string, for the command lines'
// --json output: objects, arrays, strings, integers, booleans and null, with
// the commas put where they belong. Strings are escaped as JSON requires
// (quote, backslash and every control character); the text given is UTF-8,
// and bytes that are no UTF-8 are written as U+FFFD, so that the document
// is always valid.
//
//   JsonWriter json;
//   json.beginObject();
//   json.key("row").number(2);
//   json.endObject();   // json.text() == "{\"row\":2}"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  // The name of the next member. REQUIRES: inside an object.
  JsonWriter& key(std::string_view name);
  JsonWriter& string(std::string_view utf8);
  JsonWriter& number(int64_t value);
  JsonWriter& number(uint64_t value);
  // A fraction with this many decimals, as printf's "%.*f" writes it (the
  // tab lines' form); null for NaN and the infinities, which JSON lacks.
  JsonWriter& number(double value, int decimals);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  // A line feed before the next value (after its comma) or before the
  // closing bracket, whichever comes first; after the document, at once.
  // One before each object of a long array keeps it readable line by line.
  JsonWriter& newline();

  const std::string& text() const { return out_; }
  // The text written so far, leaving the writer empty but where it was in
  // the document: the next values continue it (a document may be written
  // out piece by piece).
  std::string take() {
    std::string text = std::move(out_);
    out_.clear();
    return text;
  }

  // s as a JSON string literal, quotes included.
  static void appendString(std::string& out, std::string_view utf8);

 private:
  void beforeValue();
  void lineBreak();
  std::string out_;
  bool newline_ = false;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool afterKey_ = false;
};

}  // namespace core
