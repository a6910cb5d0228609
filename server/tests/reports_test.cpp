// The report routes: the reference sample stored in an office gives the figures the shared vectors hold for
// the device's computation; the queries, keys and office bounds of the routes; and the files they export.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>

#include "app/finance.hpp"
#include "app/report_files.hpp"
#include "app/reports.hpp"
#include "domain/reports/dates.hpp"
#include "domain/reports/json.hpp"
#include "entities/kinds.hpp"
#include "export/document.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// Loads the expected figures of one report function. A missing file makes the parse throw, so the
// test fails rather than running over no cases.
json vectorCases(const std::string& function) {
  std::ifstream file(std::string{TARVO_SOURCE_DIR} + "/tests/vectors/sample-" + function + ".json");
  return json::parse(file).at("cases");
}

// The reference sample stored in a new office under real ids; `symbol` turns them back.
struct SampleOffice {
  TestServer::Office office;
  // Two maps that mirror each other, filled only through remember(): symbol to real id for
  // building queries, real id to symbol for reading answers.
  std::map<std::string, std::string> ids, symbols;

  // Goes through the sample twice. Users come first because addUser decides their ids; if the
  // second pass met their symbols unmapped, it would invent ids that belong to no user.
  explicit SampleOffice(TestServer& server) : office{server.createOffice("مكتب العينة")} {
    const json names = domain::reports::reports_sample()["userNames"];
    for (const auto& [symbol, name] : names.items()) {
      const std::string id = server.addUser(office.tenantId, "accountant", server.nextPhone(), "user-pass-1");
      store::read(server.db(), [&](store::Connection& c) {
        // addUser takes no name, so the sample's name is written directly to the row.
        c.query("UPDATE users SET name = ?1 WHERE id = ?2", {name.get<std::string>(), id});
      });
      remember(symbol, id);
    }
    // The callback is given each symbol and must answer with the same id every time, or a booking
    // would no longer point at its traveler. An id is made at the first meeting and looked up
    // afterwards.
    const json s = domain::reports::reports_sample([this](std::string_view symbol) {
      const std::string key{symbol};
      if (!ids.contains(key)) remember(key, util::newUuid());
      return ids[key];
    });
    store::transaction(server.db(), [&](store::Connection& c) { load(c, s); });
  }

  // Every string of `value` that is one of the sample's ids, back as its symbol.
  json symbolic(json value) const {
    // Only a string that equals an id as a whole is replaced; an id inside a longer text stays.
    // Objects and arrays are walked by value, so member names stay as they are.
    if (value.is_string()) {
      const auto found = symbols.find(value.get<std::string>());
      if (found != symbols.end()) return found->second;
    } else if (value.is_structured()) {
      for (auto& item : value) item = symbolic(item);
    }
    return value;
  }

 private:
  void remember(const std::string& symbol, const std::string& id) {
    ids[symbol] = id;
    symbols[id] = symbol;
  }

  // Stores the sample kind by kind, adding members that the records need but the sample leaves
  // out. The additions are the same for each record of a kind.
  void load(store::Connection& c, const json& s) {
    using namespace app::entities;
    const std::string& tenant = office.tenantId;
    // This local hides the function of the same name, which is why the kind is written in full as
    // app::entities::travelers() below; the same goes for documents, suppliers, cashboxes and
    // bookings.
    json travelers = s["travelers"];
    for (auto& t : travelers) {
      t.update({{"fatherName", "محمد"}, {"motherName", "فاطمة"}, {"address", "دمشق"}, {"birthDate", "1990-05-01"}});
      // Only a null mobile is filled in; the numbers that the sample does give are kept.
      if (t["mobile"].is_null()) t["mobile"] = "0944000003";
    }
    seed(c, app::entities::travelers(), tenant, travelers);
    json documents = json::array();
    for (const auto& d : s["documents"]) {
      json doc = d;
      doc.update({{"mime", "image/jpeg"}, {"size", 1000}});
      documents.push_back(std::move(doc));
    }
    seed(c, app::entities::documents(), tenant, documents);
    json services = json::array(), suppliers = json::array();
    // The sample holds services and suppliers as maps from id to name, so each pair is turned into
    // a full record here.
    for (const auto& [id, name] : s["serviceNames"].items())
      services.push_back({{"id", id},
                          {"name", name},
                          {"defaultCurrency", "USD"},
                          {"requiredDocs", json::array()},
                          {"isActive", true},
                          {"sort", 9}});
    for (const auto& [id, name] : s["supplierNames"].items())
      suppliers.push_back({{"id", id}, {"name", name}, {"type", "agent"}, {"phone", "0112233445"}});
    seed(c, serviceTypes(), tenant, services);
    seed(c, app::entities::suppliers(), tenant, suppliers);
    json cashboxes = s["cashboxes"];
    for (auto& box : cashboxes) box["type"] = "cash";
    seed(c, app::entities::cashboxes(), tenant, cashboxes);
    json rates = s["rates"];
    // The id made here is not remembered, so symbolic() would leave it as it is.
    for (auto& r : rates) r["id"] = util::newUuid();
    seed(c, exchangeRates(), tenant, rates);
    json bookings = s["bookings"];
    for (auto& b : bookings) b["details"] = json::object();
    seed(c, app::entities::bookings(), tenant, bookings);
    seed(c, vouchers(), tenant, s["vouchers"]);
  }
};

// Cashboxes come by name on both sides; the vectors list them in the sample's order.
json byId(json record) {
  for (const char* list : {"cashboxes"}) {
    // Finds the list at the top level, as in a cash movement, or inside `finance`, as in a
    // dashboard. A report with neither, or whose finance is null, comes back unchanged.
    json* found = record.contains(list) ? &record[list]
                  : record.contains("finance") && record["finance"].is_object() ? &record["finance"][list]
                                                                                 : nullptr;
    if (!found) continue;
    // The box is identified by cashboxId where the report has one and by id otherwise. Answers
    // pass through symbolic() first, so both sides sort on symbols such as c1 and not on random
    // ids.
    const auto key = [](const json& box) { return box.value("cashboxId", box.value("id", "")); };
    std::sort(found->begin(), found->end(), [&](const json& a, const json& b) { return key(a) < key(b); });
  }
  return record;
}

// Runs a command and answers what it printed, or nullopt when it failed.
std::optional<std::string> run(const std::string& command) {
  // The deleter closes the pipe if an exception leaves the function early.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe{popen(command.c_str(), "r"), pclose};
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 4096> chunk{};
  while (auto n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) out.append(chunk.data(), n);
  // release() hands the pipe over so that it is closed once, here, where the exit status can be
  // read. A command that printed something but ended with an error still gives nullopt.
  return pclose(pipe.release()) == 0 ? std::optional{out} : std::nullopt;
}

// `command -v` exits with 0 only if the shell finds the tool; its output is discarded because the
// status is the answer.
bool have(const std::string& tool) { return run("command -v " + tool + " >/dev/null 2>&1").has_value(); }

// A file of the test's own, removed at the end.
struct TempFile {
  // The random prefix keeps runs in the same temp directory apart, while the suffix keeps the
  // file's extension.
  explicit TempFile(const std::string& name, const std::string& bytes)
      : path{(std::filesystem::temp_directory_path() / (util::newUuid() + "-" + name)).string()} {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before a tool opens it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path); }
  std::string path;
};

struct Reports : ServerTest {
  Reply get(const std::string& path, const std::string& token) {
    return server.call("GET", "/api/v1" + path, nullptr, token);
  }
  // When the field has no message, the text returned names the field and quotes the reply, so a
  // failed comparison shows what the server did say.
  static std::string message(const Reply& reply, const std::string& field) {
    for (const auto& d : reply.body.value("details", json::array()))
      if (d["path"] == field) return d["message"];
    return "(no message on " + field + "): " + reply.text;
  }
  // A staff member of the office whose role grants only `keys`.
  std::string member(const TestServer::Office& office, const json& keys) {
    const std::string manager = server.manager(office).accessToken;
    // The phone number in the name gives each role its own name, as one test makes several in the
    // same office.
    const auto role = server.call("POST", "/api/v1/roles", {{"name", "دور " + server.nextPhone()}, {"permissions", keys}},
                                  manager);
    EXPECT_EQ(role.status, 201) << role.text;
    const std::string phone = server.nextPhone();
    server.addUser(office.tenantId, role.body["id"], phone, "member-pass-1");
    return server.login(phone, "member-pass-1").accessToken;
  }
};

TEST_F(Reports, TheSampleStoredOnTheServerGivesTheDevicesFigures) {
  const SampleOffice sample{server};
  const std::string token = server.manager(sample.office).accessToken;
  // Checks one route against one vector case. The real ids in the answer are turned back into
  // symbols before the comparison, and a failed ASSERT leaves only this lambda, so the remaining
  // cases still run.
  const auto expectSame = [&](const std::string& path, const json& expected) {
    SCOPED_TRACE(path);
    const auto reply = get(path, token);
    ASSERT_EQ(reply.status, 200) << reply.text;
    EXPECT_EQ(byId(sample.symbolic(reply.body)), byId(expected));
  };
  // The routes, where the query names the period.
  for (const auto& c : vectorCases("profitReport")) {
    const json& in = c["args"][0];
    expectSame("/reports/profit?from=" + in["from"].get<std::string>() + "&to=" + in["to"].get<std::string>() +
                   "&groupBy=" + in["groupBy"].get<std::string>(),
               c["expect"]);
  }
  for (const auto& c : vectorCases("cashMovement")) {
    const json& in = c["args"][0];
    std::string path = "/reports/cash-movement?from=" + in["from"].get<std::string>() +
                       "&to=" + in["to"].get<std::string>();
    // The vectors name a cashbox by symbol, and the query needs its real id. When the case has no
    // cashbox or a null one, the parameter is left out.
    if (in.value("cashboxId", json{}).is_string()) path += "&cashboxId=" + sample.ids.at(in["cashboxId"]);
    expectSame(path, c["expect"]);
  }
  for (const auto& c : vectorCases("profitAndLoss"))
    expectSame("/reports/pnl?month=" + c["args"][0]["month"].get<std::string>(), c["expect"]);

  // The office's data module, where a route takes today's date.
  const std::string& tenant = sample.office.tenantId;
  // These functions take the date as an argument, so the vectors' fixed dates can be used whatever
  // day the test runs.
  store::read(server.db(), [&](store::Connection& conn) {
    for (const auto& c : vectorCases("receivables")) {
      const json& in = c["args"][0];
      if (in["travelers"].is_null()) continue;  // the server always knows its travellers
      EXPECT_EQ(sample.symbolic(domain::reports::to_json(app::reports::receivables(conn, tenant, in["asOf"]))),
                c["expect"]);
    }
    for (const auto& c : vectorCases("payables")) {
      const json& in = c["args"][0];
      EXPECT_EQ(sample.symbolic(domain::reports::to_json(app::reports::payables(conn, tenant, in["asOf"]))),
                c["expect"]);
    }
    int compared = 0;
    for (const auto& c : vectorCases("dashboard")) {
      const json& in = c["args"][0];
      if (in["finance"].is_null() || in["documents"].is_null()) continue;  // the server always has both
      // Cases without finance were skipped just above, so the first flag stays true; the second is
      // true unless the case's finance sets `receivables` otherwise.
      const app::reports::DashboardAccess access{true, in["finance"].value("receivables", true)};
      EXPECT_EQ(byId(sample.symbolic(app::reports::dashboard(conn, tenant, in["today"], access))),
                byId(c["expect"]));
      ++compared;
    }
    // Cases can be skipped in the loop, so this makes sure that the dashboard was compared at
    // least once.
    EXPECT_GT(compared, 0);
  });
}

TEST_F(Reports, QueriesAreCheckedWithTheSharedRulesAndTheirMessages) {
  const auto office = server.createOffice();
  const std::string token = server.manager(office).accessToken;
  // One bad query, the field that the error must be attached to, and its exact message.
  struct Refusal {
    std::string path, field, message;
  };
  // The values sit close to valid ones: 2026-02-30 has the right shape but is no real day, 2026-1
  // lacks a digit, and PDF fails on letter case alone. A period that runs backwards is reported on
  // `to`, not on `from`.
  const std::vector<Refusal> refusals = {
      {"/reports/profit?from=2026-02-30", "from", "تاريخ غير صحيح"},
      {"/reports/profit?from=2026-10-05&to=2026-10-01", "to", "بداية الفترة بعد نهايتها"},
      {"/reports/profit?groupBy=week", "groupBy", "طريقة التجميع غير صحيحة"},
      {"/reports/cash-movement?to=01/10/2026", "to", "تاريخ غير صحيح"},
      {"/reports/cash-movement?from=2026-10-05&to=2026-10-01", "to", "بداية الفترة بعد نهايتها"},
      {"/reports/cash-movement?cashboxId=c1", "cashboxId", "اختر الصندوق"},
      {"/reports/pnl?month=2026-13", "month", "الشهر بصيغة YYYY-MM"},
      {"/reports/pnl?month=2026-1", "month", "الشهر بصيغة YYYY-MM"},
      {"/reports/receivables?format=doc", "format", "صيغة التصدير غير صحيحة"},
      {"/reports/payables?format=PDF", "format", "صيغة التصدير غير صحيحة"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.path);
    const auto reply = get(r.path, token);
    EXPECT_EQ(reply.status, 422) << reply.text;
    EXPECT_EQ(message(reply, r.field), r.message);
  }

  // Left out, the period is the current month, or the month of the one end given.
  const std::string today = app::finance::today();
  // The first seven characters of the date are its month, so 2026-10-10 gives 2026-10, and
  // month_range supplies the first and last day.
  const auto month = domain::reports::month_range(today.substr(0, 7));
  const json profit = get("/reports/profit", token).body;
  EXPECT_EQ(profit["from"], month.from);
  EXPECT_EQ(profit["to"], month.to);
  EXPECT_EQ(profit["groupBy"], "month");
  // With only `to` given, the period starts on the first of that date's month, not of the current
  // one.
  const json before = get("/reports/cash-movement?to=2026-08-20", token).body;
  EXPECT_EQ(before["from"], "2026-08-01");
  EXPECT_EQ(before["to"], "2026-08-20");
  EXPECT_EQ(get("/reports/pnl", token).body["month"], today.substr(0, 7));
  EXPECT_EQ(get("/reports/receivables", token).body["asOf"], today);
  // An empty format counts as none, so the answer is JSON and not the 422 that an unknown format
  // gets.
  EXPECT_EQ(get("/reports/payables?format=", token).body["asOf"], today);
}

TEST_F(Reports, KeysDecideWhatACallerSeesAndOnlyTheirOfficeCounts) {
  const SampleOffice sample{server};
  const auto& office = sample.office;
  struct Case {
    std::string who;
    json keys;
    // Path and expected status; all the paths of a case are asked with one login.
    std::vector<std::pair<std::string, int>> answers;
  };
  // Each role holds just the keys listed, so a 403 shows which key is missing. Profit and pnl need
  // the cost key besides reports.view, a file needs reports.export as well, and the dashboard has
  // a key of its own that opens no other report tried here.
  const std::vector<Case> cases = {
      {"reports without costs",
       {"reports.view"},
       {{"/reports/profit", 403},
        {"/reports/pnl", 403},
        {"/reports/cash-movement", 200},
        {"/reports/receivables", 200},
        {"/reports/payables", 200},
        {"/reports/receivables?format=pdf", 403},
        {"/reports/dashboard", 403}}},
      {"reports with costs",
       {"reports.view", "bookings.view_cost"},
       {{"/reports/profit", 200}, {"/reports/pnl?month=2026-10", 200}, {"/reports/pnl?format=xlsx", 403}}},
      {"exports", {"reports.view", "reports.export"}, {{"/reports/payables?format=xlsx", 200}}},
      {"dashboard only",
       {"reports.dashboard.view"},
       {{"/reports/dashboard", 200}, {"/reports/cash-movement", 403}, {"/reports/receivables", 403}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    const std::string token = member(office, c.keys);
    for (const auto& [path, status] : c.answers) EXPECT_EQ(get(path, token).status, status) << path;
  }

  // The dashboard's money part needs the finance key, its receivables total the balances key.
  const auto board = [&](const json& keys) {
    return get("/reports/dashboard", member(office, keys)).body;
  };
  EXPECT_TRUE(board({"reports.dashboard.view"})["finance"].is_null());
  const json counter = board({"reports.dashboard.view", "finance.view"})["finance"];
  EXPECT_EQ(counter["cashboxes"].size(), 3u);
  // The finance part is present but its total is null: the member stays in the answer and only the
  // figure is withheld.
  EXPECT_TRUE(counter["receivablesBase"].is_null());
  // What the sample's customers owe does not change with the day it is asked.
  EXPECT_EQ(board({"reports.dashboard.view", "finance.view", "finance.balances.view"})["finance"]["receivablesBase"],
            1808.33);

  // Another office sees none of the sample, not even by naming its cashbox.
  const auto other = server.createOffice("مكتب آخر");
  const std::string stranger = server.manager(other).accessToken;
  // The id is a real one, so it passes the query check that refuses a plain "c1". The other office
  // gets empty lists, just as it would for a cashbox that has no data.
  const auto cash = get("/reports/cash-movement?from=2026-10-01&to=2026-10-31&cashboxId=" + sample.ids.at("c1"),
                        stranger)
                        .body;
  EXPECT_TRUE(cash["cashboxes"].empty());
  EXPECT_TRUE(cash["lines"].empty());
  EXPECT_TRUE(get("/reports/receivables", stranger).body["rows"].empty());
  EXPECT_TRUE(get("/reports/payables", stranger).body["rows"].empty());
  // The sample has bookings in this month, so a zero shows that they were not counted for the
  // other office.
  EXPECT_EQ(get("/reports/profit?from=2026-10-01&to=2026-10-31", stranger).body["totals"]["bookings"], 0);
  const json strangerBoard = get("/reports/dashboard", stranger).body;
  EXPECT_EQ(strangerBoard["openBookings"], 0);
  EXPECT_TRUE(strangerBoard["attention"]["items"].empty());
}

TEST_F(Reports, EveryReportExportsAsANamedPdfAndExcelFile) {
  const SampleOffice sample{server};
  const std::string token = server.manager(sample.office).accessToken;
  const std::string today = app::finance::today();
  // Each path ends in ? or &, so "format=" can be added directly: "/reports/payables?" becomes
  // "/reports/payables?format=pdf".
  for (const std::string path : {"/reports/profit?from=2026-10-01&to=2026-10-31&", "/reports/cash-movement?",
                                 "/reports/receivables?", "/reports/payables?", "/reports/pnl?month=2026-10&"}) {
    for (const std::string format : {"pdf", "xlsx"}) {
      SCOPED_TRACE(path + format);
      const auto reply = get(path + "format=" + format, token);
      ASSERT_EQ(reply.status, 200) << reply.text.substr(0, 300);
      // An xlsx file is a zip archive, and those begin with the letters PK.
      EXPECT_TRUE(reply.text.starts_with(format == "pdf" ? "%PDF-" : "PK"));
      EXPECT_TRUE(reply.header("content-disposition").ends_with("." + format)) << reply.headers;
    }
  }
  const auto pdf = get("/reports/receivables?format=pdf", token);
  EXPECT_EQ(pdf.header("content-type"), "application/pdf");
  // An ASCII name for every client, the Arabic one percent-encoded for those that read it.
  EXPECT_EQ(pdf.header("content-disposition"),
            "attachment; filename=\"receivables_" + today +
                ".pdf\"; filename*=UTF-8''%D8%B0%D9%85%D9%85%20%D8%A7%D9%84%D8%B9%D9%85%D9%84%D8%A7%D8%A1%20" +
                today + ".pdf");
  // Placed after the header checks, so those still run on a machine without the tools.
  if (!have("pdfinfo") || !have("pdffonts")) GTEST_SKIP() << "poppler-utils missing: run scripts/deps.sh";
  const TempFile file{"receivables.pdf", pdf.text};
  const auto info = run("pdfinfo " + file.path);
  ASSERT_TRUE(info);
  // A4 in points, the unit pdfinfo reports: 210 by 297 mm.
  EXPECT_NE(info->find("595.276 x 841.89 pts (A4)"), std::string::npos) << *info;
  const auto fonts = run("pdffonts " + file.path);
  ASSERT_TRUE(fonts);
  // The font must appear in the file's own list, as the Arabic text would otherwise depend on what
  // the reader's machine has.
  EXPECT_NE(fonts->find("NotoSansArabic"), std::string::npos) << *fonts;
  // TARVO_REPORT_PNG names where to keep the first page as an image, to look at.
  if (const char* png = std::getenv("TARVO_REPORT_PNG")) {
    EXPECT_TRUE(run("pdftoppm -png -r 80 -f 1 -l 1 -singlefile " + file.path + " " + png));
  }
}

TEST_F(Reports, ExcelSheetsReadRightToLeftWithNumbersStoredAsNumbers) {
  if (!have("unzip")) GTEST_SKIP() << "unzip missing";
  const SampleOffice sample{server};
  const auto reply = get("/reports/payables?format=xlsx", server.manager(sample.office).accessToken);
  ASSERT_EQ(reply.status, 200) << reply.text.substr(0, 300);
  EXPECT_EQ(reply.header("content-type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  const TempFile file{"payables.xlsx", reply.text};
  // `unzip -p` writes the member to standard output, where run() picks it up, so nothing is
  // unpacked to disk. Sheet1 is the summary and sheet2 the table.
  const auto summary = run("unzip -p " + file.path + " xl/worksheets/sheet1.xml");
  const auto table = run("unzip -p " + file.path + " xl/worksheets/sheet2.xml");
  const auto strings = run("unzip -p " + file.path + " xl/sharedStrings.xml");
  ASSERT_TRUE(summary && table && strings);
  for (const auto* sheet : {&*summary, &*table}) EXPECT_NE(sheet->find("rightToLeft=\"1\""), std::string::npos);
  // The header row is frozen; the first row is the largest debt: s1 in dollars, cost 1050, paid 500, 550 owed.
  EXPECT_TRUE(std::regex_search(*table, std::regex{R"(<pane ySplit="1" topLeftCell="A2"[^>]*state="frozen")"}))
      << *table;
  // t="s" marks a shared string, and the number in <v> is its index, not the text. The supplier's
  // name is therefore looked for in sharedStrings.xml further down.
  EXPECT_TRUE(std::regex_search(*table, std::regex{R"(<c r="A2"( s="\d+")? t="s"><v>\d+</v></c>)"})) << *table;
  // These cells have no t attribute, so Excel reads <v> as a number. F is the debt in the base
  // currency: row 2 is in dollars and stays 550, while 1950000 in E4 becomes 162.5 in F4, which is
  // 12000 to one.
  for (const auto& [cell, value] : std::vector<std::pair<std::string, std::string>>{
           {"C2", "1050"}, {"D2", "500"}, {"E2", "550"}, {"F2", "550"}, {"E4", "1950000"}, {"F4", "162.5"}})
    EXPECT_TRUE(std::regex_search(*table, std::regex{"<c r=\"" + cell + "\" s=\"\\d+\"><v>" + value + "</v></c>"}))
        << cell;
  EXPECT_NE(strings->find("أجنحة الشام للطيران"), std::string::npos);
  // The total owed is a number on the summary sheet too.
  EXPECT_TRUE(std::regex_search(*summary, std::regex{R"(<c r="B\d+" s="\d+"><v>1112.5</v></c>)"})) << *summary;
}

// Each row carries three words of its own: row<i> in the first column, start<i> and end<i> around
// the text of the second. Finding the page of each word in the finished PDF shows whether a row
// was split.
TEST(ReportFiles, LongTablesRepeatTheirHeaderOnEveryPageAndNeverSplitARow) {
  if (!have("pdftotext") || !have("pdfinfo")) GTEST_SKIP() << "poppler-utils missing: run scripts/deps.sh";
  exports::Document doc;
  doc.office = "مكتب السفر";
  doc.printedOn = "2026-10-10";
  doc.title = "تقرير طويل";
  doc.figures = {{"المجموع", exports::Cell::number(1234567.891, 2)}};
  exports::Table table{"Lines", {{"Marker", 1}, {"Words", 3}, {"Amount", 1}}, {}, ""};
  constexpr int kRows = 160;
  for (int i = 0; i < kRows; ++i) {
    std::string words = "start" + std::to_string(i);
    // Every seventh row wraps over several lines.
    for (int w = 0; w < (i % 7 == 0 ? 40 : 2); ++w) words += " كلمة";
    table.rows.push_back({exports::Cell::text("row" + std::to_string(i)), exports::Cell::text(words + " end" + std::to_string(i)),
                          exports::Cell::number(-i * 1000.5, 2)});
  }
  doc.tables = {table};
  const TempFile file{"long.pdf", exports::toPdf(doc)};
  const auto info = run("pdfinfo " + file.path);
  ASSERT_TRUE(info);
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(*info, pages, std::regex{R"(Pages:\s+(\d+))"}));
  const int count = std::stoi(pages[1]);
  // Three pages or more give at least one in the middle, where both a break before and a break
  // after are tested.
  ASSERT_GE(count, 3);
  std::map<std::string, int> pageOf;
  for (int p = 1; p <= count; ++p) {
    // Setting -f and -l to the same page extracts that page alone, and the final dash sends the
    // text to standard output.
    const auto text = run("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " " + file.path + " -");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Marker"), std::string::npos) << "page " << p;
    // pdftotext marks the direction of each run; the words are read without the marks.
    const std::string plain = std::regex_replace(*text, std::regex{"\xE2\x80[\xAA-\xAE]|\xE2\x81[\xA6-\xA9]"}, " ");
    std::istringstream words(plain);
    // Splitting on white space gives whole words, so row1 is not mistaken for row10.
    for (std::string word; words >> word;)
      if (word.starts_with("start") || word.starts_with("end") || word.starts_with("row")) pageOf[word] = p;
  }
  for (int i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i);
    // Needed before the comparisons, because operator[] adds a missing word with page 0 and two
    // missing words would then compare as equal.
    ASSERT_TRUE(pageOf.contains("start" + n) && pageOf.contains("end" + n)) << n;
    EXPECT_EQ(pageOf["start" + n], pageOf["end" + n]) << "row " << n;
    EXPECT_EQ(pageOf["row" + n], pageOf["end" + n]) << "row " << n;
  }
}

TEST(ReportFiles, DownloadNamesAreSafeInBothForms) {
  // In the plain name the quote, slash, CR and LF each become an underscore, so a"b/c plus CR LF
  // gives a_b_c__. The encoded name can keep the quote as %22, but both slashes and the line ends
  // are replaced there too. A quote would end the plain name early, and a line end would start a
  // new header.
  EXPECT_EQ(app::reports::contentDisposition("a\"b/c\r\n.pdf", "ذ\"/\\\r\n.pdf"),
            "attachment; filename=\"a_b_c__.pdf\"; filename*=UTF-8''%D8%B0%22____.pdf");
  EXPECT_EQ(exports::formatNumber(-1300000, 0), "-1,300,000");
  EXPECT_EQ(exports::formatNumber(1808.33, 2), "1,808.33");
  // A negative value that rounds to zero must lose its minus sign and not print as -0.00.
  EXPECT_EQ(exports::formatNumber(-0.001, 2), "0.00");
}

}  // namespace
}  // namespace tarvo::test
