#pragma once
// Documents and document types: constants, rule sets and the missing-document rule shared with the
// interface. The built-in types are the data table "document-types".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/validation/rules.hpp"

namespace tarvo::domain::documents {

using validation::Json;
using validation::Result;

inline constexpr std::array<std::string_view, 4> kAllowedMime = {"image/jpeg", "image/png", "image/webp",
                                                                 "application/pdf"};
inline constexpr std::int64_t kMaxFileBytes = 8 * 1024 * 1024;
inline constexpr int kImageMaxWidth = 1600;
inline constexpr double kImageQuality = 0.8;
inline constexpr int kSignedUrlSeconds = 300;
inline constexpr std::string_view kUploadedEvent = "documents.uploaded";

// Any type key: a lower-case Latin letter, then 1 to 39 lower-case letters, digits or "_".
bool is_type_key(std::string_view key);

// [{key, name, description (text or null), hasExpiry, isImage}] in their order.
const Json& default_document_types();

Result validate_document_type_input(const Json& input);
Result validate_update_document_type_input(const Json& input);
Result validate_document_input(const Json& input);
Result validate_update_document_input(const Json& input);
Result validate_documents_query(const Json& input);
Result validate_expiring_query(const Json& input);

struct HeldDocument {
  std::string type_key;
  bool deleted = false;
  std::string upload_status;               // pending, uploaded, failed
  std::optional<std::string> expiry_date;  // YYYY-MM-DD
};

// Required keys (duplicates removed, order kept) that no live, not failed, unexpired document covers.
std::vector<std::string> missing_types(const std::vector<HeldDocument>& documents,
                                       const std::vector<std::string>& required_keys, std::string_view today);

// The storage key "{tenantId}/travelers/{travelerId}/{documentId}". Only ids may form it, so the key can
// never leave its folder: anything else throws std::invalid_argument.
std::string file_key_of(std::string_view tenant_id, std::string_view traveler_id,
                        std::string_view document_id);

}  // namespace tarvo::domain::documents
