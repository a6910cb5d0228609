#pragma once
#include <string>
#include <string_view>

namespace tarvo::domain::reports {

// Locale-aware ordering of names, labels and booking numbers: Arabic collation (ICU), as the interface's
// Intl.Collator("ar"). Negative, zero or positive.
int compare_text(std::string_view a, std::string_view b);

// A text whose plain byte order is the order of compare_text, for ordering in a database.
std::string sort_key(std::string_view text);

}  // namespace tarvo::domain::reports
