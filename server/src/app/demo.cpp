/*
 * Builds the demo office in one transaction, or renews its manager's login when it exists already.
 * A first run creates the office, its staff, travellers and suppliers, then lets the document,
 * finance and booking seeders add their parts, each building on rows written before it. Document
 * bytes are collected along the way and stored after the transaction. Both paths end with the same
 * answer, the manager's phone and a password made in this run.
 */
#include "app/demo.hpp"

#include <nlohmann/json.hpp>

#include "app/demo_bookings.hpp"
#include "app/demo_finance.hpp"
#include "app/offices.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

using nlohmann::json;

// Also the key by which a later run finds the office again. With another number here, a database
// seeded earlier would no longer match and would go down the creation path.
constexpr const char* kManagerPhone = "0933000001";

// The role is the key that builtInRoleId looks up in the new office.
struct DemoStaff {
  const char* name;
  const char* phone;
  const char* role;
};
constexpr DemoStaff kStaff[] = {
    {"ريم الحسن", "0933000002", "reception"},
    {"سامر الخطيب", "0933000003", "reception"},
    {"ليلى العلي", "0933000004", "accountant"},
};

// The finance and booking seeders find some of these people by their exact full name, so a name
// changed here has to change there too. The passport scan among the demo documents takes its
// expiry date from passportExpiry.
const json kTravelers = json::parse(R"([
  {"fullName":"أحمد محمد الأحمد","fatherName":"محمد","motherName":"فاطمة","mobile":"0944123456","address":"دمشق - المزة",
   "birthDate":"1985-03-12","passportNo":"N012345678","passportExpiry":"2029-06-30","nationality":"SYR"},
  {"fullName":"خالد عمر السيد","fatherName":"عمر","motherName":"سعاد","mobile":"0955234567","address":"حلب - الفرقان",
   "birthDate":"1990-11-02","passportNo":"N023456789","passportExpiry":"2027-01-15","nationality":"SYR"},
  {"fullName":"مريم يوسف حداد","fatherName":"يوسف","motherName":"ليلى","mobile":"0966345678","address":"حمص - الإنشاءات",
   "birthDate":"1978-07-25","passportNo":"N034567890","passportExpiry":"2026-09-01","nationality":"SYR"},
  {"fullName":"سارة أحمد النجار","fatherName":"أحمد","motherName":"هدى","mobile":"0933456789","address":"اللاذقية - الزراعة",
   "birthDate":"2001-01-19","passportNo":"N045678901","passportExpiry":"2030-12-31","nationality":"SYR"},
  {"fullName":"محمود علي الشامي","fatherName":"علي","motherName":"زينب","mobile":"0988567890","address":"دمشق - ركن الدين",
   "birthDate":"1965-05-05","passportNo":"N056789012","passportExpiry":"2028-03-20","nationality":"SYR"}
])");

// All three are looked up by exact name when the demo bookings are made.
const json kSuppliers = json::parse(R"([
  {"name":"شركة الأجنحة للطيران","type":"airline","phone":"0112233445","notes":"تذاكر طيران"},
  {"name":"فندق الشام الدولي","type":"hotel","phone":"0114455667","notes":"حجوزات فنادق"},
  {"name":"مكتب التأشيرات المركزي","type":"embassy","phone":"0116677889","notes":"تأشيرات"}
])");

}  // namespace

DemoCredentials seedDemo(store::Database& db, PasswordHasher& hasher, files::ObjectStore& files) {
  // A new password on each run, whether or not the office exists. It is hashed here, ahead of the
  // transaction.
  DemoCredentials creds{kManagerPhone, util::randomToken(9)};
  const std::string hash = hasher.hash(creds.password);
  // One hash serves all staff accounts. Its token is kept nowhere, so nobody can sign in with it
  // until the manager resets the password.
  const std::string staffHash = hasher.hash(util::randomToken(12));
  std::vector<DemoFile> demoFiles;
  store::transaction(db, [&](store::Connection& c) {
    // The is_demo condition keeps an ordinary office whose user has the same phone from being
    // taken for the demo.
    auto existing = c.query(
        "SELECT u.id FROM users u JOIN tenants t ON t.id = u.tenant_id "
        "WHERE t.is_demo = 1 AND u.phone = ?1",
        {std::string{kManagerPhone}});
    if (!existing.empty()) {
      // Besides the password this undoes what a visitor may have changed: a deactivated manager is
      // active again and is not asked for a new password.
      c.query("UPDATE users SET password_hash = ?2, is_active = 1, must_change_password = 0 WHERE id = ?1",
              {existing.one().text(0), hash});
      // Counters are keyed by hashes of phone and address; a demo restart simply starts them afresh.
      c.query("DELETE FROM login_attempts", {});
      // Leaves the lambda, not seedDemo. demoFiles stays empty, so the loop at the end writes
      // nothing and the credentials are still answered.
      return;
    }
    const auto office = createOffice(
        c, {"مكتب تارفو للسياحة والسفر", "مدير المكتب التجريبي", kManagerPhone, hash, false, true});
    c.query("UPDATE tenants SET phone = ?2, address = ?3, receipt_footer = ?4 WHERE id = ?1",
            {office.tenantId, std::string{"011 222 3344"}, std::string{"دمشق - شارع بغداد"},
             std::string{"شكراً لتعاملكم معنا"}});
    const std::string now = util::nowIso();
    for (const auto& staff : kStaff) {
      // Staff accounts get a random password the manager resets before handing them out.
      c.query(
          "INSERT INTO users (id, tenant_id, role_id, name, phone, password_hash, is_active, "
          "must_change_password, "
          "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, 1, ?7)",
          {util::newUuid(), office.tenantId, builtInRoleId(c, office.tenantId, staff.role),
           std::string{staff.name}, std::string{staff.phone}, staffHash, now});
    }
    // The order matters from here on: documents need travellers, finance looks up travellers and
    // suppliers, and bookings need all of these plus the cashboxes and rates that finance creates.
    entities::seed(c, entities::travelers(), office.tenantId, kTravelers);
    entities::seed(c, entities::suppliers(), office.tenantId, kSuppliers);
    demoFiles = seedDemoDocuments(c, office.tenantId);
    seedFinanceDemo(c, db.dialect(), office);
    seedDemoBookings(c, db.dialect(), office);
  });
  for (const auto& f : demoFiles) files.put(f.tenantId, f.key, f.bytes);
  return creds;
}

}  // namespace tarvo::app
