/*
 * Folds Arabic spelling variants so that names written differently compare equal, one code point
 * at a time.
 */
#include "domain/travelers/names.hpp"

#include "domain/validation/text.hpp"

namespace tarvo::domain::travelers {

std::string normalize_arabic_name(std::string_view input) {
  std::string folded;
  // There is no increment here because next_code_point moves pos past each character it reads.
  for (std::size_t pos = 0; pos < input.size();) {
    char32_t c = text::next_code_point(input, pos);
    if ((c >= 0x064B && c <= 0x0652) || c == 0x0640) continue;
    if (c == U'أ' || c == U'إ' || c == U'آ' || c == U'ٱ') c = U'ا';
    if (c == U'ة') c = U'ه';
    if (c == U'ى') c = U'ي';
    text::append_utf8(folded, c);
  }
  return text::trim(text::to_lower(folded));
}

}  // namespace tarvo::domain::travelers
