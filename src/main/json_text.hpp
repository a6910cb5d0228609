#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvo {

// Writers of JSON text, for answers too large to build as objects first.

// A JSON string. Bytes that are not valid UTF-8 become U+FFFD, one per byte.
void append_json_string(std::string& out, std::string_view text);

void append_json_integer(std::string& out, std::int64_t number);

// The shortest text that reads back as the same double, with ".0" on whole numbers; null when not finite.
void append_json_real(std::string& out, double number);

}  // namespace tarvo
