/*
 * Orders text by ICU's Arabic collation, either by comparing two strings directly or by turning
 * one into a key. Both paths use the same per-thread collator, which opens on a thread's first
 * use, so comparisons and keys share one set of attributes. A collator that cannot be opened
 * throws; a failure during a comparison or key build falls back to the raw bytes.
 */
#include "domain/reports/text.hpp"

#include <memory>
#include <stdexcept>

#include <unicode/ucol.h>
#include <unicode/uiter.h>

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
    // With normalization on, composed and decomposed spellings of a letter collate alike.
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

std::string sort_key(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UCharIterator iter;
  uiter_setUTF8(&iter, text.data(), static_cast<int32_t>(text.size()));
  // The key without its terminating zero, written as hexadecimal so that it is valid text.
  uint8_t key[512];
  // ICU keeps its place here between calls, so it starts at zero and must stay paired with the
  // same iterator.
  uint32_t state[2] = {0, 0};
  std::string hex;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (;;) {
    const int32_t n = ucol_nextSortKeyPart(arabic_collator(), &iter, state, key, sizeof key, &status);
    if (U_FAILURE(status)) return std::string{text};
    for (int32_t i = 0; i < n; ++i) {
      // High half first, with digits that ascend in ASCII, so the hexadecimal sorts as the bytes
      // do: 0x2a becomes "2a".
      hex += kDigits[key[i] >> 4];
      hex += kDigits[key[i] & 15];
    }
    // A part shorter than the buffer ends the key; a key of exactly 512 bytes takes one more call,
    // which yields 0.
    if (n < static_cast<int32_t>(sizeof key)) break;
  }
  return hex;
}

}  // namespace tarvo::domain::reports
