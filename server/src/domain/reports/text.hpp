#pragma once
#include <string_view>

namespace tarvo::domain::reports {

// Locale-aware ordering of names, labels and booking numbers: Arabic collation (ICU), as the interface's
// Intl.Collator("ar"). Negative, zero or positive.
int compare_text(std::string_view a, std::string_view b);

}  // namespace tarvo::domain::reports
