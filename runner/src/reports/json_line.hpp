#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vctest {

// Escapes a text for a JSON string: the quote and the backslash with a
// backslash, \b \t \n \f \r by their short escapes, every other control
// character and DEL as \u00XX.
std::string json_escape(std::string_view text);

// One JSON object on one line, written as `{ "key": value, ... }`.
class JsonLine {
  public:
    JsonLine& text(std::string_view key, std::string_view value);
    JsonLine& number(std::string_view key, std::uint64_t value);
    // A number written as given, e.g. seconds from seconds_number.
    JsonLine& raw_number(std::string_view key, std::string_view value);
    JsonLine& boolean(std::string_view key, bool value);
    // The object followed by a line end.
    std::string str() const;

  private:
    JsonLine& member(std::string_view key, std::string_view encoded_value);

    std::string members_;
};

}  // namespace vctest
