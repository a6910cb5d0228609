#pragma once
// Back ends and migrations; only db.cpp calls these.
#include <memory>
#include <string>

#include "store/db.hpp"

namespace tarvo::store {

std::unique_ptr<Database> openSqlite(const std::string& path, std::size_t poolSize);
std::unique_ptr<Database> openPostgres(const std::string& url, std::size_t poolSize);
void migrate(Database& db);

}  // namespace tarvo::store
