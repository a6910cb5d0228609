/*
 * Builds one complete record per pushed kind, which tests send as it is or alter to break a single
 * rule. The kind's name selects the record, and the names in pushedKinds are the ones soundRecord
 * fills in.
 */
#include "records.hpp"

#include "util/util.hpp"

namespace tarvo::test {

const std::vector<std::string>& pushedKinds() {
  static const std::vector<std::string> kinds = {"travelers", "suppliers", "documents", "bookings"};
  return kinds;
}

json soundRecord(const std::string& entity, const std::string& id, int n) {
  // Gives seven digits for small n, so n = 7 makes passport N1000007 or a supplier name ending in
  // 1000007. Documents and bookings do not use it.
  const std::string number = std::to_string(1000000 + n);
  const std::string ts = "2026-05-01T10:00:00.000Z";
  if (entity == "travelers")
    return {{"id", id},
            {"fullName", "سامر خليل"},
            {"fatherName", "خليل"},
            {"motherName", "هدى"},
            {"mobile", "0944123456"},
            {"address", "دمشق"},
            {"birthDate", "1990-05-01"},
            {"passportNo", "N" + number},
            {"passportExpiry", "2099-01-01"},
            {"nationality", "SYR"},
            {"updatedAt", ts}};
  if (entity == "suppliers")
    return {{"id", id},          {"name", "مورد رقم " + number},
            {"type", "agent"},   {"phone", "0944000000"},
            {"currency", "USD"}, {"isActive", 1},
            {"updatedAt", ts}};
  if (entity == "documents")
    return {{"id", id},
            {"travelerId", util::newUuid()},
            {"typeKey", "passport"},
            {"mime", "image/jpeg"},
            {"size", 2048},
            {"updatedAt", ts}};
  if (entity == "bookings")
    return {{"id", id},
            {"serviceTypeId", util::newUuid()},
            {"travelerIds", json::array({util::newUuid()}).dump()},
            {"travelDate", "2026-07-01"},
            {"details", "{}"},
            {"saleAmount", 250.5},
            {"saleCurrency", "USD"},
            {"costAmount", 200},
            {"costCurrency", "USD"},
            {"status", "processing"},
            {"createdAt", ts},
            {"updatedAt", ts}};
  // An unlisted kind gets the id alone, without an error.
  return {{"id", id}};
}

}  // namespace tarvo::test
