/*
 * Makes the finance rules callable by name with JSON, so that test vectors can be run against
 * them. Each function entry reads its arguments by position from a JSON array, converts them to
 * the domain types, calls the rule and turns the answer back into JSON. Schema entries instead
 * pass the whole input to a validator and return the summary of its result. The only state is the
 * registry handed in, which register_finance_vectors fills through the four helpers.
 */
#include "domain/vectors/registry.hpp"

#include "domain/finance/balances.hpp"
#include "domain/finance/currencies.hpp"
#include "domain/finance/format.hpp"
#include "domain/finance/json.hpp"
#include "domain/finance/money.hpp"
#include "domain/finance/schemas.hpp"

namespace tarvo::domain::vectors {

namespace {

using namespace tarvo::domain::finance;

// Keeps the order of the rows, which matters when a day has two rates for a currency: rate_on
// takes the first.
std::vector<DatedRate> rates_arg(const Json& value) { return value.get<std::vector<DatedRate>>(); }

// An unknown code gives JSON null, not an error or an empty object.
Json currency_row(std::string_view code) {
  const auto* row = currency_by_code(code);
  if (row == nullptr) return nullptr;
  return {{"code", row->code},
          {"name", row->name},
          {"symbol", row->symbol},
          {"decimals", row->decimals},
          {"country", row->country}};
}

void register_money(Registry& r) {
  auto& f = r.functions;
  f["currencyDecimals"] = [](const Json& a) { return Json(currency_decimals(a[0].get<std::string>())); };
  f["roundMoney"] = [](const Json& a) {
    return Json(round_money(a[0].get<double>(), a[1].get<std::string>()));
  };
  f["roundRate"] = [](const Json& a) { return Json(round_rate(a[0].get<double>())); };
  f["toBase"] = [](const Json& a) { return Json(to_base(a[0].get<double>(), a[1].get<double>())); };
  f["convert"] = [](const Json& a) {
    return Json(convert(a[0].get<double>(), a[1].get<double>(), a[2].get<double>()));
  };
  f["rateOn"] = [](const Json& a) {
    // A currency may have no usable rate, so the answer is optional and an empty one has to be
    // expressed in JSON.
    return nullable(rate_on(rates_arg(a[0]), a[1].get<std::string>(), a[2].get<std::string>()));
  };
  f["amountIn"] = [](const Json& a) {
    return Json(amount_in(a[0].get<RatedAmount>(), a[1].get<std::string>(), rates_arg(a[2])));
  };
  f["transferRates"] = [](const Json& a) {
    // The third argument may be null and then becomes an empty optional. Null is tested first
    // because reading it as a double would throw.
    const auto rates = transfer_rates(a[0].get<double>(), a[1].get<std::string>(),
                                      a[2].is_null() ? std::nullopt : std::optional(a[2].get<double>()),
                                      a[3].get<double>(), a[4].get<std::string>());
    // When no pair of rates can be given the whole answer is null, not an object with empty
    // members.
    if (!rates) return Json(nullptr);
    return Json{{"fromRate", rates->from_rate}, {"toRate", rates->to_rate}};
  };
  f["formatAmount"] = [](const Json& a) {
    return Json(format_amount(a[0].get<double>(), a[1].get<std::string>()));
  };
  f["currencyByCode"] = [](const Json& a) { return currency_row(a[0].get<std::string>()); };
  f["currencyFlag"] = [](const Json& a) { return Json(currency_flag(a[0].get<std::string>())); };
  f["currencyLabel"] = [](const Json& a) { return Json(currency_label(a[0].get<std::string>())); };
  f["currencyOptionLabel"] = [](const Json& a) {
    return Json(currency_option_label(a[0].get<std::string>()));
  };
}

void register_vouchers(Registry& r) {
  auto& f = r.functions;
  f["voucherDirection"] = [](const Json& a) {
    return Json(std::string(voucher_direction(a[0].get<std::string>(), a[1].get<std::string>())));
  };
  f["signed"] = [](const Json& a) {
    // Takes one object rather than two arguments and reads just these two members; at() throws if
    // either is missing.
    return Json(signed_amount(a[0].at("direction").get<std::string>(), a[0].at("amount").get<double>()));
  };
  f["formatVoucherNumber"] = [](const Json& a) {
    return Json(format_voucher_number(a[0].get<std::string>(), a[1].get<long long>()));
  };
  f["closingDifference"] = [](const Json& a) {
    return Json(closing_difference(a[0].get<double>(), a[1].get<double>(), a[2].get<std::string>()));
  };
}

void register_balances(Registry& r) {
  auto& f = r.functions;
  f["paidByCustomer"] = [](const Json& a) {
    return Json(paid_by_customer(a[0].get<std::vector<Voucher>>(), a[1].get<std::string>(),
                                 a[2].get<std::string>(), rates_arg(a[3])));
  };
  f["paidToSupplier"] = [](const Json& a) {
    return Json(paid_to_supplier(a[0].get<std::vector<Voucher>>(), a[1].get<std::string>(),
                                 a[2].get<std::string>(), rates_arg(a[3])));
  };
  f["customerBalances"] = [](const Json& a) {
    // Held in a local so that the vouchers outlive the pointers to them until the rows have been
    // turned into JSON.
    const auto vouchers = a[1].get<std::vector<Voucher>>();
    return Json(
        customer_balances(a[0].get<std::vector<BalanceBooking>>(), pointers(vouchers), rates_arg(a[2])));
  };
  f["supplierBalances"] = [](const Json& a) {
    const auto vouchers = a[1].get<std::vector<Voucher>>();
    return Json(
        supplier_balances(a[0].get<std::vector<BalanceBooking>>(), pointers(vouchers), rates_arg(a[2])));
  };
  f["supplierStatement"] = [](const Json& a) {
    // The supplier id comes first here, which puts the vouchers third, unlike in the two balance
    // entries above.
    const auto vouchers = a[2].get<std::vector<Voucher>>();
    return Json(supplier_statement(a[0].get<std::string>(), a[1].get<std::vector<BalanceBooking>>(),
                                   pointers(vouchers), rates_arg(a[3])));
  };
}

void register_schemas(Registry& r) {
  using Validate = validation::Result (*)(const Json&);
  // Pairs the name used by the vectors with its validator. The shared function pointer type lets
  // one loop register them all, so a new schema needs only a row here.
  const std::pair<const char*, Validate> schemas[] = {
      {"CurrencyInput", validate_currency_input},
      {"UpdateCurrencyInput", validate_update_currency_input},
      {"ExchangeRateInput", validate_exchange_rate_input},
      {"ExchangeRatesQuery", validate_exchange_rates_query},
      {"RateHistoryQuery", validate_rate_history_query},
      {"CashboxInput", validate_cashbox_input},
      {"UpdateCashboxInput", validate_update_cashbox_input},
      {"VoucherInput", validate_voucher_input},
      {"VoucherQuery", validate_voucher_query},
      {"ReverseVoucherInput", validate_reverse_voucher_input},
      {"TransferInput", validate_transfer_input},
      {"CashClosingInput", validate_cash_closing_input},
      {"CashClosingsQuery", validate_cash_closings_query},
      {"ClosingPreviewQuery", validate_closing_preview_query},
  };
  for (const auto& [name, validate] : schemas) {
    // The function pointer is captured by value because the entry outlives this local table. The
    // second argument is part of the schema signature but has no effect on these checks.
    r.schemas[name] = [validate](const Json& input, const std::string&) { return validate(input).summary(); };
  }
}

}  // namespace

// The helpers write distinct names and read nothing from the registry, so their order is free.
void register_finance_vectors(Registry& registry) {
  register_schemas(registry);
  register_money(registry);
  register_vouchers(registry);
  register_balances(registry);
}

}  // namespace tarvo::domain::vectors
