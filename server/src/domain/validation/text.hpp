#pragma once
// Text operations with the exact meaning they have in the interface's JavaScript, so both sides of a shared
// rule measure, trim and convert text alike.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo::domain::text {

// Length as the interface's rule sets count it: Unicode code points (a malformed byte counts as one).
std::size_t length(std::string_view utf8);

// JavaScript's white space (String.prototype.trim and the regular-expression class \s).
bool is_js_space(char32_t code_point);

// String.prototype.trim.
std::string trim(std::string_view utf8);

// Every run of white space becomes one space (the text is not trimmed).
std::string collapse_spaces(std::string_view utf8);

// String.prototype.toUpperCase / toLowerCase: full, locale-independent Unicode case mapping.
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

// String.prototype.normalize("NFD").
std::string nfd(std::string_view utf8);

// Decodes one code point at `pos` and advances it; a malformed byte counts as itself.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tarvo::domain::text
