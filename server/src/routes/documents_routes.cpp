// The document routes: a traveller's documents, signed upload and download addresses that this server serves
// itself, the confirmation of an upload, the documents about to expire, and the office's document types.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>

#include <spdlog/spdlog.h>

#include "app/app.hpp"
#include "app/rules.hpp"
#include "app/services.hpp"
#include "domain/documents/documents.hpp"
#include "domain/reports/dates.hpp"
#include "domain/travelers/dates.hpp"
#include "entities/kinds.hpp"
#include "files/file_type.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

namespace rules = domain::documents;
using entities::documents;
using entities::documentTypes;
using Op = store::Clause::Op;

// Keeps the records of travellers' documents and moves their files through signed addresses that
// expire. A document starts as pending; the client asks for an upload address, sends the bytes to
// it and then confirms, and the confirmation reads the stored object to mark the record uploaded
// or failed. Download addresses are given for uploaded documents only. The signing and checking
// sides must agree on method, tenant, storage key and expiry, and the key is worked out afresh
// from the record each time. The two file routes need no sign-in; the others ask for a permission
// and take the tenant from the caller.
constexpr const char* kView = "documents.view";
constexpr const char* kUpload = "documents.upload";
constexpr const char* kDelete = "documents.delete";
constexpr const char* kTypesManage = "documents.types.manage";
// The gap leaves room to place a type between two others later: after 20 comes 30, and 25 still
// fits between them.
constexpr std::int64_t kSortStep = 10;

ApiError documentNotFound() { return {404, "NOT_FOUND", "الورقة غير موجودة"}; }
ApiError typeNotFound() { return {404, "NOT_FOUND", "نوع الورقة غير موجود"}; }
// One answer for a malformed address, an unknown document and a bad signature, so the reply does
// not tell them apart.
ApiError addressRefused() { return {403, "FILE_URL_INVALID", "رابط الملف غير صالح"}; }
ApiError addressExpired() { return {403, "FILE_URL_EXPIRED", "انتهت صلاحية رابط الملف"}; }
ApiError fileMissing() { return conflict("FILE_MISSING", "الملف لم يصل إلى الخادم بعد"); }
// Used both when the scan of existing types finds the key and when the table's unique rule refuses
// it. The message is repeated in details under key, so a form can show it beside that field.
ApiError typeKeyTaken() {
  ApiError error = conflict("TYPE_KEY_TAKEN", "يوجد نوع بنفس المفتاح");
  error.details = {{"key", error.what()}};
  return error;
}

// Whole seconds since the epoch, the unit in which addresses are signed and their expiry is
// checked.
std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(util::Clock::now().time_since_epoch()).count();
}

// Throws the same 404 for a missing document, a deleted one and another office's, so callers can
// use the result without checking it.
json liveDocument(store::Connection& c, const std::string& tenantId, const std::string& id) {
  auto record = entities::find(c, documents(), tenantId, id);
  if (!record || !entities::isLive(*record)) throw documentNotFound();
  return *record;
}

// The key is made from the record's ids only; nothing a client sends becomes part of a path.
std::string storageKey(const json& document) {
  // Upload, confirmation and download each work this key out again, so a record's three ids must
  // stay as they are once a file is stored.
  return rules::file_key_of(document.at("tenantId").get<std::string>(),
                            document.at("travelerId").get<std::string>(),
                            document.at("id").get<std::string>());
}

// Gives the client what it needs for one request on the file: address, method, headers and expiry.
// The method is part of the signature, so an address made for PUT does not open the file with GET.
json signedUrl(Services& s, const Context& ctx, const json& document, const std::string& method) {
  // This one number goes into the signature, the address and expiresAt; computing it again for any
  // of them could give another second and break the check.
  const std::int64_t expires = unixNow() + rules::kSignedUrlSeconds;
  const std::string tenantId = document["tenantId"], id = document["id"];
  const std::string signature = s.fileUrls.sign(method, tenantId, storageKey(document), expires);
  json headers = json::object();
  // Tells the client which type to send. It is not covered by the signature, and the confirmation
  // takes the type from the bytes instead.
  if (method == "PUT") headers["Content-Type"] = document["mime"];
  // The tenant travels in the address because the file routes have no signed-in caller to take it
  // from.
  return {{"url", s.publicOrigin(ctx.request) + std::string{kApiBase} + "/documents/" + id + "/file?tenant=" +
                      tenantId + "&expires=" + std::to_string(expires) + "&signature=" + signature},
          {"method", method},
          {"headers", std::move(headers)},
          {"expiresAt", util::isoTime(util::Clock::time_point{std::chrono::seconds{expires}})}};
}

// The live document a signed address names, when its signature holds for this method and it has not expired.
// An unknown document answers like a bad signature, so addresses reveal nothing without the key.
json signedDocument(Services& s, const Context& ctx) {
  // A malformed id is refused like a bad signature here, not with the 404 of the other document
  // routes.
  const std::string id = idParam(ctx, addressRefused());
  const auto tenant = ctx.query("tenant"), expires = ctx.query("expires"), signature = ctx.query("signature");
  if (!tenant || !util::isUuid(*tenant) || !expires || !signature) throw addressRefused();
  // The whole text must be a number: for 123x the parse stops before the end and is refused, as
  // are empty text and a number too large for 64 bits.
  std::int64_t until = 0;
  const char* end = expires->data() + expires->size();
  if (auto [at, ec] = std::from_chars(expires->data(), end, until); ec != std::errc{} || at != end)
    throw addressRefused();
  // The tenant in the address serves to find the record; the signature is then checked against the
  // tenant and key of the record itself.
  auto record = store::read(s.db, [&](store::Connection& c) {
    return entities::find(c, documents(), util::lowerAscii(*tenant), id);
  });
  if (!record || !entities::isLive(*record) ||
      !s.fileUrls.verify(ctx.request.method, (*record)["tenantId"].get<std::string>(), storageKey(*record),
                         until, *signature))
    throw addressRefused();
  // Asked last, so only an address with a good signature hears that it expired. The second of
  // expiry still counts: with until at 1000 the address works at 1000 and is refused at 1001.
  if (unixNow() > until) throw addressExpired();
  return *record;
}

// The record after checking the stored object by its bytes: uploaded with the real type and size, or failed.
json checkedUpload(const json& stored, const std::string& key, const files::ObjectHead& object) {
  json next = stored;
  // The type is judged from the object's first bytes, not from the type the client declared when
  // it created the record.
  const auto type = files::typeOfBytes(object.start);
  // A file of exactly kMaxFileBytes passes. On success the real type and size replace the declared
  // ones; on failure the file key, type and size stay as they were and just the status changes.
  if (type && object.size <= static_cast<std::size_t>(rules::kMaxFileBytes))
    next.update({{"uploadStatus", "uploaded"}, {"fileKey", key}, {"mime", *type}, {"size", object.size}});
  else
    next["uploadStatus"] = "failed";
  return next;
}

// An upload's bytes, going to the store as they arrive.
class UploadSink final : public http::BodySink {
 public:
  explicit UploadSink(std::unique_ptr<files::ObjectWriter> writer) : writer_{std::move(writer)} {}
  // The error is logged and thrown on, so the request still fails and the caller does not take a
  // partly stored upload for a good one.
  void write(std::string_view bytes) override {
    try {
      writer_->write(bytes);
    } catch (const std::exception& e) {
      spdlog::error("storing an upload: {}", e.what());
      throw;
    }
  }
  // Kept apart from write, so that having received all the bytes is not enough: the PUT handler
  // calls this after checking the address a second time.
  void commit() { writer_->commit(); }

 private:
  std::unique_ptr<files::ObjectWriter> writer_;
};

json saveChange(entities::Writer& w, const json& stored, json next, std::string_view action) {
  // Compared before updatedAt is set, since a new time would make the records differ. Without a
  // change nothing is saved and the stored record is the answer.
  if (next == stored) return stored;
  next["updatedAt"] = util::nowIso();
  return entities::save(w, documents(), std::move(next), stored, action);
}

// Returns all live documents in the slot rather than the first, up to 1000, because createDocument
// has to clear the slot completely.
std::vector<json> liveDocumentsOf(entities::Writer& w, const std::string& travelerId,
                                  const std::string& typeKey) {
  store::ListQuery query;
  query.where = {{Op::equals, "traveler_id", {travelerId}},
                 {Op::equals, "type_key", {typeKey}},
                 {Op::isNull, "deleted_at", {}}};
  query.limit = 1000;
  return entities::list(w.conn, w.dialect, documents(), w.who.tenantId, query).items;
}

// A new document: its traveller and type must be the office's, and it takes the slot of any live document
// of the same traveller and type, as on the devices.
json createDocument(entities::Writer& w, const json& fields) {
  // The client chooses the id, so it can name the document before the server knows it. Lowercasing
  // gives each id one spelling for the lookups.
  const std::string id = util::lowerAscii(fields.at("id").get<std::string>());
  const std::string travelerId = util::lowerAscii(fields.at("travelerId").get<std::string>());
  const std::string typeKey = fields.at("typeKey");
  // There is no isLive here: the id of a deleted document stays taken.
  if (entities::find(w.conn, documents(), w.who.tenantId, id))
    throw conflict("DOCUMENT_EXISTS", "الورقة موجودة مسبقاً");
  // A missing or deleted traveller is reported as a fault in the travelerId field, not as a 404,
  // because the address itself was right.
  auto traveler = entities::find(w.conn, entities::travelers(), w.who.tenantId, travelerId);
  if (!traveler || !entities::isLive(*traveler)) throw invalid({{"travelerId", "المسافر غير موجود"}});
  store::ListQuery typeQuery;
  typeQuery.where = {{Op::equals, "key", {typeKey}}};
  typeQuery.limit = 1;
  if (entities::list(w.conn, w.dialect, documentTypes(), w.who.tenantId, typeQuery).items.empty())
    throw invalid({{"typeKey", "نوع الورقة غير موجود"}});

  const std::string now = util::nowIso();
  // The old documents are removed in the same transaction that adds the new one, so a failure
  // leaves the slot as it was. Each is saved with its former record beside it, and all share one
  // time with the new document.
  for (const json& old : liveDocumentsOf(w, travelerId, typeKey)) {
    json gone = old;
    gone["deletedAt"] = gone["updatedAt"] = now;
    entities::save(w, documents(), std::move(gone), old, entities::action::remove);
  }
  // Type and size are what the client declares until the confirmation replaces them. The file key
  // stays empty and the status pending, which keeps the download address back.
  json record{{"id", id},
              {"travelerId", travelerId},
              {"typeKey", typeKey},
              {"fileKey", ""},
              {"mime", fields.at("mime")},
              {"size", fields.at("size")},
              {"expiryDate", fields.value("expiryDate", json{})},
              {"uploadStatus", "pending"},
              {"updatedAt", now},
              {"deletedAt", nullptr}};
  return entities::save(w, documents(), std::move(record), json{}, entities::action::create);
}

// The window includes both ends: with days at 30 it runs from documents expiring today, with 0
// days left, to those with 30 left. Documents already expired are left out.
json expiringDocuments(store::Connection& c, store::Dialect dialect, const std::string& tenantId, int days) {
  const std::string today = domain::travelers::today_iso();
  store::ListQuery query;
  query.where = {{Op::isNull, "deleted_at", {}},
                 {Op::atLeast, "expiry_date", {today}},
                 {Op::atMost, "expiry_date", {domain::reports::add_days(today, days)}}};
  query.orderBy = {"expiry_date", "id"};
  query.limit = 10'000;
  auto found = entities::list(c, dialect, documents(), tenantId, query).items;
  // Names are fetched for all the documents in one call instead of one lookup each. An id appears
  // more than once here when a traveller has several documents.
  std::vector<std::string> travelerIds;
  for (const auto& d : found) travelerIds.push_back(d["travelerId"]);
  std::map<std::string, json> names;
  for (const auto& t : store::findRecords(c, entities::travelers().table, tenantId, travelerIds))
    if (entities::isLive(t)) names[t["id"].get<std::string>()] = t["fullName"];
  for (auto& d : found) {
    const auto name = names.find(d["travelerId"].get<std::string>());
    // A document whose traveller is deleted or not found stays in the list with a null name.
    d["travelerName"] = name == names.end() ? json{} : name->second;
    d["daysLeft"] = domain::reports::days_between(today, d["expiryDate"].get<std::string>());
  }
  return found;
}

// Unlike liveDocument this does not ask isLive; being found is enough.
json findType(store::Connection& c, const std::string& tenantId, const std::string& id) {
  auto record = entities::find(c, documentTypes(), tenantId, id);
  if (!record) throw typeNotFound();
  return *record;
}

// Stamps updatedAt each time, so a caller that wants to skip an unchanged record has to compare
// before calling.
json saveType(entities::Writer& w, json record, const json& before, std::string_view action) {
  record["updatedAt"] = util::nowIso();
  // Catches a key that is already taken but that the scan in the create route did not see, and
  // gives the client the same answer as the scan.
  try {
    return entities::save(w, documentTypes(), std::move(record), before, action);
  } catch (const store::UniqueViolation&) {
    throw typeKeyTaken();
  }
}

// No condition on deletion, so each type the table holds for the office is listed, up to 1000.
store::ListQuery typesInOrder() {
  store::ListQuery query;
  query.orderBy = {"sort", "name", "id"};
  query.limit = 1000;
  return query;
}

}  // namespace

namespace routes {

// Inside this function the plain name documents means the function itself, which is why the table
// is written entities::documents() below. The handlers keep a reference to s, so it must outlive
// the router.
void documents(Router& router, Services& s) {
  router.add("GET", "/documents", Access::need(kView), [&s](Context& ctx) {
    json query = json::object();
    // A missing travelerId is left out rather than sent as empty text, so the validator decides
    // what its absence means.
    if (auto value = ctx.query("travelerId")) query["travelerId"] = *value;
    const json parsed = validated(rules::validate_documents_query(query));
    store::ListQuery list;
    list.where = {{Op::equals, "traveler_id", {util::lowerAscii(parsed["travelerId"].get<std::string>())}},
                  {Op::isNull, "deleted_at", {}}};
    // The most recently changed come first, and the id settles equal times.
    list.orderBy = {"updated_at DESC", "id"};
    list.limit = 1000;
    auto found = store::read(s.db, [&](store::Connection& c) {
      return entities::list(c, s.db.dialect(), entities::documents(), ctx.principal().tenantId, list);
    });
    return jsonResponse(200, found.items);
  });

  router.add("GET", "/documents/expiring", Access::need(kView), [&s](Context& ctx) {
    json query = json::object();
    if (auto value = ctx.query("days")) query["days"] = *value;
    // The parameter arrives as text and must leave the validator as a number. at() also counts on
    // the validator to supply days when the query had none.
    const int days = validated(rules::validate_expiring_query(query)).at("days");
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return expiringDocuments(c, s.db.dialect(), ctx.principal().tenantId, days);
                        }));
  });

  router.add("GET", "/documents/:id", Access::need(kView), [&s](Context& ctx) {
    const std::string id = idParam(ctx, documentNotFound());
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return liveDocument(c, ctx.principal().tenantId, id);
                        }));
  });

  router.add("POST", "/documents", Access::need(kUpload), [&s](Context& ctx) {
    const json fields = validated(rules::validate_document_input(ctx.body()));
    return jsonResponse(201, store::transaction(s.db, [&](store::Connection& c) {
                          entities::Writer w{c, s.db.dialect(), ctx.principal()};
                          return createDocument(w, fields);
                        }));
  });

  router.add("PATCH", "/documents/:id", Access::need(kUpload), [&s](Context& ctx) {
    const std::string id = idParam(ctx, documentNotFound());
    // The raw body is kept beside the validated fields because only it tells a date left out,
    // which stays, from one sent blank, which is cleared.
    const json body = ctx.body();
    const json fields = validated(rules::validate_update_document_input(body));
    return jsonResponse(200, store::transaction(s.db, [&](store::Connection& c) {
                          entities::Writer w{c, s.db.dialect(), ctx.principal()};
                          json stored = liveDocument(c, w.who.tenantId, id);
                          json next = stored;
                          // Blank or null clears the date.
                          if (body.contains("expiryDate"))
                            next["expiryDate"] = fields.value("expiryDate", json{});
                          return saveChange(w, stored, std::move(next), entities::action::update);
                        }));
  });

  router.add("DELETE", "/documents/:id", Access::need(kDelete), [&s](Context& ctx) {
    const std::string id = idParam(ctx, documentNotFound());
    store::transaction(s.db, [&](store::Connection& c) {
      entities::Writer w{c, s.db.dialect(), ctx.principal()};
      json stored = liveDocument(c, w.who.tenantId, id);
      json next = stored;
      // Deleting marks the record and does not touch the stored file. A second delete gets a 404,
      // because liveDocument no longer finds the record.
      next["deletedAt"] = util::nowIso();
      saveChange(w, stored, std::move(next), entities::action::remove);
    });
    return noContent();
  });

  // A document the server does not hold yet answers 404: the device then syncs and tries again later.
  router.add("POST", "/documents/:id/upload-url", Access::need(kUpload), [&s](Context& ctx) {
    const std::string id = idParam(ctx, documentNotFound());
    const json document = store::read(
        s.db, [&](store::Connection& c) { return liveDocument(c, ctx.principal().tenantId, id); });
    // The status is not asked, so a failed upload can be sent again, and a new upload for an
    // uploaded document goes to the same key.
    return jsonResponse(200, signedUrl(s, ctx, document, "PUT"));
  });

  router.add("GET", "/documents/:id/download-url", Access::need(kView), [&s](Context& ctx) {
    const std::string id = idParam(ctx, documentNotFound());
    const json document = store::read(
        s.db, [&](store::Connection& c) { return liveDocument(c, ctx.principal().tenantId, id); });
    // Pending and failed documents are both refused, so no address is handed out for a file that
    // has not passed the confirmation.
    if (document["uploadStatus"] != "uploaded") throw conflict("FILE_NOT_UPLOADED", "الملف لم يُرفع بعد");
    return jsonResponse(200, signedUrl(s, ctx, document, "GET"));
  });

  router.add("POST", "/documents/:id/confirm", Access::need(kUpload), [&s](Context& ctx) {
    const std::string id = idParam(ctx, documentNotFound());
    const std::string tenantId = ctx.principal().tenantId;
    // The object's size and first bytes are read before the transaction, which holds the write lock.
    const std::string key =
        storageKey(store::read(s.db, [&](store::Connection& c) { return liveDocument(c, tenantId, id); }));
    // Reads the size and the first kTypeBytes bytes, all that checkedUpload needs, without loading
    // the whole file.
    const auto object = s.files->head(tenantId, key, files::kTypeBytes);
    if (!object) throw fileMissing();
    return jsonResponse(200, store::transaction(s.db, [&](store::Connection& c) {
                          entities::Writer w{c, s.db.dialect(), ctx.principal()};
                          // Read again inside the transaction, because the document may have been
                          // deleted or changed while the object was examined.
                          json stored = liveDocument(c, tenantId, id);
                          // The object examined must be the one this record points to; otherwise
                          // its size and type would be written to the wrong document.
                          if (storageKey(stored) != key) throw fileMissing();
                          // A rejected file still answers 200, with uploadStatus set to failed, so
                          // the client has to look at the status. Confirming an unchanged upload
                          // again saves nothing.
                          return saveChange(w, stored, checkedUpload(stored, key, *object),
                                            entities::action::status);
                        }));
  });

  // The signed addresses: no token, the signature names the method, the office, the object and the expiry.
  // The address is checked from the head, before any byte of the body is kept.
  router.add(
      "PUT", "/documents/:id/file", Access::anyone(),
      [&s](Context& ctx) {
        // Checked again once the body has arrived: during a long upload the address may expire or
        // the document may be deleted, and the throw then comes before the commit.
        const json document = signedDocument(s, ctx);
        if (auto* upload = dynamic_cast<UploadSink*>(ctx.request.sink.get()))
          upload->commit();
        else if (ctx.request.refusal)  // refused from the head, when the address did not hold yet
          throw addressRefused();
        else  // a body the HTTP layer held whole
          s.files->put(document["tenantId"].get<std::string>(), storageKey(document), ctx.request.body);
        return noContent();
      },
      rules::kMaxFileBytes,
      [&s](Context& ctx) {
        const json document = signedDocument(s, ctx);
        // The writer is opened on the key of the record just checked, and the sink owns it from
        // here until the handler above commits it.
        return std::make_shared<UploadSink>(
            s.files->open(document["tenantId"].get<std::string>(), storageKey(document)));
      });

  router.add("GET", "/documents/:id/file", Access::anyone(), [&s](Context& ctx) {
    const json document = signedDocument(s, ctx);
    // Shared because the reply goes on reading from the stream after this handler has returned;
    // the copy in file.later keeps it alive.
    std::shared_ptr<files::ObjectStream> object =
        s.files->stream(document["tenantId"].get<std::string>(), storageKey(document));
    if (!object) throw documentNotFound();
    // The type comes from the bytes: whatever was stored is never served as something a browser runs. The
    // first piece holds the first bytes unless it is the whole object (a chunk is far larger than they are).
    std::string first = object->next().value_or(std::string{});
    const auto type = files::typeOfBytes(first);
    // A recognised type opens in the browser, and anything else is offered as a download of plain
    // bytes. The nosniff header keeps the browser from guessing a type of its own.
    http::Response file{200,
                        {{"Content-Type", std::string{type.value_or("application/octet-stream")}},
                         {"Content-Disposition", type ? "inline" : "attachment"},
                         {"X-Content-Type-Options", "nosniff"}},
                        std::move(first)};
    // What is left after the first piece: an object of 100 bytes with 40 in the body leaves 60.
    // The min keeps the unsigned subtraction from wrapping round if the body is larger than the
    // reported size.
    file.laterBytes = object->size() - std::min(object->size(), file.body.size());
    file.later = [object] { return object->next(); };
    return file;
  });

  router.add("GET", "/document-types", Access::need(kView), [&s](Context& ctx) {
    auto found = store::read(s.db, [&](store::Connection& c) {
      return entities::list(c, s.db.dialect(), documentTypes(), ctx.principal().tenantId, typesInOrder());
    });
    return jsonResponse(200, found.items);
  });

  router.add("POST", "/document-types", Access::need(kTypesManage), [&s](Context& ctx) {
    const json fields = validated(rules::validate_document_type_input(ctx.body()));
    return jsonResponse(
        201, store::transaction(s.db, [&](store::Connection& c) {
          entities::Writer w{c, s.db.dialect(), ctx.principal()};
          // One pass over the office's types does two jobs: it finds a key already in use and the
          // highest sort. With sorts 10 and 20 a new type gets 30; with no types it gets 10, as
          // last starts at 0.
          const auto types =
              entities::list(c, w.dialect, documentTypes(), w.who.tenantId, typesInOrder()).items;
          std::int64_t last = 0;
          for (const auto& t : types) {
            if (t["key"] == fields["key"]) throw typeKeyTaken();
            last = std::max(last, t["sort"].get<std::int64_t>());
          }
          json record = fields;
          record["id"] = util::newUuid();
          // A description left out is stored as an explicit null, so the member is present in the
          // record.
          record["description"] = fields.value("description", json{});
          // A new type goes last unless it says where.
          if (!record.contains("sort")) record["sort"] = last + kSortStep;
          return saveType(w, std::move(record), json{}, entities::action::create);
        }));
  });

  router.add("PATCH", "/document-types/:id", Access::need(kTypesManage), [&s](Context& ctx) {
    const std::string id = idParam(ctx, typeNotFound());
    // Kept for the same reason as in the document edit: only the raw body shows whether a
    // description was sent blank or not sent.
    const json body = ctx.body();
    const json fields = validated(rules::validate_update_document_type_input(body));
    return jsonResponse(200, store::transaction(s.db, [&](store::Connection& c) {
                          entities::Writer w{c, s.db.dialect(), ctx.principal()};
                          json stored = findType(c, w.who.tenantId, id);
                          json next = stored;
                          // The key never changes: bookings refer to it.
                          for (const char* member : {"name", "description", "hasExpiry", "isImage", "sort"})
                            if (fields.contains(member)) next[member] = fields[member];
                          // Blank or null clears the description.
                          if (body.contains("description") && !fields.contains("description"))
                            next["description"] = nullptr;
                          // This must come before saveType, which would stamp a new updatedAt on a
                          // record that did not change.
                          if (next == stored) return stored;
                          return saveType(w, std::move(next), stored, entities::action::update);
                        }));
  });
}

}  // namespace routes
}  // namespace tarvo::app
