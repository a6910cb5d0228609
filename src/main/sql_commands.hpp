#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "db/local_db.hpp"

namespace tarvo {

// Runs the first statement of `sql` with `params` bound and answers its rows as JSON objects.
Result<nlohmann::json> db_select(DbState& db, const std::string& sql, const nlohmann::json& params);

// With params: runs only the first statement and counts its own changes. Without: runs the whole text as a
// batch and counts every change it made, trigger rows included. Answers {"rowsAffected": n}.
Result<nlohmann::json> db_execute(DbState& db, const std::string& sql, const nlohmann::json& params);

}  // namespace tarvo
