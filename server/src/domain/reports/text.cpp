#include "domain/reports/text.hpp"

#include <memory>
#include <stdexcept>

#include <unicode/ucol.h>

namespace tarvo::domain::reports {

namespace {

struct CollatorClose {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// One collator per thread: comparisons on a shared one are not guaranteed to be safe.
UCollator* arabic_collator() {
  thread_local const std::unique_ptr<UCollator, CollatorClose> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorClose> opened(ucol_open("ar", &status));
    if (U_FAILURE(status)) throw std::runtime_error("cannot open the Arabic collator");
    ucol_setAttribute(opened.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    return opened;
  }();
  return collator.get();
}

}  // namespace

int compare_text(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  UErrorCode status = U_ZERO_ERROR;
  const auto result = ucol_strcollUTF8(arabic_collator(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                       static_cast<int32_t>(b.size()), &status);
  if (U_FAILURE(status)) return a < b ? -1 : 1;
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

}  // namespace tarvo::domain::reports
