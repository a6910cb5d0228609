#pragma once
// The office's money on the server: dated rates, cashboxes with their totals, vouchers with official numbers,
// reversals, transfers and daily closings. Each writer runs in the caller's transaction and first takes the
// office's lock, so two writers of one office never read the same closing, balance or number.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "entities/entity.hpp"

namespace tarvo::app::finance {

using nlohmann::json;

// The server's calendar date, YYYY-MM-DD.
std::string today();

// The latest rate of a currency dated on or before `date`.
struct RateInForce {
  double rateToBase = 1;
  std::string date;
};
std::optional<RateInForce> rateInForce(store::Connection& conn, const std::string& tenantId,
                                       const std::string& currency, const std::string& date);
// The office currencies, active or not, in picker order.
json officeCurrencies(store::Connection& conn, store::Dialect dialect, const std::string& tenantId);
// One `EffectiveRate` per active office currency, in picker order; the dollar's rate is 1.
json effectiveRates(store::Connection& conn, store::Dialect dialect, const std::string& tenantId,
                    const std::string& date);

// The office currency of this code, or nullopt.
std::optional<json> findCurrency(store::Connection& conn, const std::string& tenantId,
                                 const std::string& code);

// `CashboxBalance` rows of the office's cashboxes by name, or of the one cashbox `onlyId`.
json cashboxBalances(store::Connection& conn, store::Dialect dialect, const std::string& tenantId,
                     const std::optional<std::string>& onlyId = std::nullopt);
std::optional<std::string> closedUntil(store::Connection& conn, const std::string& tenantId,
                                       const std::string& cashboxId);
// What the cashbox should hold at the end of `date`.
double expectedBalance(store::Connection& conn, const json& cashbox, const std::string& date);
std::optional<json> closingOn(store::Connection& conn, const std::string& tenantId,
                              const std::string& cashboxId, const std::string& date);

struct Saved {
  json record;
  bool created = true;
};

// Each takes its input as the shared rules answered it.
json recordVoucher(entities::Writer& w, const json& input);
// The reversing voucher of `id` (for a transfer leg, both legs are reversed and this leg's reversal
// answered).
json reverseVoucher(entities::Writer& w, const std::string& id, const json& input);
// {from, to}: the two legs.
json recordTransfer(entities::Writer& w, const json& input);
json closeDay(entities::Writer& w, const json& input);
// A rate set again for the same currency and date replaces that day's rate under the same id.
Saved setRate(entities::Writer& w, const json& input);

}  // namespace tarvo::app::finance
