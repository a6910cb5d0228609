import { Fragment } from "react";
import { Link } from "react-router";

/** The codes in bold, joined by "، ". */
export function CodeList({ codes }: { codes: readonly string[] }) {
  return codes.map((code, i) => (
    <Fragment key={code}>
      {i > 0 && "، "}
      <strong>{code}</strong>
    </Fragment>
  ));
}

export const EnterRateLink = () => (
  <Link className="no-print" to="/finance/rates">
    أدخل السعر
  </Link>
);

/** Names the currencies counted 1 = 1 dollar for want of a rate; nothing when every rate exists. */
export function MissingRatesWarning({ codes }: { codes: readonly string[] }) {
  if (codes.length === 0) return null;
  return (
    <div className="report-warning" role="alert">
      لا يوجد سعر صرف لـ <CodeList codes={codes} />، فحُسبت مبالغها 1 = 1 دولار والمجاميع بالدولار غير دقيقة.{" "}
      <EnterRateLink />
    </div>
  );
}
