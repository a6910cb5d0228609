// Documents: signed addresses served by the server itself, the upload confirmation by the file's bytes, the
// 404 a device relies on, expiring documents, and the office's document types.
#include <chrono>
#include <filesystem>
#include <sstream>

#include "app/demo.hpp"
#include "domain/documents/documents.hpp"
#include "domain/reports/dates.hpp"
#include "domain/travelers/dates.hpp"
#include "files/file_type.hpp"
#include "raw_client.hpp"
#include "support.hpp"
#include "util/util.hpp"

namespace tarvo::test {
namespace {

// Taken from the domain code, so the size cases below move with it. The Arabic message expected
// for an oversized file spells out 8 and has to be changed by hand if the limit changes.
constexpr std::size_t kMaxFileBytes = domain::documents::kMaxFileBytes;

// Four leading bytes that the server takes for a JPEG, then filler up to the size. A size below 4
// would cut the leading bytes themselves.
std::string jpeg(std::size_t size = 2048) {
  std::string bytes = "\xFF\xD8\xFF\xE0";
  bytes.resize(size, 'j');
  return bytes;
}

// The value of one query parameter of an address.
std::string queryValue(const std::string& url, const std::string& name) {
  // The search starts at the question mark, so text in the path cannot match.
  const auto at = url.find(name + "=", url.find('?'));
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 1;
  // For the last parameter find returns npos; the count is then larger than what is left, and
  // substr stops at the end of the address.
  return url.substr(start, url.find('&', start) - start);
}

// Needs the parameter to be in the address already: unlike queryValue, it does not check for npos.
// The value goes in as it is, so a caller that needs percent-encoding passes it encoded.
std::string withQueryValue(std::string url, const std::string& name, const std::string& value) {
  const auto start = url.find(name + "=", url.find('?')) + name.size() + 1;
  return url.replace(start, url.find('&', start) - start, value);
}

// Gives each test a new office, its manager's token and one traveller. The helpers follow a file's
// path: newDocument creates the record, signedUrl asks for an address with the token, fetch uses
// that address without one, and upload joins these with the confirmation. Helpers that return a
// value check with EXPECT, because ASSERT works only in functions returning void, so a failed step
// is reported and the helper goes on.
struct DocumentsTest : ServerTest {
  void SetUp() override {
    office = server.createOffice();
    token = server.manager(office).accessToken;
    // Goes through call(), which sends token, so the token must be set first.
    travelerId = newTraveler("N01234567");
  }
  // An empty `as` stands for the fixture's token, so this helper cannot send a request without
  // one; fetch is there for that.
  Reply call(const std::string& method, const std::string& path, const json& body = nullptr,
             const std::string& as = {}) {
    return server.call(method, "/api/v1" + path, body, as.empty() ? token : as);
  }
  std::string newTraveler(const std::string& passportNo, const std::string& as = {}) {
    auto reply = call("POST", "/travelers",
                      {{"fullName", "سامر خليل"},
                       {"fatherName", "خليل"},
                       {"motherName", "هدى"},
                       {"mobile", "0944123456"},
                       {"address", "دمشق"},
                       {"birthDate", "1990-05-01"},
                       {"passportNo", passportNo},
                       {"passportExpiry", "2099-01-01"}},
                      as);
    EXPECT_EQ(reply.status, 201) << reply.text;
    return reply.body["id"];
  }
  // The given fields replace the defaults below. A second document of the same type takes the
  // place of the traveller's earlier one, so a test that needs two side by side gives them
  // different typeKeys. The size of 2048 is just what the client declares; the bytes uploaded
  // later may be more or fewer.
  json newDocument(json fields = json::object(), const std::string& as = {}) {
    json body{{"id", util::newUuid()},
              {"travelerId", travelerId},
              {"typeKey", "passport"},
              {"mime", "image/jpeg"},
              {"size", 2048}};
    body.update(fields);
    auto reply = call("POST", "/documents", body, as);
    EXPECT_EQ(reply.status, 201) << reply.text;
    return reply.body;
  }
  // The method is the one the signed address will accept, not the one used to ask for it: an
  // upload address is asked for with POST, a download address with GET.
  json signedUrl(const std::string& method, const std::string& id) {
    auto reply = method == "PUT" ? call("POST", "/documents/" + id + "/upload-url")
                                 : call("GET", "/documents/" + id + "/download-url");
    EXPECT_EQ(reply.status, 200) << reply.text;
    return reply.body;
  }
  // A request to a signed address, without any token.
  Reply fetch(const std::string& method, const std::string& url, const std::string& body = {}) {
    // The address is absolute while send takes a path, so the base is cut off below; the cut is
    // right only if the address starts with it.
    EXPECT_TRUE(url.starts_with(server.baseUrl() + "/api/v1/documents/")) << url;
    return server.send(method, url.substr(server.baseUrl().size()), body);
  }
  // A confirmation answers 200 even when the stored bytes are refused. The verdict is in the
  // returned record's uploadStatus, which callers have to check for themselves.
  json upload(const json& document, const std::string& bytes) {
    const std::string id = document["id"];
    EXPECT_EQ(fetch("PUT", signedUrl("PUT", id)["url"], bytes).status, 204);
    auto confirmed = call("POST", "/documents/" + id + "/confirm");
    EXPECT_EQ(confirmed.status, 200) << confirmed.text;
    return confirmed.body;
  }
  // Files in the server's folder, temporary ones included.
  std::size_t filesKept() const {
    std::size_t files = 0;
    // The folder may not exist yet if nothing has been stored, and the directory iterator throws
    // on a missing path.
    if (std::filesystem::exists(server.filesFolder()))
      for (const auto& entry : std::filesystem::recursive_directory_iterator{server.filesFolder()})
        files += entry.is_regular_file() ? 1 : 0;
    return files;
  }
  // An error carries its status twice, in the HTTP reply and in the body's statusCode, and the two
  // must agree. A key missing from the body falls back to 0 or an empty text and so fails the
  // check instead of throwing.
  static void expectEnvelope(const Reply& reply, int status, const std::string& code) {
    EXPECT_EQ(reply.status, status) << reply.text;
    EXPECT_EQ(reply.body.value("statusCode", 0), status) << reply.text;
    EXPECT_EQ(reply.body.value("code", ""), code) << reply.text;
    EXPECT_FALSE(reply.body.value("message", "").empty()) << reply.text;
  }

  TestServer::Office office;
  // Tests may put another office's token here, and every helper that goes through call() then acts
  // for that office.
  std::string token, travelerId;
};

TEST_F(DocumentsTest, UploadThroughSignedAddressesConfirmAndDownload) {
  const json created = newDocument({{"expiryDate", "2030-01-01"}});
  EXPECT_EQ(created["uploadStatus"], "pending");
  EXPECT_EQ(created["fileKey"], "");
  const std::string id = created["id"];

  const json put = signedUrl("PUT", id);
  EXPECT_EQ(put["method"], "PUT");
  EXPECT_EQ(put["headers"], json({{"Content-Type", "image/jpeg"}}));
  const auto expiresAt = put["expiresAt"].get<std::string>();
  // Taken after the address was signed, so it bounds the lifetime at about five minutes with a
  // second to spare. The times are compared as text, which gives their order because both are ISO
  // times written in the same form.
  const auto soon = util::isoTime(util::Clock::now() + std::chrono::seconds(301));
  EXPECT_GT(expiresAt, util::nowIso());
  EXPECT_LT(expiresAt, soon);
  // More bytes than the 2048 declared at creation, so that the size of 5000 checked after the
  // confirmation can only come from the stored file.
  EXPECT_EQ(fetch("PUT", put["url"], jpeg(5000)).status, 204);

  auto confirmed = call("POST", "/documents/" + id + "/confirm");
  ASSERT_EQ(confirmed.status, 200) << confirmed.text;
  EXPECT_EQ(confirmed.body["uploadStatus"], "uploaded");
  // The key stays empty until the file is confirmed, then names office, traveller and document in
  // that order.
  EXPECT_EQ(confirmed.body["fileKey"], office.tenantId + "/travelers/" + travelerId + "/" + id);
  EXPECT_EQ(confirmed.body["size"], 5000);
  EXPECT_GT(confirmed.body["version"].get<std::int64_t>(), created["version"].get<std::int64_t>());

  // Devices pull the confirmation, and the log names it.
  auto pulled = call("GET", "/sync/pull?since=" + std::to_string(created["version"].get<std::int64_t>()));
  // A pull returns versions above since. Starting from the version given at creation therefore
  // leaves just the confirmation, not the creation before it.
  ASSERT_EQ(pulled.body["changes"].size(), 1u) << pulled.text;
  EXPECT_EQ(pulled.body["changes"][0]["data"]["uploadStatus"], "uploaded");
  auto log = call("GET", "/audit?entity=documents").body["items"];
  ASSERT_FALSE(log.empty());
  // The log lists the newest entry first, so the confirmation is at index 0, ahead of the
  // creation.
  EXPECT_EQ(log[0]["action"], "status");
  EXPECT_EQ(log[0]["after"]["uploadStatus"], "uploaded");

  // Confirming again changes nothing.
  EXPECT_EQ(call("POST", "/documents/" + id + "/confirm").body["version"], confirmed.body["version"]);

  const json get = signedUrl("GET", id);
  EXPECT_EQ(get["method"], "GET");
  auto file = fetch("GET", get["url"]);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.text, jpeg(5000));
  EXPECT_EQ(file.header("content-type"), "image/jpeg");
  EXPECT_EQ(file.header("x-content-type-options"), "nosniff");
}

// Takes one good upload address and changes one thing at a time. The good address is used at the
// end, once the altered ones have been refused, which shows that the refusals came from the
// changes and that they did not use it up.
TEST_F(DocumentsTest, SignedAddressesRefuseEveryAlteration) {
  const json document = newDocument();
  const std::string id = document["id"];
  const json other = newDocument({{"typeKey", "photo"}});
  const std::string put = signedUrl("PUT", id)["url"];
  const std::string signature = queryValue(put, "signature");
  std::string altered = signature;
  // Swaps one character for one that is sure to differ, keeping the length: an 'a' becomes 'b',
  // anything else becomes 'a'. A wrong length is a case of its own below.
  altered[10] = altered[10] == 'a' ? 'b' : 'a';
  const auto stranger = server.createOffice("مكتب آخر");
  const std::string key = domain::documents::file_key_of(office.tenantId, travelerId, id);
  const auto past = std::chrono::duration_cast<std::chrono::seconds>(
                        (util::Clock::now() - std::chrono::seconds(1)).time_since_epoch())
                        .count();
  // Signed with the server's own signer for a time one second ago, so the signature fits and the
  // expiry alone is left to refuse. That is why this case expects FILE_URL_EXPIRED, while moving
  // the expiry without signing again gives FILE_URL_INVALID.
  const std::string expired =
      withQueryValue(withQueryValue(put, "expires", std::to_string(past)), "signature",
                     server.app().services().fileUrls.sign("PUT", office.tenantId, key, past));
  std::string otherDocument = put;
  // Changes the document's id in the path and leaves the query alone, so the signature still
  // belongs to the first document.
  otherDocument.replace(otherDocument.find(id), id.size(), other["id"].get<std::string>());

  const struct {
    const char* name;
    std::string method, url, code;
  } cases[] = {
      {"altered signature", "PUT", withQueryValue(put, "signature", altered), "FILE_URL_INVALID"},
      {"signature of another length", "PUT", withQueryValue(put, "signature", signature + "00"),
       "FILE_URL_INVALID"},
      {"no signature", "PUT", put.substr(0, put.find("&signature")), "FILE_URL_INVALID"},
      {"expiry moved later", "PUT", withQueryValue(put, "expires", "99999999999"), "FILE_URL_INVALID"},
      {"expired", "PUT", expired, "FILE_URL_EXPIRED"},
      {"another office", "PUT", withQueryValue(put, "tenant", stranger.tenantId), "FILE_URL_INVALID"},
      {"another document", "PUT", otherDocument, "FILE_URL_INVALID"},
      {"wrong method", "GET", put, "FILE_URL_INVALID"},
      {"not an id", "PUT", withQueryValue(put, "tenant", "..%2F..%2Fetc"), "FILE_URL_INVALID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The body is an acceptable JPEG, so the refusal cannot be put down to the content.
    expectEnvelope(fetch(c.method, c.url, jpeg()), 403, c.code);
  }
  {
    SCOPED_TRACE("refused from the head: the client is not asked for the body");
    RawConnection connection{server.port()};
    // Announces 5000 bytes but sends none, so the 403 has to come from the request's head alone.
    connection.send("PUT " + withQueryValue(put, "signature", altered).substr(server.baseUrl().size()) +
                    " HTTP/1.1\r\nHost: t\r\nContent-Length: 5000\r\nExpect: 100-continue\r\n\r\n");
    const RawReply reply = parseReply(connection.readAll());
    EXPECT_EQ(reply.status, 403) << reply.head;
    EXPECT_NE(reply.body.find("FILE_URL_INVALID"), std::string::npos) << reply.body;
  }
  // Temporary files count too, so a refused upload may not leave even a partial one behind.
  EXPECT_EQ(filesKept(), 0u);
  // Nothing reached the store, and the address itself still works.
  expectEnvelope(call("POST", "/documents/" + other["id"].get<std::string>() + "/confirm"), 409,
                 "FILE_MISSING");
  // A confirmation without a file answers 409 and does not mark the document as failed for good:
  // the upload right after it is still accepted.
  expectEnvelope(call("POST", "/documents/" + id + "/confirm"), 409, "FILE_MISSING");
  EXPECT_EQ(fetch("PUT", put, jpeg()).status, 204);

  // A download address does not upload.
  upload(document, jpeg());
  // The method is part of what is signed, so the address refuses PUT although the same document
  // has just accepted an upload.
  expectEnvelope(fetch("PUT", signedUrl("GET", id)["url"], jpeg()), 403, "FILE_URL_INVALID");
}

// Tries the limit three ways: a declared length with no body, a chunked body with no length, and a
// whole body sent by the ordinary client. The address is the same throughout and each attempt must
// leave the document without a file, so that the last upload, of exactly the limit, can still
// succeed.
TEST_F(DocumentsTest, BodiesAboveTheFileLimitAreRefusedBeforeTheyAreRead) {
  const json document = newDocument();
  const std::string url = signedUrl("PUT", document["id"])["url"];
  const std::string path = url.substr(server.baseUrl().size());
  {
    SCOPED_TRACE("declared length, body never sent");
    RawConnection connection{server.port()};
    // One byte over the limit, in the header only. The client waits for permission to send, so the
    // 413 must come without a body.
    connection.send("PUT " + path + " HTTP/1.1\r\nHost: t\r\nContent-Length: " +
                    std::to_string(kMaxFileBytes + 1) + "\r\nExpect: 100-continue\r\n\r\n");
    const RawReply reply = parseReply(connection.readAll());
    EXPECT_EQ(reply.status, 413) << reply.head;
    EXPECT_NE(reply.body.find("PAYLOAD_TOO_LARGE"), std::string::npos) << reply.body;
  }
  {
    SCOPED_TRACE("no declared length: refused as the limit is passed, while it streams to the store");
    RawConnection connection{server.port()};
    connection.send("PUT " + path + " HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string piece = jpeg(1 << 20);
    // Sends pieces of 1 MiB, each headed by its length in hex (100000), until their sum is above
    // the limit. The closing chunk of length zero is not sent, so the server has to answer while
    // the body is still open.
    for (std::size_t sent = 0; sent <= kMaxFileBytes; sent += piece.size())
      connection.send((std::ostringstream{} << std::hex << piece.size()).str() + "\r\n" + piece + "\r\n");
    const RawReply reply = parseReply(connection.readAll());
    EXPECT_EQ(reply.status, 413) << reply.head;
    EXPECT_NE(reply.body.find("PAYLOAD_TOO_LARGE"), std::string::npos) << reply.body;
  }
  expectEnvelope(fetch("PUT", url, jpeg(kMaxFileBytes + 1)), 413, "PAYLOAD_TOO_LARGE");
  expectEnvelope(call("POST", "/documents/" + document["id"].get<std::string>() + "/confirm"), 409,
                 "FILE_MISSING");
  // What the chunked upload had already streamed to the store must be gone as well.
  EXPECT_EQ(filesKept(), 0u);
  // Exactly the limit is taken, far above the limit of JSON bodies.
  EXPECT_EQ(upload(document, jpeg(kMaxFileBytes))["size"], kMaxFileBytes);
}

// Every document is declared as image/jpeg, and the bytes decide. A known kind is accepted and
// replaces the declared type, as the PNG case shows; an unknown kind ends as failed and the
// declared type stays.
TEST_F(DocumentsTest, ConfirmJudgesTheStoredBytesNotTheDeclaredType) {
  // Texts with zero bytes in them are given a length, or they would end at the first zero. The
  // heic text is in two pieces because the f of ftyp would otherwise be read as another digit of
  // the \x18 escape.
  const struct {
    const char* name;
    std::string bytes;
    const char* status;
    const char* mime;  // the record's type afterwards
  } cases[] = {
      {"jpeg", jpeg(), "uploaded", "image/jpeg"},
      {"png declared as jpeg", std::string{"\x89PNG\r\n\x1A\n", 8} + "rest", "uploaded", "image/png"},
      {"webp", std::string{"RIFF\x10\0\0\0WEBPVP8 ", 16}, "uploaded", "image/webp"},
      {"pdf", "%PDF-1.7\n%stuff", "uploaded", "application/pdf"},
      {"gif", "GIF89a....", "failed", "image/jpeg"},
      {"heic",
       std::string{"\0\0\0\x18"
                   "ftypheic",
                   12},
       "failed", "image/jpeg"},
      {"html", "<html><script>alert(1)</script>", "failed", "image/jpeg"},
      {"empty", "", "failed", "image/jpeg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round creates a passport scan again, which takes the place of the one from the round
    // before.
    const json confirmed = upload(newDocument(), c.bytes);
    EXPECT_EQ(confirmed["uploadStatus"], c.status);
    EXPECT_EQ(confirmed["mime"], c.mime);
    if (confirmed["uploadStatus"] == "failed") {
      EXPECT_EQ(confirmed["fileKey"], "");
      expectEnvelope(call("GET", "/documents/" + confirmed["id"].get<std::string>() + "/download-url"), 409,
                     "FILE_NOT_UPLOADED");
    } else {
      // The size is counted from the stored bytes; these are all shorter or equal to the 2048
      // declared, and a match with the declaration alone would not do.
      EXPECT_EQ(confirmed["size"], c.bytes.size());
    }
  }
}

// An id that was never created, a deleted document and another office's document get the same
// answer, so a stranger cannot tell whether an id exists elsewhere.
TEST_F(DocumentsTest, DocumentsTheServerDoesNotKnowAnswer404) {
  const json gone = newDocument();
  ASSERT_EQ(call("DELETE", "/documents/" + gone["id"].get<std::string>()).status, 204);
  const auto stranger = server.manager(server.createOffice("مكتب آخر")).accessToken;
  const json mine = newDocument({{"typeKey", "photo"}});
  for (const std::string route : {"upload-url", "confirm"}) {
    SCOPED_TRACE(route);
    expectEnvelope(call("POST", "/documents/" + util::newUuid() + "/" + route), 404, "NOT_FOUND");
    expectEnvelope(call("POST", "/documents/" + gone["id"].get<std::string>() + "/" + route), 404,
                   "NOT_FOUND");
    expectEnvelope(
        call("POST", "/documents/" + mine["id"].get<std::string>() + "/" + route, nullptr, stranger), 404,
        "NOT_FOUND");
  }
  // Once pushed, the same id is known.
  const std::string id = util::newUuid();
  // The order a device may meet: it asks for an upload address before its record has arrived, gets
  // 404, pushes the record and tries again with the same id, which then works.
  expectEnvelope(call("POST", "/documents/" + id + "/upload-url"), 404, "NOT_FOUND");
  const json data{{"id", id},          {"travelerId", travelerId},
                  {"typeKey", "visa"}, {"mime", "image/jpeg"},
                  {"size", 2048},      {"updatedAt", "2026-05-01T10:00:00.000Z"}};
  const json change{{"entity", "documents"},
                    {"id", id},
                    {"op", "upsert"},
                    {"data", data},
                    {"clientTs", "2026-05-01T10:00:00.000Z"}};
  auto pushed =
      call("POST", "/sync/push",
           {{"deviceId", "11111111-2222-4333-8444-555555555555"}, {"changes", json::array({change})}});
  ASSERT_EQ(pushed.body["accepted"].size(), 1u) << pushed.text;
  EXPECT_EQ(upload(call("GET", "/documents/" + id).body, jpeg())["uploadStatus"], "uploaded");
}

TEST_F(DocumentsTest, CreateReplaceListEditAndDelete) {
  const struct {
    const char* name;
    json fields;
    const char* path;
    const char* message;
  } refused[] = {
      {"too large", {{"size", kMaxFileBytes + 1}}, "size", "الملف أكبر من 8 ميغا"},
      {"heic", {{"mime", "image/heic"}}, "mime", "الملف لازم يكون صورة (JPG, PNG, WEBP) أو PDF"},
      {"unknown traveller", {{"travelerId", util::newUuid()}}, "travelerId", "المسافر غير موجود"},
      {"unknown type", {{"typeKey", "work_permit"}}, "typeKey", "نوع الورقة غير موجود"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    // Built here instead of through newDocument, which expects 201.
    json body{{"id", util::newUuid()},
              {"travelerId", travelerId},
              {"typeKey", "passport"},
              {"mime", "image/jpeg"},
              {"size", 2048}};
    body.update(r.fields);
    auto reply = call("POST", "/documents", body);
    expectEnvelope(reply, 422, "VALIDATION_FAILED");
    EXPECT_EQ(reply.body["details"][0]["path"], r.path);
    EXPECT_EQ(reply.body["message"], r.message);
  }

  const json first = newDocument();
  const json photo = newDocument({{"typeKey", "photo"}});
  // The id is already in use, and the different type does not turn the request into an edit:
  // creation refuses it with 409.
  expectEnvelope(call("POST", "/documents",
                      {{"id", first["id"]},
                       {"travelerId", travelerId},
                       {"typeKey", "nid"},
                       {"mime", "image/jpeg"},
                       {"size", 1}}),
                 409, "DOCUMENT_EXISTS");
  // A second passport scan takes the slot of the first.
  const json second = newDocument({{"expiryDate", "2031-02-03"}});
  // The replaced document answers as a deleted one would, and the list below holds the second scan
  // and the photo alone.
  expectEnvelope(call("GET", "/documents/" + first["id"].get<std::string>()), 404, "NOT_FOUND");
  auto listed = call("GET", "/documents?travelerId=" + travelerId).body;
  ASSERT_EQ(listed.size(), 2u) << listed;
  EXPECT_EQ(listed[0]["id"], second["id"]);  // newest first
  EXPECT_EQ(listed[1]["id"], photo["id"]);
  expectEnvelope(call("GET", "/documents"), 422, "VALIDATION_FAILED");

  const std::string path = "/documents/" + second["id"].get<std::string>();
  EXPECT_EQ(call("PATCH", path, {{"expiryDate", "2032-01-01"}}).body["expiryDate"], "2032-01-01");
  // Blank text clears the date to null, whereas a date that does not exist, such as month 13
  // below, is refused.
  EXPECT_TRUE(call("PATCH", path, {{"expiryDate", "  "}}).body["expiryDate"].is_null());
  expectEnvelope(call("PATCH", path, {{"expiryDate", "2032-13-01"}}), 422, "VALIDATION_FAILED");
  ASSERT_EQ(call("DELETE", path).status, 204);
  expectEnvelope(call("DELETE", path), 404, "NOT_FOUND");
  EXPECT_EQ(call("GET", "/documents?travelerId=" + travelerId).body.size(), 1u);
}

// Builds one document for each way in or out of the list: expiring in 10 days and today are in; in
// 100 days, yesterday, without a date and deleted are out. Each has its own typeKey, since two of
// one type would replace each other.
TEST_F(DocumentsTest, ExpiringListsLiveDocumentsWithinTheDays) {
  // The day comes from the domain code and not from the test's own clock arithmetic, so that both
  // count from the same day.
  const std::string today = domain::travelers::today_iso();
  auto in = [&](long long days) { return domain::reports::add_days(today, days); };
  const json soon = newDocument({{"typeKey", "visa"}, {"expiryDate", in(10)}});
  const json later = newDocument({{"expiryDate", in(100)}});
  newDocument({{"typeKey", "nid"}, {"expiryDate", in(-1)}});
  newDocument({{"typeKey", "photo"}});
  const json deleted = newDocument({{"typeKey", "ticket"}, {"expiryDate", in(5)}});
  call("DELETE", "/documents/" + deleted["id"].get<std::string>());
  const json today0 = newDocument({{"typeKey", "enjaz_payment"}, {"expiryDate", today}});

  auto listed = call("GET", "/documents/expiring");
  ASSERT_EQ(listed.status, 200) << listed.text;
  ASSERT_EQ(listed.body.size(), 2u) << listed.text;
  EXPECT_EQ(listed.body[0]["id"], today0["id"]);
  EXPECT_EQ(listed.body[0]["daysLeft"], 0);
  EXPECT_EQ(listed.body[1]["id"], soon["id"]);
  EXPECT_EQ(listed.body[1]["daysLeft"], 10);
  EXPECT_EQ(listed.body[1]["travelerName"], "سامر خليل");
  EXPECT_EQ(listed.body[1]["typeKey"], "visa");
  // The last day counts: with 100 days the document expiring in exactly 100 joins the two from
  // before.
  EXPECT_EQ(call("GET", "/documents/expiring?days=100").body.size(), 3u);
  // One below and one above the accepted range of 1 to 365, and a text that is not a number.
  for (const char* days : {"0", "366", "ten"})
    expectEnvelope(call("GET", std::string{"/documents/expiring?days="} + days), 422, "VALIDATION_FAILED");
  EXPECT_TRUE(
      call("GET", "/documents/expiring", nullptr, server.manager(server.createOffice("مكتب آخر")).accessToken)
          .body.empty());
}

TEST_F(DocumentsTest, TypesStartWithTheDefaultsAndAreManagedByKey) {
  auto types = call("GET", "/document-types").body;
  std::vector<std::string> keys;
  for (const auto& t : types) keys.push_back(t["key"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"passport", "photo", "nid", "visa_doc", "visa", "ticket",
                                            "enjaz_payment"}));
  EXPECT_EQ(types[0]["name"], "صورة الجواز");
  EXPECT_EQ(types[0]["hasExpiry"], true);
  EXPECT_EQ(types[3]["isImage"], false);
  EXPECT_TRUE(types[2]["description"].is_null());
  EXPECT_EQ(types[6]["sort"], 70);

  auto created =
      call("POST", "/document-types", {{"key", "work_permit"}, {"name", " إذن عمل "}, {"description", ""}});
  // Created without sort, hasExpiry or isImage, so the checks below fix the defaults: not
  // expiring, an image, and placed after the last default type, 80 following its 70. The name is
  // trimmed and an empty description is stored as null.
  ASSERT_EQ(created.status, 201) << created.text;
  EXPECT_EQ(created.body["name"], "إذن عمل");
  EXPECT_TRUE(created.body["description"].is_null());
  EXPECT_EQ(created.body["hasExpiry"], false);
  EXPECT_EQ(created.body["isImage"], true);
  EXPECT_EQ(created.body["sort"], 80);
  auto taken = call("POST", "/document-types", {{"key", "work_permit"}, {"name", "مكرر"}});
  expectEnvelope(taken, 409, "TYPE_KEY_TAKEN");
  EXPECT_EQ(taken.body["details"][0]["path"], "key");
  auto badKey = call("POST", "/document-types", {{"key", "Work-Permit"}, {"name", "إذن"}});
  expectEnvelope(badKey, 422, "VALIDATION_FAILED");
  EXPECT_EQ(badKey.body["message"], "المفتاح أحرف إنكليزية صغيرة وأرقام و _ (مثل work_permit)");

  const std::string path = "/document-types/" + created.body["id"].get<std::string>();
  auto edited =
      call("PATCH", path, {{"key", "other"}, {"sort", 5}, {"description", "من الكفيل"}, {"hasExpiry", true}});
  ASSERT_EQ(edited.status, 200) << edited.text;
  // A key sent in an edit is ignored, not refused, so documents that refer to the type by its key
  // keep their type. Fields left out of the edit, such as name and isImage, keep their values.
  EXPECT_EQ(edited.body["key"], "work_permit");
  EXPECT_EQ(edited.body["name"], "إذن عمل");
  EXPECT_EQ(edited.body["isImage"], true);
  EXPECT_GT(edited.body["version"].get<std::int64_t>(), created.body["version"].get<std::int64_t>());
  EXPECT_EQ(call("GET", "/document-types").body[0]["key"], "work_permit");  // sort 5 comes first
  EXPECT_TRUE(call("PATCH", path, {{"description", " "}}).body["description"].is_null());
  expectEnvelope(call("PATCH", path, {{"sort", 1001}}), 422, "VALIDATION_FAILED");
  expectEnvelope(call("PATCH", "/document-types/" + util::newUuid(), {{"name", "اسم"}}), 404, "NOT_FOUND");

  // The office's documents may now use the type; another office neither sees nor edits it.
  newDocument({{"typeKey", "work_permit"}});
  const auto stranger = server.manager(server.createOffice("مكتب آخر")).accessToken;
  // Seven are the defaults this other office started with; the added type does not show there.
  EXPECT_EQ(call("GET", "/document-types", nullptr, stranger).body.size(), 7u);
  expectEnvelope(call("PATCH", path, {{"name", "اسم"}}, stranger), 404, "NOT_FOUND");
}

TEST_F(DocumentsTest, DemoDocumentsHoldSmallValidFiles) {
  auto& services = server.app().services();
  // Seeds into the running server's own file store, because the signed addresses below are served
  // from it.
  const auto creds = app::seedDemo(server.db(), services.passwords, *services.files);
  // From here the helpers act for the demo office; office and travelerId still belong to the one
  // made in SetUp.
  token = server.login(creds.phone, creds.password).accessToken;
  auto pulled = call("GET", "/sync/pull?since=0").body["changes"];
  int documents = 0;
  for (const auto& change : pulled) {
    if (change["entity"] != "documents") continue;
    ++documents;
    const json& doc = change["data"];
    EXPECT_EQ(doc["uploadStatus"], "uploaded");
    auto file = fetch("GET", signedUrl("GET", doc["id"])["url"]);
    ASSERT_EQ(file.status, 200);
    // The record's size and type must be those of the file that is really served, not just
    // plausible values.
    EXPECT_EQ(file.text.size(), doc["size"]);
    EXPECT_EQ(files::typeOfBytes(file.text).value_or("none"), doc["mime"]);
  }
  // Without this the loop would also pass if no document had been seeded.
  EXPECT_GE(documents, 2);
  bool visaExpiring = false;
  // Asks with the default number of days, so the demo must hold a visa that expires soon, counted
  // from today.
  for (const auto& doc : call("GET", "/documents/expiring").body) visaExpiring |= doc["typeKey"] == "visa";
  EXPECT_TRUE(visaExpiring);
}

}  // namespace
}  // namespace tarvo::test
