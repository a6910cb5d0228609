// The finance routes: office currencies and dated rates, cashboxes with their totals, vouchers, reversals,
// transfers, daily closings, balances and statements. Money is recorded here only; devices receive it by
// pull.
#include "app/finance.hpp"
#include "app/finance_balances.hpp"
#include "app/offices.hpp"
#include "app/rules.hpp"
#include "app/services.hpp"
#include "domain/finance/schemas.hpp"
#include "entities/kinds.hpp"
#include "util/util.hpp"

namespace tarvo::app {
namespace {

namespace rules = domain::finance;

// Keys handed to Access::need when a route is registered. Reads ask for kView, except the customer
// and supplier balances and the supplier statement, which ask for kBalances; each kind of write
// has its own key, and a transfer shares kCreateVoucher with plain vouchers.
constexpr const char* kView = "finance.view";
constexpr const char* kCreateVoucher = "finance.vouchers.create";
constexpr const char* kReverse = "finance.vouchers.reverse";
constexpr const char* kCashboxes = "finance.cashboxes.manage";
constexpr const char* kRates = "finance.rates.manage";
constexpr const char* kClose = "finance.closing.create";
constexpr const char* kBalances = "finance.balances.view";

// These build a fresh error on each call, so one can be thrown directly or handed to idParam as
// the error for a bad id.
ApiError cashboxNotFound() { return {404, "NOT_FOUND", "الصندوق غير موجود"}; }
ApiError voucherNotFound() { return {404, "NOT_FOUND", "السند غير موجود"}; }
ApiError currencyNotFound() { return {404, "NOT_FOUND", "العملة غير موجودة"}; }

// The query values the route takes, as text; absent and empty ones left out.
json queryOf(const Context& ctx, std::initializer_list<const char*> names) {
  // Starting from an empty object rather than a null value gives the validators an object even
  // when the request has no query at all.
  json query = json::object();
  // Values are copied as text, so `page=2` arrives as "2"; the validated result is what
  // voucherQuery later reads as an integer. An empty `from=` counts as not given and does not
  // reach the validator.
  for (const char* name : names)
    if (auto value = ctx.query(name); value && !value->empty()) query[name] = *value;
  return query;
}

// Runs a write in one transaction as the caller, after the office's writers before it: a check that a code
// or id is free holds until the write.
template <typename Fn>
auto asCaller(Services& s, Context& ctx, Fn&& fn) {
  // The result of `fn` becomes the result of the transaction. All reads that a write depends on
  // belong inside `fn`: a check made before this call would run before the lock and could be
  // outdated by the time of the save.
  return store::transaction(s.db, [&](store::Connection& c) {
    // This must stay ahead of `fn`. Taken after a check, the lock would let two requests both find
    // the same code or id free.
    lockVersions(c, ctx.principal().tenantId);
    entities::Writer w{c, s.db.dialect(), ctx.principal()};
    return fn(w);
  });
}

// An edit of a record by members (every one of them required, so null changes nothing): only `status`
// when nothing but the active flag changed.
json saveEdit(entities::Writer& w, const entities::Entity& entity, const json& stored, const json& fields) {
  // The copy keeps every stored member that the edit does not mention, so the record is saved
  // whole and not as a patch.
  json next = stored;
  for (const auto& [key, value] : fields.items())
    if (!value.is_null()) next[key] = value;
  // An edit that changes nothing returns the stored record without a save, so `updatedAt` keeps
  // its value. The comparison has to come before the new timestamp is set, or the two would differ
  // by the time alone.
  if (next == stored) return stored;
  // The stored record with only the new active flag is compared with the full result. With stored
  // {name: A, isActive: true}, sending isActive false makes both equal and the action is `status`;
  // sending name B as well leaves them different and the action is `update`.
  json statusOnly = stored;
  statusOnly["isActive"] = next["isActive"];
  const bool onlyStatus = statusOnly == next;
  // Set only after `onlyStatus` is worked out, because a new time in `next` would make that
  // comparison false.
  next["updatedAt"] = util::nowIso();
  return entities::save(w, entity, std::move(next), stored,
                        onlyStatus ? entities::action::status : entities::action::update);
}

// A missing cashbox and one that is no longer live give the same 404, so callers need no second
// check. The caller gets its own copy of the record.
json liveCashbox(store::Connection& c, const std::string& tenantId, const std::string& id) {
  auto cashbox = entities::find(c, entities::cashboxes(), tenantId, id);
  if (!cashbox || !entities::isLive(*cashbox)) throw cashboxNotFound();
  return *cashbox;
}

// Currencies are addressed by their code in the path, not by the id given to them on creation.
void currencyRoutes(Router& router, Services& s) {
  router.add("GET", "/currencies", Access::need(kView), [&s](Context& ctx) {
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return finance::officeCurrencies(c, s.db.dialect(), ctx.principal().tenantId);
                        }));
  });

  router.add("POST", "/currencies", Access::need(kRates), [&s](Context& ctx) {
    const json input = validated(rules::validate_currency_input(ctx.body()));
    json saved = asCaller(s, ctx, [&](entities::Writer& w) {
      // The lookup runs inside asCaller, so no other writer of the office can add the same code
      // between this check and the save.
      if (finance::findCurrency(w.conn, w.who.tenantId, input["code"])) {
        // The same message is also put under `code` in the details, which lets a client show it
        // beside that input.
        ApiError taken = conflict("CURRENCY_EXISTS", "العملة مضافة إلى المكتب مسبقاً");
        taken.details = {{"code", taken.what()}};
        throw taken;
      }
      // The id and time are merged over the input, so they replace members of the same name. The
      // null value passed to save stands for the absent earlier record.
      json record = input;
      record.update({{"id", util::newUuid()}, {"updatedAt", util::nowIso()}});
      return entities::save(w, entities::currencies(), std::move(record), json{}, entities::action::create);
    });
    return jsonResponse(201, saved);
  });

  router.add("PATCH", "/currencies/:code", Access::need(kRates), [&s](Context& ctx) {
    const json fields = validated(rules::validate_update_currency_input(ctx.body()));
    std::string code = ctx.params.at(0);
    // Only ASCII letters are raised, so `/currencies/usd` finds USD. This has to happen before the
    // USD test below, or the lower-case spelling would get past it.
    for (char& ch : code)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    // A body without `isActive` falls back to true and passes, so other members of USD can still
    // be edited. The refusal needs no stored record and comes before the transaction opens.
    if (code == "USD" && fields.value("isActive", true) == false)
      throw invalid({{"isActive", "الدولار هو العملة الأساسية ولا يمكن إيقافه"}});
    return jsonResponse(200, asCaller(s, ctx, [&](entities::Writer& w) {
                          auto stored = finance::findCurrency(w.conn, w.who.tenantId, code);
                          if (!stored) throw currencyNotFound();
                          return saveEdit(w, entities::currencies(), *stored, fields);
                        }));
  });
}

void rateRoutes(Router& router, Services& s) {
  router.add("GET", "/exchange-rates", Access::need(kView), [&s](Context& ctx) {
    const json query = validated(rules::validate_exchange_rates_query(queryOf(ctx, {"date"})));
    // Asking for a json default and then testing is_string covers a missing and a null `date`
    // alike; both fall back to today.
    const std::string date =
        query.value("date", json{}).is_string() ? query["date"].get<std::string>() : finance::today();
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return finance::effectiveRates(c, s.db.dialect(), ctx.principal().tenantId, date);
                        }));
  });

  router.add("GET", "/exchange-rates/history", Access::need(kView), [&s](Context& ctx) {
    const json query =
        validated(rules::validate_rate_history_query(queryOf(ctx, {"currency", "from", "to"})));
    // Each value that is present adds one clause, so with none given the list is bounded only by
    // the limit. All values are passed as clause arguments, not written into the column text.
    store::ListQuery list;
    using Op = store::Clause::Op;
    if (query.value("currency", json{}).is_string())
      list.where.push_back({Op::equals, "currency", {query["currency"].get<std::string>()}});
    if (query.value("from", json{}).is_string())
      list.where.push_back({Op::atLeast, "date", {query["from"].get<std::string>()}});
    if (query.value("to", json{}).is_string())
      list.where.push_back({Op::atMost, "date", {query["to"].get<std::string>()}});
    // Newest dates come first, with the currency settling the order within a day. Because of this
    // order, the limit below drops the oldest rows when there are more than 5000.
    list.orderBy = {"date DESC", "currency"};
    list.limit = 5000;
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return json(entities::list(c, s.db.dialect(), entities::exchangeRates(),
                                                     ctx.principal().tenantId, list)
                                          .items);
                        }));
  });

  router.add("POST", "/exchange-rates", Access::need(kRates), [&s](Context& ctx) {
    const json input = validated(rules::validate_exchange_rate_input(ctx.body()));
    auto saved = asCaller(s, ctx, [&](entities::Writer& w) { return finance::setRate(w, input); });
    // setRate reports whether it created the record: 201 for a new rate, 200 when the call did not
    // create one.
    return jsonResponse(saved.created ? 201 : 200, saved.record);
  });
}

void cashboxRoutes(Router& router, Services& s) {
  router.add("GET", "/cashboxes", Access::need(kView), [&s](Context& ctx) {
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return finance::cashboxBalances(c, s.db.dialect(), ctx.principal().tenantId);
                        }));
  });

  router.add("GET", "/cashboxes/:id/balance", Access::need(kView), [&s](Context& ctx) {
    const std::string id = idParam(ctx, cashboxNotFound());
    // The same function serves the full list and the single cashbox; the id narrows it, and the
    // result is still an array.
    json rows = store::read(s.db, [&](store::Connection& c) {
      return finance::cashboxBalances(c, s.db.dialect(), ctx.principal().tenantId, id);
    });
    // This must come before front(), which is undefined on an empty array.
    if (rows.empty()) throw cashboxNotFound();
    return jsonResponse(200, rows.front());
  });

  router.add("POST", "/cashboxes", Access::need(kCashboxes), [&s](Context& ctx) {
    const json input = validated(rules::validate_cashbox_input(ctx.body()));
    json saved = asCaller(s, ctx, [&](entities::Writer& w) {
      // A currency that was never added and one that is switched off give the same validation
      // error on `currency`. Checking inside the transaction keeps the flag from being changed by
      // another writer of the office before the cashbox is saved.
      auto currency = finance::findCurrency(w.conn, w.who.tenantId, input["currency"]);
      if (!currency || !(*currency)["isActive"].get<bool>())
        throw invalid({{"currency", "فعّل العملة في عملات المكتب أولاً"}});
      json record = input;
      // The client may choose the id. It is lowered so that two spellings of one id, differing
      // only in case, meet the same record in the check below; without an id a new one is made.
      record["id"] = input.value("id", json{}).is_string() ? util::lowerAscii(input["id"].get<std::string>())
                                                           : util::newUuid();
      // There is no isLive test here, unlike in liveCashbox, so a record that find returns blocks
      // the id even when it is no longer live.
      if (entities::find(w.conn, entities::cashboxes(), w.who.tenantId, record["id"]))
        throw conflict("ID_TAKEN", "المعرّف مستخدم لسجل آخر");
      record.update({{"updatedAt", util::nowIso()}, {"deletedAt", nullptr}});
      return entities::save(w, entities::cashboxes(), std::move(record), json{}, entities::action::create);
    });
    return jsonResponse(201, saved);
  });

  router.add("PATCH", "/cashboxes/:id", Access::need(kCashboxes), [&s](Context& ctx) {
    const std::string id = idParam(ctx, cashboxNotFound());
    // The raw body is kept beside the validated fields because the currency test below reads it
    // directly.
    const json body = ctx.body();
    const json fields = validated(rules::validate_update_cashbox_input(body));
    return jsonResponse(
        200, asCaller(s, ctx, [&](entities::Writer& w) {
          json stored = liveCashbox(w.conn, w.who.tenantId, id);
          // Sending the current currency back is accepted, so a client may return the record as it
          // got it. The comparison is exact, and a different value is refused before anything is
          // saved.
          if (body.is_object() && body.contains("currency") && body["currency"] != stored["currency"])
            throw invalid({{"currency", "عملة الصندوق لا تتغير"}});
          return saveEdit(w, entities::cashboxes(), stored, fields);
        }));
  });
}

// Expects a validated query: `page` and `pageSize` are read with at() as integers, which throws if
// either is missing, so the validator has to fill them in when the request leaves them out. The
// filters are optional.
store::ListQuery voucherQuery(const json& q) {
  store::ListQuery query;
  using Op = store::Clause::Op;
  // Pairs the query member with the column it filters. A new equality filter needs its entry here
  // and its name in the queryOf list of the route, or it never reaches this table.
  const std::pair<const char*, const char*> equal[] = {
      {"type", "type"}, {"cashboxId", "cashbox_id"}, {"bookingId", "booking_id"}, {"partyId", "party_id"}};
  // Values are lowered before they are compared, so an id sent in upper case matches one stored in
  // lower case.
  for (const auto& [member, column] : equal)
    if (q.value(member, json{}).is_string())
      query.where.push_back({Op::equals, column, {util::lowerAscii(q[member].get<std::string>())}});
  if (q.value("from", json{}).is_string())
    query.where.push_back({Op::atLeast, "date", {q["from"].get<std::string>()}});
  if (q.value("to", json{}).is_string())
    query.where.push_back({Op::atMost, "date", {q["to"].get<std::string>()}});
  // The id comes last to settle ties: vouchers with the same date and creation time would
  // otherwise have no fixed order, and a row could show up on two pages or on none.
  query.orderBy = {"date DESC", "created_at DESC", "id DESC"};
  query.setPage(q.at("page").get<std::int64_t>(), q.at("pageSize").get<std::int64_t>());
  return query;
}

void voucherRoutes(Router& router, Services& s) {
  router.add("GET", "/vouchers", Access::need(kView), [&s](Context& ctx) {
    const json q = validated(rules::validate_voucher_query(
        queryOf(ctx, {"type", "cashboxId", "bookingId", "partyId", "from", "to", "page", "pageSize"})));
    auto found = store::read(s.db, [&](store::Connection& c) {
      return entities::list(c, s.db.dialect(), entities::vouchers(), ctx.principal().tenantId,
                            voucherQuery(q));
    });
    // `page` is echoed from the validated query, so a client that sent none learns which page it
    // got. `total` comes from the same list call as the items.
    return jsonResponse(200,
                        {{"items", std::move(found.items)}, {"total", found.total}, {"page", q["page"]}});
  });

  router.add("GET", "/vouchers/:id", Access::need(kView), [&s](Context& ctx) {
    // idParam is given the same 404 that is thrown below for an unknown voucher.
    const std::string id = idParam(ctx, voucherNotFound());
    auto voucher = store::read(s.db, [&](store::Connection& c) {
      return entities::find(c, entities::vouchers(), ctx.principal().tenantId, id);
    });
    if (!voucher) throw voucherNotFound();
    return jsonResponse(200, *voucher);
  });

  router.add("POST", "/vouchers", Access::need(kCreateVoucher), [&s](Context& ctx) {
    // The shape of the input is checked before the transaction opens, so a malformed body does not
    // take the office lock. The recording itself runs under it.
    const json input = validated(rules::validate_voucher_input(ctx.body()));
    return jsonResponse(
        201, asCaller(s, ctx, [&](entities::Writer& w) { return finance::recordVoucher(w, input); }));
  });

  router.add("POST", "/vouchers/transfer", Access::need(kCreateVoucher), [&s](Context& ctx) {
    const json input = validated(rules::validate_transfer_input(ctx.body()));
    return jsonResponse(
        201, asCaller(s, ctx, [&](entities::Writer& w) { return finance::recordTransfer(w, input); }));
  });

  // The voucher is named by the path and the body carries the rest. Success answers 201, as for a
  // new voucher, and the route needs its own key, so the right to create does not bring the right
  // to reverse.
  router.add("POST", "/vouchers/:id/reverse", Access::need(kReverse), [&s](Context& ctx) {
    const std::string id = idParam(ctx, voucherNotFound());
    const json input = validated(rules::validate_reverse_voucher_input(ctx.body()));
    return jsonResponse(
        201, asCaller(s, ctx, [&](entities::Writer& w) { return finance::reverseVoucher(w, id, input); }));
  });
}

void closingRoutes(Router& router, Services& s) {
  router.add("GET", "/cash-closings", Access::need(kView), [&s](Context& ctx) {
    const json q = validated(rules::validate_cash_closings_query(queryOf(ctx, {"cashboxId"})));
    store::ListQuery query;
    // Without a cashboxId the list covers the closings of the whole office, newest first, up to
    // the limit below.
    if (q.value("cashboxId", json{}).is_string())
      query.where.push_back(
          {store::Clause::Op::equals, "cashbox_id", {util::lowerAscii(q["cashboxId"].get<std::string>())}});
    query.orderBy = {"date DESC", "created_at DESC"};
    query.limit = 10000;
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          return json(entities::list(c, s.db.dialect(), entities::cashClosings(),
                                                     ctx.principal().tenantId, query)
                                          .items);
                        }));
  });

  router.add("GET", "/cash-closings/preview", Access::need(kView), [&s](Context& ctx) {
    const json q = validated(rules::validate_closing_preview_query(queryOf(ctx, {"cashboxId", "date"})));
    // Both members are read without a test, so this relies on the validator refusing a query that
    // lacks either one. The lowered id is also the one sent back in the answer.
    const std::string cashboxId = util::lowerAscii(q["cashboxId"].get<std::string>()), date = q["date"];
    return jsonResponse(200, store::read(s.db, [&](store::Connection& c) {
                          const std::string& tenantId = ctx.principal().tenantId;
                          // Runs first, so an unknown cashbox ends in a 404 before any balance is
                          // computed. expectedBalance takes this record, not the id.
                          const json cashbox = liveCashbox(c, tenantId, cashboxId);
                          const auto until = finance::closedUntil(c, tenantId, cashboxId);
                          const auto closing = finance::closingOn(c, tenantId, cashboxId, date);
                          // `closedUntil` and `closing` are always present and are null when there
                          // is nothing to report, so a client can tell an open day by a null
                          // `closing`.
                          return json{{"cashboxId", cashboxId},
                                      {"date", date},
                                      {"expected", finance::expectedBalance(c, cashbox, date)},
                                      {"closedUntil", until ? json(*until) : json{}},
                                      {"closing", closing ? *closing : json{}}};
                        }));
  });

  router.add("POST", "/cash-closings", Access::need(kClose), [&s](Context& ctx) {
    const json input = validated(rules::validate_cash_closing_input(ctx.body()));
    // The catch sits outside asCaller, so the transaction has already been left when the error is
    // translated. A UniqueViolation raised anywhere in closeDay is answered as a day already
    // closed; other errors pass through unchanged.
    try {
      return jsonResponse(201,
                          asCaller(s, ctx, [&](entities::Writer& w) { return finance::closeDay(w, input); }));
    } catch (const store::UniqueViolation&) {
      throw conflict("DAY_CLOSED", "هذا اليوم مقفول مسبقاً لهذا الصندوق");
    }
  });
}

void balanceRoutes(Router& router, Services& s) {
  router.add("GET", "/balances/customers", Access::need(kBalances), [&s](Context& ctx) {
    // The two office-wide balance lists go through bulkRead and jsonTextResponse, while the routes
    // for one record below use read and jsonResponse.
    return jsonTextResponse(200, store::bulkRead(s.db, [&](store::Connection& c) {
                              return finance::customerBalances(c, ctx.principal().tenantId);
                            }));
  });

  router.add("GET", "/balances/suppliers", Access::need(kBalances), [&s](Context& ctx) {
    return jsonTextResponse(200, store::bulkRead(s.db, [&](store::Connection& c) {
                              return finance::supplierBalances(c, ctx.principal().tenantId);
                            }));
  });

  router.add("GET", "/balances/suppliers/:id/statement", Access::need(kBalances), [&s](Context& ctx) {
    // One error object serves both the id check and the empty result, so the two cannot drift
    // apart.
    const ApiError missing{404, "NOT_FOUND", "المورد غير موجود"};
    const std::string id = idParam(ctx, missing);
    auto statement = store::read(s.db, [&](store::Connection& c) {
      return finance::supplierStatement(c, ctx.principal().tenantId, id);
    });
    if (!statement) throw missing;
    return jsonResponse(200, *statement);
  });

  // The booking screens and the new-voucher form read it, so it needs only the view key; the cost side is
  // shown to those who may see costs.
  router.add("GET", "/balances/bookings/:id", Access::need(kView), [&s](Context& ctx) {
    const ApiError missing{404, "NOT_FOUND", "الحجز غير موجود"};
    const std::string id = idParam(ctx, missing);
    // Lacking this key does not refuse the request; bookingPayment is told through `withCost` and
    // the route still answers.
    const bool withCost = domain::auth::has_permission(ctx.principal().permissions, "bookings.view_cost");
    auto payment = store::read(s.db, [&](store::Connection& c) {
      return finance::bookingPayment(c, ctx.principal().tenantId, id, withCost);
    });
    if (!payment) throw missing;
    return jsonResponse(200, *payment);
  });
}

}  // namespace

namespace routes {

// The handlers keep `s` by reference, so the Services object must live as long as the router can
// still call them.
void finance(Router& router, Services& s) {
  currencyRoutes(router, s);
  rateRoutes(router, s);
  cashboxRoutes(router, s);
  voucherRoutes(router, s);
  closingRoutes(router, s);
  balanceRoutes(router, s);
}

}  // namespace routes
}  // namespace tarvo::app
