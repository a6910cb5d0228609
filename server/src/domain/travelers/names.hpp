#pragma once
#include <string>
#include <string_view>

namespace tarvo::domain::travelers {

// The matching form of Arabic text used by searches and the supplier-name check: short vowels and the
// elongation mark removed, أ إ آ ٱ → ا, ة → ه, ى → ي, lower-cased, trimmed.
std::string normalize_arabic_name(std::string_view text);

}  // namespace tarvo::domain::travelers
