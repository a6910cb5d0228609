#pragma once
// A JSON array of flat objects written straight into text. For answers of tens of thousands of rows, where
// building a document tree first costs several times the writing itself.
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::util {

class JsonRows {
 public:
  JsonRows() { text_ = "["; }
  // Room for the whole answer at once: growing a buffer of megabytes by doubling copies it each time and,
  // past the allocator's threshold, maps fresh pages.
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  // Starts the next object; keys are the caller's literals and are written as given.
  JsonRows& row();
  JsonRows& field(std::string_view key, std::string_view value);
  JsonRows& field(std::string_view key, const char* value) { return field(key, std::string_view{value}); }
  JsonRows& field(std::string_view key, const std::string& value) {
    return field(key, std::string_view{value});
  }
  JsonRows& field(std::string_view key, double value);
  JsonRows& field(std::string_view key, const std::optional<std::string>& value);
  JsonRows& field(std::string_view key, std::optional<std::string_view> value);
  JsonRows& field(std::string_view key, const std::optional<double>& value);
  // The finished array; the writer is spent.
  std::string finish() &&;

 private:
  void key(std::string_view name);
  std::string text_;
  bool inRow_ = false, firstField_ = true;
};

}  // namespace tarvo::util
