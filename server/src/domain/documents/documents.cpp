/*
 * Checks the input for travelers' documents and document types, works out which required documents
 * are missing and builds storage keys. The validators build their schemas once, on first use, from
 * shared rules such as type_key and expiry_date. missing_types and file_key_of use no schema: they
 * work on plain values and keep no state.
 */
#include "domain/documents/documents.hpp"

#include <algorithm>
#include <stdexcept>

#include "domain/data/tables.hpp"

namespace tarvo::domain::documents {

using validation::Rule;
using validation::Schema;

namespace {

constexpr const char* kTypeKeyInvalid = "المفتاح أحرف إنكليزية صغيرة وأرقام و _ (مثل work_permit)";
constexpr const char* kSortInvalid = "الترتيب رقم صحيح من 0 إلى 1000";
constexpr const char* kSizeInvalid = "حجم الملف غير صحيح";
// 2^53 - 1, the largest value up to which a double holds each integer exactly.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// Used for a new type and for the type of a document, so both accept the same keys.
Rule type_key() {
  return Rule::string(kTypeKeyInvalid)
      .check([](const Json& v) { return is_type_key(v.get_ref<const std::string&>()); }, kTypeKeyInvalid);
}

// The key comes first when the type is new; it never changes afterwards.
Schema document_type_fields(bool with_key) {
  // The schema is the same for create and update except for the key, which an update does not have
  // as a field.
  Schema s;
  if (with_key) s.field("key", type_key());
  s.field("name", Rule::string("الاسم حرفين على الأقل")
                      .min_length(2, "الاسم حرفين على الأقل")
                      .max_length(60, "الاسم 60 حرفاً كحد أقصى"))
      .field("description",
             Rule::string("الوصف 200 حرف كحد أقصى").max_length(200, "الوصف 200 حرف كحد أقصى").or_null())
      .field("hasExpiry", Rule::boolean("قيمة غير صحيحة").fallback(false))
      .field("isImage", Rule::boolean("قيمة غير صحيحة").fallback(true))
      .field("sort", Rule::integer(kSortInvalid, 0, 1000).optional());
  return s;
}

// Null is accepted and stands for a document without an expiry date.
Rule expiry_date() { return Rule::iso_date("تاريخ الانتهاء غير صحيح").or_null(); }

}  // namespace

// The length is tested first, so key[0] is not read on empty text. "work_permit" passes; "a" is
// too short, and "_ab" and "1ab" fail on the first character.
bool is_type_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 40 || key[0] < 'a' || key[0] > 'z') return false;
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

const Json& default_document_types() { return data::table("document-types"); }

Result validate_document_type_input(const Json& input) {
  static const Schema schema = document_type_fields(true);
  return schema.validate(input);
}

Result validate_update_document_type_input(const Json& input) {
  static const Schema schema = document_type_fields(false).partial();
  return schema.validate(input);
}

Result validate_document_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    // The id is part of the input and must already be a UUID. Size has two limits with their own
    // messages: the integer rule rejects 0 and fractions, and the check after it rejects more than
    // kMaxFileBytes, so 8388608 bytes pass and 8388609 do not.
    s.field("id", Rule::uuid("معرّف الورقة غير صحيح"))
        .field("travelerId", Rule::uuid("اختر المسافر"))
        .field("typeKey", type_key())
        .field("mime", Rule::raw_string("الملف لازم يكون صورة (JPG, PNG, WEBP) أو PDF")
                           .one_of({kAllowedMime.begin(), kAllowedMime.end()},
                                   "الملف لازم يكون صورة (JPG, PNG, WEBP) أو PDF"))
        .field("size", Rule::integer(kSizeInvalid, 1, kMaxSafeInteger)
                           .check([](const Json& v) { return v.get<double>() <= kMaxFileBytes; },
                                  "الملف أكبر من 8 ميغا"))
        .field("expiryDate", expiry_date());
    return s;
  }();
  return schema.validate(input);
}

// The expiry date is the one field this schema has; traveler, type and file are not part of an
// update.
Result validate_update_document_input(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("expiryDate", expiry_date());
    return s;
  }();
  return schema.validate(input);
}

Result validate_documents_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("travelerId", Rule::uuid("اختر المسافر"));
    return s;
  }();
  return schema.validate(input);
}

Result validate_expiring_query(const Json& input) {
  static const Schema schema = [] {
    Schema s;
    s.field("days", Rule::query_int("عدد الأيام من 1 إلى 365", 1, 365, 60));
    return s;
  }();
  return schema.validate(input);
}

// For the required keys passport, photo, passport and one valid photo, the result is passport,
// once. The cost grows with keys times documents, which suits short lists.
std::vector<std::string> missing_types(const std::vector<HeldDocument>& documents,
                                       const std::vector<std::string>& required_keys,
                                       std::string_view today) {
  auto present = [&](const std::string& key) {
    return std::any_of(documents.begin(), documents.end(), [&](const HeldDocument& doc) {
      // Dates compare as text, which matches calendar order only while both are YYYY-MM-DD. A
      // document that expires today still counts, because only an earlier date is expired. An
      // unset or empty date never expires.
      const bool expired = doc.expiry_date && !doc.expiry_date->empty() && *doc.expiry_date < today;
      // Only "failed" is excluded, so a document whose upload is still pending already covers its
      // key.
      return doc.type_key == key && !doc.deleted && doc.upload_status != "failed" && !expired;
    });
  };
  std::vector<std::string> missing;
  std::vector<std::string> seen;
  for (const auto& key : required_keys) {
    // seen remembers each key already handled, whether it was missing or not, so a repeated key is
    // tested and reported once.
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    if (!present(key)) missing.push_back(key);
  }
  return missing;
}

std::string file_key_of(std::string_view tenant_id, std::string_view traveler_id,
                        std::string_view document_id) {
  // All three ids are checked before any text is joined. A UUID contains neither a slash nor a
  // dot, so an id cannot add or climb a folder level in the key.
  for (const auto id : {tenant_id, traveler_id, document_id}) {
    if (!validation::is_uuid(Json(id))) throw std::invalid_argument("fileKeyOf: ids only");
  }
  return std::string(tenant_id) + "/travelers/" + std::string(traveler_id) + "/" + std::string(document_id);
}

}  // namespace tarvo::domain::documents
