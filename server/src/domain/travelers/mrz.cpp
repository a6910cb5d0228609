/*
 * Builds the two lines of a passport strip from a traveller's record. The name is put into Latin
 * letters and split into surname and given names for the first line. Numbers, dates and
 * nationality are reduced to the strip's alphabet, padded to fixed widths and joined with their
 * check digits for the second. The last check digit covers the earlier fields together with their
 * own digits, so it must be computed after them.
 */
#include "domain/travelers/mrz.hpp"

#include <map>
#include <vector>

#include "domain/validation/rules.hpp"
#include "domain/validation/text.hpp"

namespace tarvo::domain::travelers {

namespace {

// Some letters become two, and the lone hamza becomes nothing. Characters not listed here are left
// for the caller to handle.
const std::map<char32_t, std::string_view>& latin() {
  static const std::map<char32_t, std::string_view> table = {
      {U'ا', "A"},  {U'أ', "A"}, {U'إ', "I"},  {U'آ', "A"},  {U'ء', ""},  {U'ؤ', "O"},
      {U'ئ', "E"},  {U'ب', "B"}, {U'ت', "T"},  {U'ث', "TH"}, {U'ج', "J"}, {U'ح', "H"},
      {U'خ', "KH"}, {U'د', "D"}, {U'ذ', "TH"}, {U'ر', "R"},  {U'ز', "Z"}, {U'س', "S"},
      {U'ش', "SH"}, {U'ص', "S"}, {U'ض', "D"},  {U'ط', "T"},  {U'ظ', "Z"}, {U'ع', "A"},
      {U'غ', "GH"}, {U'ف', "F"}, {U'ق', "Q"},  {U'ك', "K"},  {U'ل', "L"}, {U'م', "M"},
      {U'ن', "N"},  {U'ه', "H"}, {U'ة', "A"},  {U'و', "W"},  {U'ي', "Y"}, {U'ى', "A"},
  };
  return table;
}

// A record's code or number in the strip's alphabet: Latin letters upper-cased, digits, "<" for anything
// else.
std::string mrz_text(std::string_view input) {
  // Works by code point, so a character of several bytes gives one "<" and not one for each byte.
  std::string out;
  for (std::size_t pos = 0; pos < input.size();) {
    const char32_t c = text::next_code_point(input, pos);
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
      out += static_cast<char>(c);
    } else if (c >= U'a' && c <= U'z') {
      out += static_cast<char>(c - U'a' + U'A');
    } else {
      out += '<';
    }
  }
  return out;
}

// Cuts longer text as well as filling shorter text, so the result has exactly the given length.
std::string pad(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, '<');
  return out;
}

// "1990-05-17" becomes "900517". An invalid date becomes six fillers, which keeps the width and
// has the check digit 0.
std::string mrz_date(const std::string& date) {
  if (!validation::is_iso_date(date)) return "<<<<<<";
  return date.substr(2, 2) + date.substr(5, 2) + date.substr(8, 2);
}

}  // namespace

std::string to_mrz_latin(std::string_view name) {
  std::string mapped;
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t at = pos;
    const char32_t c = text::next_code_point(name, pos);
    const auto found = latin().find(c);
    if (found != latin().end()) {
      mapped += found->second;
    } else {
      mapped.append(name.substr(at, pos - at));
    }
  }
  // Decomposing splits an accented capital into its letter and a mark, and the filter below drops
  // the mark: "José" ends as "JOSE". Hyphens are dropped without a break, so "Al-Ali" gives
  // "ALALI".
  const std::string decomposed = text::nfd(text::to_upper(mapped));
  std::string kept;
  for (std::size_t pos = 0; pos < decomposed.size();) {
    const char32_t c = text::next_code_point(decomposed, pos);
    if ((c >= U'A' && c <= U'Z') || text::is_js_space(c)) text::append_utf8(kept, c);
  }
  std::string joined;
  for (char c : text::collapse_spaces(text::trim(kept))) joined += c == ' ' ? '<' : c;
  return joined;
}

char mrz_check_digit(std::string_view text) {
  static constexpr int kWeights[] = {7, 3, 1};
  int sum = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const int value = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 0;
    // "AB1" gives 10*7 + 11*3 + 1*1 = 104, so the digit is 4. Fillers add 0, so trailing "<"
    // padding leaves the result unchanged.
    sum += value * kWeights[i % 3];
  }
  return static_cast<char>('0' + sum % 10);
}

std::array<std::string, 2> mrz_lines(const MrzSource& record) {
  std::vector<std::string> names;
  const std::string latin_name = to_mrz_latin(record.full_name);
  // Splits at each "<". An empty name still yields one empty word, so names.back() is valid below.
  for (std::size_t start = 0;;) {
    const std::size_t end = latin_name.find('<', start);
    names.push_back(latin_name.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The last word is taken as the surname: AHMAD<ALI<HASAN gives "HASAN<<AHMAD<ALI". When the line
  // is too long, the cut at 44 characters removes the end of the given names first.
  const std::string surname = names.back();
  std::string given;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) given += (i > 0 ? "<" : "") + names[i];
  const std::string nationality = pad(mrz_text(record.nationality), 3);
  const std::string line1 = pad("P<" + nationality + surname + "<<" + given, 44);

  const std::string number = mrz_text(record.passport_no);
  // A number over nine characters puts its first nine here with "<" in place of the check digit.
  // The rest, followed by a digit computed over the whole number, goes into the optional field,
  // and the national id is left out. Either way the document field is ten characters wide.
  const bool long_number = number.size() > 9;
  const std::string document_field =
      long_number ? number.substr(0, 9) + "<" : pad(number, 9) + mrz_check_digit(pad(number, 9));
  const std::string optional =
      long_number ? number.substr(9) + mrz_check_digit(number) : mrz_text(record.national_id.value_or(""));
  const std::string optional_field = pad(optional, 14);
  // An empty optional field gets a filler instead of the digit 0.
  const char optional_check = optional.empty() ? '<' : mrz_check_digit(optional_field);
  const std::string birth = mrz_date(record.birth_date);
  const std::string expiry = mrz_date(record.passport_expiry);
  const std::string birth_with_check = birth + mrz_check_digit(birth);
  const std::string expiry_with_check = expiry + mrz_check_digit(expiry);
  // Nationality and the single filler between the dates are not covered. The weights depend on
  // position, so the order of these parts must stay as it is.
  const char composite = mrz_check_digit(document_field + birth_with_check + expiry_with_check +
                                         optional_field + optional_check);
  // The widths add up to 10 + 3 + 7 + 1 + 7 + 14 + 1 + 1 = 44, so this line needs no final
  // padding.
  const std::string line2 = document_field + nationality + birth_with_check + "<" + expiry_with_check +
                            optional_field + optional_check + composite;
  return {line1, line2};
}

}  // namespace tarvo::domain::travelers
