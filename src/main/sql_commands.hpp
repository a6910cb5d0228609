#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "db/local_db.hpp"

namespace tarvo {

// Runs the first statement of `sql` with `params` bound and answers its rows as the JSON text of an array of
// objects. TEXT that is not valid UTF-8 has U+FFFD in place of each bad byte.
Result<std::string> db_select(DbState& db, const std::string& sql, const nlohmann::json& params);

// With params: runs only the first statement and counts its own changes. Without: runs the whole text as a
// batch and counts every change it made, trigger rows included. Answers the number of rows affected.
Result<std::int64_t> db_execute(DbState& db, const std::string& sql, const nlohmann::json& params);

}  // namespace tarvo
