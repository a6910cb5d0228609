/*
 * Checks the query of the audit log against one schema and returns the normalised values or the
 * messages by field.
 */
#include "domain/audit/audit.hpp"

namespace tarvo::domain::audit {

using validation::Rule;
using validation::Schema;

validation::Result validate_audit_query(const validation::Json& input) {
  // Built on the first call and reused, which the language makes thread-safe. The filters are
  // optional, while page falls back to 1 and pageSize to kAuditPageSize, so a query without paging
  // still gets bounds.
  static const Schema schema = [] {
    Schema s;
    s.field("entity", Rule::string("نوع السجل غير صحيح").max_length(40, "نوع السجل غير صحيح").optional())
        .field("entityId",
               Rule::string("معرّف السجل غير صحيح").max_length(100, "معرّف السجل غير صحيح").optional())
        .field("userId", Rule::uuid("معرّف الموظف غير صحيح").optional())
        .field("from", Rule::iso_date("تاريخ البداية غير صحيح").optional())
        .field("to", Rule::iso_date("تاريخ النهاية غير صحيح").optional())
        .field("page", Rule::query_int("رقم الصفحة غير صحيح", 1, 1'000'000, 1))
        .field("pageSize", Rule::query_int("حجم الصفحة من 1 إلى 200", 1, 200, kAuditPageSize));
    return s;
  }();
  return schema.validate(input);
}

}  // namespace tarvo::domain::audit
