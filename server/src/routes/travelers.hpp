#pragma once
// Travellers on the server: the records live in the synchronised row store (entity "travelers") so that every
// write, by route or by push, reaches the devices through the pull feed.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/security.hpp"
#include "store/db.hpp"

namespace tarvo::app::travelers {

using nlohmann::json;

inline constexpr const char* kEntity = "travelers";

// Permission keys and audit actions of the module.
inline constexpr const char* kView = "travelers.view";
inline constexpr const char* kCreate = "travelers.create";
inline constexpr const char* kUpdate = "travelers.update";
inline constexpr const char* kDelete = "travelers.delete";
inline constexpr const char* kMerge = "travelers.merge";
inline constexpr const char* kCreated = "travelers.created";
inline constexpr const char* kUpdated = "travelers.updated";
inline constexpr const char* kDeleted = "travelers.deleted";
inline constexpr const char* kDuplicateDetected = "travelers.duplicate_detected";
inline constexpr const char* kMerged = "travelers.merged";

// The members a device or a form may set; the others belong to the server.
inline constexpr std::array<std::string_view, 9> kRequiredFields = {
    "fullName",  "fatherName", "motherName",     "mobile",     "address",
    "birthDate", "passportNo", "passportExpiry", "nationality"};
inline constexpr std::array<std::string_view, 6> kOptionalFields = {
    "passportIssueDate", "nationalId", "visitRequestNo", "saudiResidenceNo", "visaAppointment", "notes"};

bool isRequired(std::string_view member);
bool isField(std::string_view member);

// Every live traveller of the tenant, as stored.
std::vector<json> live(store::Connection& conn, const std::string& tenantId);

// A live or deleted traveller of the tenant, as stored (camelCase record), or nullopt.
std::optional<json> find(store::Connection& conn, const std::string& tenantId, const std::string& id);

// A live traveller of the tenant, other than `exceptId`, holding this passport number: the master record when
// one of them is not itself marked as a duplicate.
std::optional<json> passportHolder(store::Connection& conn, store::Dialect dialect,
                                   const std::string& tenantId, const std::string& passportNo,
                                   const std::string& exceptId);

// Stores the record under a new version of the tenant's feed (the caller's transaction) and returns it as
// stored.
json save(store::Connection& conn, json record);

// The check of a pushed traveller change, run by the sync push before the row is written. `changed` is the
// change's data without server-owned members; `merged` is the row to store (the stored row with `changed`
// laid over it): its fields are normalised, and the duplicate mark is set when its passport number is already
// held by another live traveller of the office. Answers the refusal reason, or nothing when the change may
// go.
std::optional<std::string> checkPush(store::Connection& conn, store::Dialect dialect, const AccessClaims& who,
                                     const std::string& id, const std::string& op, const json* stored,
                                     const json& changed, json& merged);

}  // namespace tarvo::app::travelers
