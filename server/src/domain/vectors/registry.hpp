#pragma once
// Named entry points of the domain rules that the shared test vectors call. Each module folder
// defines its own register_<module>_vectors in <module>/vectors.cpp.
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvo::domain::vectors {

using Json = nlohmann::json;

// A function vector: the JSON array of arguments in, the JSON result out.
using Function = std::function<Json(const Json& args)>;

// A rule-set vector: the input object and today's date (YYYY-MM-DD) in,
// {"ok": bool, "errors": {field: first message}} out.
using Schema = std::function<Json(const Json& input, const std::string& today)>;

struct Registry {
  std::map<std::string, Function> functions;
  std::map<std::string, Schema> schemas;
};

void register_auth_vectors(Registry& registry);
void register_audit_vectors(Registry& registry);
void register_travelers_vectors(Registry& registry);
void register_documents_vectors(Registry& registry);
void register_bookings_vectors(Registry& registry);
void register_suppliers_vectors(Registry& registry);
void register_finance_vectors(Registry& registry);
void register_reports_vectors(Registry& registry);
void register_sync_vectors(Registry& registry);

// Every module's entries.
Registry all_vectors();

}  // namespace tarvo::domain::vectors
