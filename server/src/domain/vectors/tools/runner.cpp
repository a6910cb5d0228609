// tarvo-vectors TODAY FILE...: prints {"FILE": [result of each case]} for the given vector files, computed by
// the C++ rules. tests/vectors/run compares these results with the expectations and the TypeScript results.
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "domain/vectors/registry.hpp"

namespace {

using tarvo::domain::vectors::Json;
using tarvo::domain::vectors::Registry;

Json thrown(const std::exception& error) { return Json{{"throws", error.what()}}; }

// Turns an exception from one case into that case's result, so the cases after it still run. Only
// types derived from std::exception are caught.
template <typename Call>
Json guarded(Call&& call) {
  try {
    return call();
  } catch (const std::exception& error) {
    return thrown(error);
  }
}

// Gives one result per case in file order, so results can be matched by position; an unregistered
// name is reported once for each case. A file without "function" must have "schema", or at()
// throws and main ends the run.
Json run_file(const Registry& registry, const Json& file, const std::string& today) {
  Json results = Json::array();
  if (file.contains("function")) {
    const auto name = file.at("function").get<std::string>();
    const auto fn = registry.functions.find(name);
    for (const auto& c : file.at("cases")) {
      if (fn == registry.functions.end()) {
        results.push_back(Json{{"missing", "function " + name}});
        continue;
      }
      results.push_back(guarded([&] { return fn->second(c.at("args")); }));
    }
    return results;
  }
  const auto name = file.at("schema").get<std::string>();
  const auto schema = registry.schemas.find(name);
  for (const auto& c : file.at("cases")) {
    if (schema == registry.schemas.end()) {
      results.push_back(Json{{"missing", "schema " + name}});
      continue;
    }
    // A case's own day wins over the one from the command line.
    const auto day = c.contains("today") ? c.at("today").get<std::string>() : today;
    results.push_back(guarded([&] { return schema->second(c.at("input"), day); }));
  }
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tarvo-vectors TODAY FILE...\n";
    return 2;
  }
  const std::string today = argv[1];
  const auto registry = tarvo::domain::vectors::all_vectors();
  Json out = Json::object();
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i]);
    if (!in) {
      std::cerr << "tarvo-vectors: cannot read " << argv[i] << "\n";
      return 1;
    }
    // Errors outside a single case, such as bad JSON, end the run with 1. Nothing has reached
    // standard output by then, as it is written after the last file.
    try {
      out[argv[i]] = run_file(registry, Json::parse(in), today);
    } catch (const std::exception& error) {
      std::cerr << "tarvo-vectors: " << argv[i] << ": " << error.what() << "\n";
      return 1;
    }
  }
  // Invalid UTF-8 in a result is replaced; dump would otherwise throw here, outside the try block.
  std::cout << out.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}
