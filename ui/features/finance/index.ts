// What other features use: the booking's payment panel and read, the money display and the finance keys.
export { BookingPaymentPanel } from "./BookingPaymentPanel";
export { useBookingPayment } from "./queries";
export { financeKeys } from "./keys";
export { financeApi } from "./api";
export { CurrencySelect, MoneyAmount, TodayConversion } from "./money";
export type { BookingPayment } from "./types";
export { withQuery } from "./api";
