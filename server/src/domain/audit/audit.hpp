#pragma once
// Audit log shapes shared with the interface: the actions, the page size and the query of the log.
#include <array>
#include <string_view>

#include "domain/validation/rules.hpp"

namespace tarvo::domain::audit {

inline constexpr std::array<std::string_view, 6> kAuditActions = {"create", "update", "delete",
                                                                  "status", "merge",  "reverse"};
inline constexpr int kAuditPageSize = 50;
inline constexpr std::string_view kAuditRecordEvent = "audit.record";

// AuditQuery: optional entity, entityId, userId, from, to; page (default 1) and pageSize (1 to 200,
// default 50), numbers given as JSON numbers or as query text.
validation::Result validate_audit_query(const validation::Json& input);

}  // namespace tarvo::domain::audit
