// What a pushed change may do to the office's records: the shared rules on the record as stored, deletion
// only by delete with its permission, one audit entry per change, ids in one letter case.
#include "records.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// The time each change carries unless a test passes another. The delete test expects this same
// text back as deletedAt, although its delete data holds only the id.
const std::string kTs = "2026-05-01T10:00:00.000Z";

json change(const std::string& entity, const std::string& id, const std::string& op, json data,
            const std::string& ts = kTs) {
  return {{"entity", entity}, {"id", id}, {"op", op}, {"data", std::move(data)}, {"clientTs", ts}};
}

struct PushedRecords : ServerTest {
  void SetUp() override {
    office = server.createOffice();
    token = server.manager(office).accessToken;
  }
  // Sends as the manager from SetUp unless `as` gives another token, with a new device id on each
  // call. A refused change still answers 200, so tests read the accepted and rejected lists, not
  // the status.
  json push(const json& changes, const std::string& as = {}) {
    // A braced single change arrives here as the change itself.
    const json list = changes.is_object() ? json::array({changes}) : changes;
    auto reply = server.call("POST", "/api/v1/sync/push", {{"deviceId", util::newUuid()}, {"changes", list}},
                             as.empty() ? token : as);
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body;
  }
  // The one change a pull serves for this id, or null.
  json pulled(const std::string& id) {
    std::int64_t since = 0;
    // Pages through the pull from version 0, passing one page's version as `since` for the next,
    // until the id turns up or hasMore is false.
    for (;;) {
      auto page = server.call("GET", "/api/v1/sync/pull?since=" + std::to_string(since), nullptr, token).body;
      for (const auto& c : page["changes"])
        if (c["id"] == id) return c["data"];
      if (!page["hasMore"].get<bool>()) return nullptr;
      since = page["version"];
    }
  }
  // Looks at the first rejected change only and gives an empty string when nothing was rejected,
  // so a test that wants a non-empty reason checks both the refusal and its text.
  std::string reasonOf(const json& reply) {
    return reply["rejected"].empty() ? std::string{} : reply["rejected"][0]["reason"].get<std::string>();
  }
  // Creates a role with just these permissions, adds a user who holds it and logs that user in;
  // the phone serves as the login name.
  std::string staff(const json& permissions) {
    auto role =
        server.call("POST", "/api/v1/roles", {{"name", "دور اختبار"}, {"permissions", permissions}}, token);
    EXPECT_EQ(role.status, 201) << role.text;
    const std::string phone = server.nextPhone();
    server.addUser(office.tenantId, role.body["id"], phone, "staff-pass-1");
    return server.login(phone, "staff-pass-1").accessToken;
  }
  TestServer::Office office;
  std::string token;
};

TEST_F(PushedRecords, EveryKindPassesItsSharedRulesOnTheRecordAsStored) {
  // Per kind: a new record that breaks a rule, and an edit that would break the stored record.
  struct Case {
    std::string kind;
    json broken;
    // An empty reason here or in partialReason means the refusal is checked but not its wording.
    std::string reason;
    json partial;
    std::string partialReason;
  };
  const Case cases[] = {
      {"travelers",
       {{"mobile", "123"}},
       "رقم الموبايل غير صحيح",
       {{"fullName", "واحد"}},
       "الاسم الكامل كلمتين على الأقل"},
      {"suppliers", {{"name", ""}}, "اسم المورد حرفين على الأقل", {{"type", "bank"}}, "اختر نوع المورد"},
      {"documents",
       {{"mime", "text/plain"}},
       "الملف لازم يكون صورة (JPG, PNG, WEBP) أو PDF",
       {{"size", 0}},
       ""},
      {"bookings",
       {{"saleAmount", -5}, {"status", "nonsense"}, {"saleCurrency", "XXX"}},
       "",
       {{"saleAmount", -5}},
       "سعر البيع لازم يكون أكبر من صفر"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string id = util::newUuid();
    // The sound record pushed further down reuses this n, so both attempts carry the same number,
    // such as passport N1000001 for the first kind.
    json bad = soundRecord(c.kind, id, ++n);
    bad.update(c.broken);
    auto refused = push({change(c.kind, id, "upsert", bad)});
    ASSERT_EQ(refused["rejected"].size(), 1u);
    if (!c.reason.empty()) {
      EXPECT_EQ(reasonOf(refused), c.reason);
    }
    EXPECT_TRUE(pulled(id).is_null());

    ASSERT_EQ(push({change(c.kind, id, "upsert", soundRecord(c.kind, id, n))})["accepted"].size(), 1u);
    const json stored = pulled(id);
    // The edit holds one changed member and the id, so it can only be judged once merged into the
    // stored record: a supplier's {"type": "bank"} must fail on its type, not on the name it
    // leaves out.
    json edit = c.partial;
    edit["id"] = id;
    auto partial = push({change(c.kind, id, "upsert", edit)});
    ASSERT_EQ(partial["rejected"].size(), 1u);
    if (!c.partialReason.empty()) {
      EXPECT_EQ(reasonOf(partial), c.partialReason);
    }
    // Comparing the whole record shows that a refused edit altered no member, not just that the
    // bad value was kept out.
    EXPECT_EQ(pulled(id), stored);
  }
}

TEST_F(PushedRecords, AMissingMemberOrAnUnknownOneIsRefused) {
  const std::string id = util::newUuid();
  json supplier = soundRecord("suppliers", id);
  supplier.erase("type");
  EXPECT_FALSE(reasonOf(push({change("suppliers", id, "upsert", supplier)})).empty());
  // Starts again from a complete record, so the unknown member is the only thing wrong with the
  // second push.
  supplier = soundRecord("suppliers", id);
  supplier["colour"] = "blue";
  EXPECT_FALSE(reasonOf(push({change("suppliers", id, "upsert", supplier)})).empty());
  EXPECT_TRUE(pulled(id).is_null());
}

TEST_F(PushedRecords, OnlyADeleteWithItsPermissionDeletesAndOnlyTheServerRevives) {
  const std::string editor =
      staff(json::array({"travelers.view", "travelers.create", "travelers.update", "sync.use"}));
  const std::string id = util::newUuid();
  ASSERT_EQ(
      push({change("travelers", id, "upsert", soundRecord("travelers", id))}, editor)["accepted"].size(), 1u);

  // This editor may update but not delete, so setting deletedAt through an upsert would get round
  // the missing permission.
  auto sneaky = push({change("travelers", id, "upsert", {{"id", id}, {"deletedAt", kTs}})}, editor);
  EXPECT_EQ(sneaky["rejected"].size(), 1u);
  EXPECT_EQ(push({change("travelers", id, "delete", {{"id", id}})}, editor)["rejected"].size(), 1u);
  EXPECT_TRUE(pulled(id)["deletedAt"].is_null());

  ASSERT_EQ(push({change("travelers", id, "delete", {{"id", id}})})["accepted"].size(), 1u);
  EXPECT_EQ(pulled(id)["deletedAt"], kTs);
  // Sent by the manager, whose delete was just accepted, so the refusal is not about the right to
  // delete. The valid mobile beside the null deletedAt does not save the change.
  auto revive = push(
      {change("travelers", id, "upsert", {{"id", id}, {"deletedAt", nullptr}, {"mobile", "0999888777"}})});
  EXPECT_EQ(revive["rejected"].size(), 1u);
  EXPECT_EQ(pulled(id)["deletedAt"], kTs);
}

TEST_F(PushedRecords, EveryAcceptedChangeWritesItsAuditEntry) {
  json changes = json::array();
  std::vector<std::string> ids;
  for (int i = 0; i < 150; ++i) {
    ids.push_back(util::newUuid());
    // The index goes in as n, which gives the 150 travelers different passport numbers, N1000000
    // to N1000149.
    changes.push_back(change("travelers", ids.back(), "upsert", soundRecord("travelers", ids.back(), i)));
  }
  ASSERT_EQ(push(changes)["accepted"].size(), 150u);
  push({change("travelers", ids[0], "upsert", {{"id", ids[0]}, {"mobile", "0999888777"}})});
  push({change("travelers", ids[1], "delete", {{"id", ids[1]}})});
  // Unchanged data makes no entry.
  push({change("travelers", ids[2], "upsert", soundRecord("travelers", ids[2], 2))});

  // Counts straight from the table, within this office, so paging in the audit route cannot hide
  // an entry.
  auto count = [&](const std::string& action) {
    return store::read(server.db(), [&](store::Connection& c) {
      return c
          .query(
              "SELECT COUNT(*) FROM audit_log WHERE tenant_id = ?1 AND entity = 'travelers' AND action = ?2",
              {office.tenantId, action})
          .one()
          .integer(0);
    });
  };
  EXPECT_EQ(count("create"), 150);
  // One update, from ids[0]; the identical record sent again for ids[2] would make it two if it
  // were logged.
  EXPECT_EQ(count("update"), 1);
  EXPECT_EQ(count("delete"), 1);
  // A page of 200 has room for the 152 entries expected here: 150 creates, one update and one
  // delete.
  auto edit = server.call("GET", "/api/v1/audit?entity=travelers&pageSize=200", nullptr, token).body;
  bool sawEdit = false;
  for (const auto& entry : edit["items"])
    if (entry["action"] == "update") {
      // An entry holds only the members that changed, so the rest of the traveler appears in
      // neither half.
      EXPECT_EQ(entry["before"], json({{"mobile", "0944123456"}}));
      EXPECT_EQ(entry["after"], json({{"mobile", "0999888777"}}));
      sawEdit = true;
    }
  EXPECT_TRUE(sawEdit);
}

TEST_F(PushedRecords, IdsAreOneRecordWhateverTheirLetterCaseAndTimesMustBeRealInstants) {
  std::string id = util::newUuid();
  std::string upper = id;
  // The cast to unsigned char is needed because toupper is undefined for negative values; digits
  // and dashes pass through unchanged.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The accepted list echoes the id in the letter case the device sent, so the device can match it
  // to its own change.
  ASSERT_EQ(push({change("suppliers", upper, "upsert", soundRecord("suppliers", upper))})["accepted"],
            json({upper}));
  // This edit carries no name or type, so it can pass only if the server finds the record pushed
  // under the upper-case id.
  ASSERT_EQ(
      push({change("suppliers", id, "upsert", {{"id", id}, {"phone", "0944111111"}})})["accepted"].size(),
      1u);
  EXPECT_EQ(pulled(id)["phone"], "0944111111");
  EXPECT_EQ(pulled(id)["id"], id);

  const std::string other = util::newUuid();
  // The time has the shape of a timestamp but month 99 and hour 99, so a check of the pattern
  // alone would let it through.
  EXPECT_EQ(push({change("suppliers", other, "upsert", soundRecord("suppliers", other, 1),
                         "2026-99-99T99:99:99Z")})["rejected"]
                .size(),
            1u);
  // A delete has its data checked too: a deletedAt that is no date refuses the change and leaves
  // the supplier live.
  EXPECT_EQ(
      push({change("suppliers", id, "delete", {{"id", id}, {"deletedAt", "not a date"}})})["rejected"].size(),
      1u);
  EXPECT_TRUE(pulled(id)["deletedAt"].is_null());
}

TEST_F(PushedRecords, ServerWrittenKindsAreRefusedAndPushedServerMembersIgnored) {
  const std::string id = util::newUuid();
  EXPECT_FALSE(
      reasonOf(push({change("service_types", id, "upsert", {{"id", id}, {"name", "خدمة"}})})).empty());
  json doc = soundRecord("documents", id);
  // Here the extra members do not refuse the change, unlike the unknown `colour` above; it is
  // accepted and the server keeps its own values for both.
  doc.update({{"uploadStatus", "uploaded"}, {"fileKey", "elsewhere/file"}});
  ASSERT_EQ(push({change("documents", id, "upsert", doc)})["accepted"].size(), 1u);
  EXPECT_EQ(pulled(id)["uploadStatus"], "pending");
  EXPECT_EQ(pulled(id)["fileKey"], "");
}

}  // namespace
}  // namespace tarvo::test
