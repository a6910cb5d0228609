// The supplier routes: names unique after normalisation, search and paging in the database, status changes.
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// Must match the server's message character for character, as the 409 reply is compared with it.
const char* kNameTaken = "يوجد مورد بنفس الاسم";

// Each test gets its own office and a manager token for it, so names created in one test can't
// clash with those of another.
struct SuppliersTest : ServerTest {
  void SetUp() override {
    office = server.createOffice();
    token = server.manager(office).accessToken;
  }
  Reply call(const std::string& method, const std::string& path, const json& body = nullptr) {
    return server.call(method, "/api/v1" + path, body, token);
  }
  // Fills in only what the caller left out. The default phone is added when neither contact key is
  // present, so a caller that gives just an e-mail gets a supplier without a phone. A failed
  // create is reported but doesn't stop the test, because ASSERT macros can't be used in a
  // function that returns a value.
  json create(json fields) {
    if (!fields.contains("type")) fields["type"] = "agent";
    if (!fields.contains("phone") && !fields.contains("email")) fields["phone"] = "0944000000";
    auto reply = call("POST", "/suppliers", fields);
    EXPECT_EQ(reply.status, 201) << reply.text;
    return reply.body;
  }
  // The query is appended as it stands, so it needs its leading "?" and percent-encoding. Names
  // keep the server's order, which lets callers check sorting as well as filtering.
  std::vector<std::string> names(const std::string& query) {
    std::vector<std::string> out;
    const json items = call("GET", "/suppliers" + query).body["items"];
    for (const auto& s : items) out.push_back(s["name"]);
    return out;
  }
  TestServer::Office office;
  std::string token;
};

TEST_F(SuppliersTest, NamesAreUniqueAfterNormalisationActiveOrNot) {
  json amal = create({{"name", "شركة الأمل"}, {"email", "Info@Amal.SY"}});
  EXPECT_EQ(amal["email"], "info@amal.sy");
  EXPECT_EQ(amal["isActive"], true);
  // This spelling ends the first word in ه instead of ة and drops the hamza of أ. Type and phone
  // differ from the first supplier, so only the normalised name can cause the conflict.
  auto taken =
      call("POST", "/suppliers", {{"name", "شركه الامل"}, {"type", "hotel"}, {"phone", "0944111111"}});
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.body["message"], kNameTaken);
  EXPECT_EQ(taken.body["details"][0]["path"], "name");

  // Deactivating doesn't free the name: the same request must still get 409.
  ASSERT_EQ(call("POST", "/suppliers/" + amal["id"].get<std::string>() + "/deactivate").status, 200);
  EXPECT_EQ(
      call("POST", "/suppliers", {{"name", "شركه الامل"}, {"type", "hotel"}, {"phone", "0944111111"}}).status,
      409);
  // A rename goes through the same check as a create. The spelling tried next is a third variant,
  // which keeps the ة but drops the hamza.
  json other = create({{"name", "فندق النور"}});
  EXPECT_EQ(call("PATCH", "/suppliers/" + other["id"].get<std::string>(), {{"name", "شركة الامل"}}).status,
            409);
  // Another office may use the name.
  auto elsewhere = server.call("POST", "/api/v1/suppliers",
                               {{"name", "شركة الأمل"}, {"type", "agent"}, {"phone", "0944000000"}},
                               server.manager(server.createOffice("مكتب آخر")).accessToken);
  EXPECT_EQ(elsewhere.status, 201);
}

TEST_F(SuppliersTest, ListsSearchFilterAndPageInArabicOrder) {
  create({{"name", "وكالة الريم"}, {"type", "agent"}, {"phone", "+963 11-2233445"}, {"country", "سوريا"}});
  create({{"name", "الأمل للسياحة"}, {"type", "hotel"}, {"contactName", "سامر خليل"}});
  json gone = create({{"name", "بيت السفر"}, {"type", "hotel"}});
  call("POST", "/suppliers/" + gone["id"].get<std::string>() + "/deactivate");

  EXPECT_EQ(names(""), (std::vector<std::string>{"الأمل للسياحة", "وكالة الريم"}));
  EXPECT_EQ(names("?includeInactive=true"),
            (std::vector<std::string>{"الأمل للسياحة", "بيت السفر", "وكالة الريم"}));
  // The search text has no hamza while the stored name has one, so both sides must be compared in
  // normalised form.
  EXPECT_EQ(names("?q=%D8%A7%D9%85%D9%84"), (std::vector<std::string>{"الأمل للسياحة"}));  // امل
  EXPECT_EQ(names("?q=3445"), (std::vector<std::string>{"وكالة الريم"}));  // the phone's last digits
  // The dash sits elsewhere than in the stored "+963 11-2233445". The match works only on bare
  // digits: 33445 is the tail of 963112233445.
  EXPECT_EQ(names("?q=33-445"), (std::vector<std::string>{"وكالة الريم"}));
  EXPECT_EQ(names("?q=%D8%B3%D8%A7%D9%85%D8%B1"),
            (std::vector<std::string>{"الأمل للسياحة"}));  // the contact
  EXPECT_EQ(names("?type=hotel&includeInactive=true"),
            (std::vector<std::string>{"الأمل للسياحة", "بيت السفر"}));

  // Three suppliers at two a page leave one on page 2, while total still counts all three. Pages
  // start at 1, so page 0 is refused.
  auto page = call("GET", "/suppliers?includeInactive=true&pageSize=2&page=2").body;
  EXPECT_EQ(page["total"], 3);
  EXPECT_EQ(page["page"], 2);
  ASSERT_EQ(page["items"].size(), 1u);
  EXPECT_EQ(page["items"][0]["name"], "وكالة الريم");
  EXPECT_EQ(call("GET", "/suppliers?page=0").status, 422);
}

TEST_F(SuppliersTest, EditsKeepTheRulesAndStatusChangesAreAudited) {
  json s = create({{"name", "مورد الاختبار"}, {"phone", "0944000000"}});
  const std::string path = "/suppliers/" + s["id"].get<std::string>();
  EXPECT_EQ(call("PATCH", path, {{"phone", nullptr}}).status, 422);  // neither phone nor e-mail would remain
  // The contact rule is judged on the row as it would be after the whole edit: clearing the phone
  // is accepted here because the same request brings an e-mail.
  auto edited = call("PATCH", path, {{"email", "a@b.co"}, {"phone", nullptr}});
  ASSERT_EQ(edited.status, 200) << edited.text;
  EXPECT_TRUE(edited.body["phone"].is_null());
  EXPECT_GT(edited.body["version"].get<int>(), s["version"].get<int>());

  auto first = call("POST", path + "/deactivate").body;
  EXPECT_EQ(first["isActive"], false);
  EXPECT_EQ(call("POST", path + "/deactivate").body["version"], first["version"]);  // no change, no write
  EXPECT_EQ(call("GET", path).body["isActive"], false);
  EXPECT_EQ(call("POST", path + "/activate").body["isActive"], true);
  EXPECT_EQ(call("GET", "/suppliers/" + util::newUuid()).status, 404);

  // Four entries are expected: the create, the one accepted edit, one deactivation and one
  // activation. The refused edit and the repeated deactivation must leave no trace. Sorting makes
  // the check independent of the log's order.
  auto log = call("GET", "/audit?entity=suppliers").body["items"];
  std::vector<std::string> actions;
  for (const auto& entry : log) actions.push_back(entry["action"]);
  std::sort(actions.begin(), actions.end());
  EXPECT_EQ(actions, (std::vector<std::string>{"create", "status", "status", "update"}));
}

}  // namespace
}  // namespace tarvo::test
