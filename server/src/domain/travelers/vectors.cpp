/*
 * Exposes the traveller functions and rule sets by name in a registry, callable with JSON.
 * Function wrappers read their arguments by position, call the domain function and wrap the answer
 * as JSON; schema wrappers return the summary of a validation, so the normalised value is not part
 * of it.
 */
#include "domain/travelers/dates.hpp"
#include "domain/travelers/mrz.hpp"
#include "domain/travelers/names.hpp"
#include "domain/travelers/schemas.hpp"
#include "domain/validation/vector_schemas.hpp"

namespace tarvo::domain::vectors {

namespace {

// The day is an optional last argument. Without it the answer follows the current date, so a
// repeatable vector has to give one.
std::string today_or(const Json& args, std::size_t index) {
  return args.size() > index ? args[index].get<std::string>() : travelers::today_iso();
}

}  // namespace

void register_travelers_vectors(Registry& registry) {
  registry.functions["ageOn"] = [](const Json& args) {
    return Json(travelers::age_on(args.at(0).get<std::string>(), today_or(args, 1)));
  };
  registry.functions["passportExpiryState"] = [](const Json& args) {
    return Json(travelers::passport_expiry_state(args.at(0).get<std::string>(), today_or(args, 1)));
  };
  registry.functions["normalizeArabicName"] = [](const Json& args) {
    return Json(travelers::normalize_arabic_name(args.at(0).get<std::string>()));
  };
  registry.functions["toMrzLatin"] = [](const Json& args) {
    return Json(travelers::to_mrz_latin(args.at(0).get<std::string>()));
  };
  registry.functions["mrzLines"] = [](const Json& args) {
    const Json& record = args.at(0);
    travelers::MrzSource source{record.at("fullName"),  record.at("nationality"),    record.at("passportNo"),
                                record.at("birthDate"), record.at("passportExpiry"), std::nullopt};
    // Operator [] on a const object needs an existing key, so contains is asked first. A null or
    // non-text id leaves national_id empty.
    if (record.contains("nationalId") && record["nationalId"].is_string())
      source.national_id = record["nationalId"];
    const auto lines = travelers::mrz_lines(source);
    return Json::array({lines[0], lines[1]});
  };

  registry.schemas["TravelerInput"] = [](const Json& input, const std::string& today) {
    return travelers::validate_traveler_input(input, today).summary();
  };
  registry.schemas["UpdateTravelerInput"] = [](const Json& input, const std::string& today) {
    return travelers::validate_update_traveler_input(input, today).summary();
  };
  // These two validators take no day, unlike the two above.
  add_schemas(registry, {
                            {"MergeTravelerInput", travelers::validate_merge_traveler_input},
                            {"TravelerQuery", travelers::validate_traveler_query},
                        });
}

}  // namespace tarvo::domain::vectors
