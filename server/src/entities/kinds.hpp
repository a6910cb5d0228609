#pragma once
// The synchronised kinds of record. Devices push the first four; the others only the server writes.
#include "entities/entity.hpp"

namespace tarvo::app::entities {

const Entity& travelers();
const Entity& suppliers();
const Entity& documents();
const Entity& bookings();
const Entity& documentTypes();
const Entity& serviceTypes();
const Entity& currencies();
const Entity& exchangeRates();
const Entity& cashboxes();
const Entity& vouchers();
const Entity& cashClosings();

// Another live traveller of the office holding this passport number: the master record rather than one of
// its copies.
std::optional<std::string> passportHolder(Writer& w, const std::string& passportNo,
                                          const std::string& exceptId);

// Another supplier of the office, active or not, has this record's name after normalizeArabicName.
bool supplierNameTaken(Writer& w, const json& record);

// The matching form of a traveller's name and of a supplier's name (sort and uniqueness key).
std::string nameKey(const json& record, const char* member);

}  // namespace tarvo::app::entities
