#pragma once
// The one error type of the route layer; the router turns it into the envelope {statusCode, code, message,
// details?}.
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo::app {

struct FieldError {
  std::string path;
  std::string message;
};

struct ApiError : std::runtime_error {
  ApiError(int status, std::string code, std::string message, std::vector<FieldError> details = {})
      : std::runtime_error(message), status{status}, code{std::move(code)}, details{std::move(details)} {}
  int status;
  std::string code;
  std::vector<FieldError> details;
};

inline ApiError notFound() { return {404, "NOT_FOUND", "العنصر غير موجود"}; }
inline ApiError forbidden() { return {403, "FORBIDDEN", "لا تملك صلاحية لهذه العملية"}; }
inline ApiError unauthorized() { return {401, "UNAUTHORIZED", "انتهت الجلسة. سجّل الدخول من جديد"}; }
inline ApiError badRequest(std::string message) { return {400, "BAD_REQUEST", std::move(message)}; }
inline ApiError conflict(std::string code, std::string message) {
  return {409, std::move(code), std::move(message)};
}
// Per-field validation failures (422) with the first message of each field.
inline ApiError invalid(std::vector<FieldError> details) {
  std::string first = details.empty() ? "البيانات غير صحيحة" : details.front().message;
  return {422, "VALIDATION_FAILED", first, std::move(details)};
}

}  // namespace tarvo::app
