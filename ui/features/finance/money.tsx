import { useEffect, useLayoutEffect, useRef, useState } from "react";
import {
  CurrencySelect as KitCurrencySelect,
  classNames,
  type CurrencySelectProps as KitCurrencySelectProps,
} from "../../kit";
import { hideFromTopLayer, popoverMode, showInTopLayer } from "../../kit/topLayer";
import {
  CURRENCY_LABELS,
  conversionsToday,
  currencyFlag,
  currencyLabel,
  formatAmount,
  type CurrencyCode,
  type TodayRates,
} from "../../shared/finance";
import { useTodayRates } from "../../shell/todayRates";
import "./finance.css";

const TOOLTIP_DELAY_MS = 250;

const hasRate = (today: TodayRates | null, code: string): today is TodayRates =>
  !!today && Object.hasOwn(today.rates, code);

/** Places the tooltip under the amount, kept inside the window. */
function placeTooltip(tip: HTMLElement, anchor: HTMLElement) {
  const rect = anchor.getBoundingClientRect();
  const width = tip.offsetWidth;
  Object.assign(tip.style, {
    position: "fixed",
    margin: "0",
    top: `${rect.bottom + 6}px`,
    left: `${Math.max(8, Math.min(rect.right - width, window.innerWidth - width - 8))}px`,
  });
}

/** An amount with its currency; with today's rates, a tooltip of its value in the other currencies. */
export function MoneyAmount({
  amount,
  currency,
  sign,
}: {
  amount: number;
  currency: CurrencyCode;
  /** Written inside the number's own left-to-right run, so it stays beside the digits. */
  sign?: "+" | "−";
}) {
  const today = useTodayRates();
  const convertible = hasRate(today, currency) && Object.keys(today.rates).length > 1;
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const anchor = useRef<HTMLSpanElement>(null);
  const tip = useRef<HTMLSpanElement>(null);

  const cancel = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    setOpen(false);
  };
  useEffect(() => cancel, []);

  useLayoutEffect(() => {
    if (!open || !tip.current || !anchor.current) return;
    showInTopLayer(tip.current);
    placeTooltip(tip.current, anchor.current);
    const element = tip.current;
    return () => hideFromTopLayer(element);
  }, [open]);

  return (
    <span
      ref={anchor}
      className={classNames("money", convertible && "money--convertible")}
      onMouseEnter={
        convertible ? () => (timer.current = setTimeout(() => setOpen(true), TOOLTIP_DELAY_MS)) : undefined
      }
      onMouseLeave={convertible ? cancel : undefined}
    >
      <span className="money__amount">
        {sign}
        {formatAmount(amount, currency)}
      </span>{" "}
      <span className="money__currency">{currencyLabel(currency)}</span>
      {open && convertible && (
        <span ref={tip} role="tooltip" className="money__tip" popover={popoverMode("manual")}>
          <span className="money__tip-head">
            {formatAmount(amount, currency)} {currencyLabel(currency)}{" "}
            <span className="muted">بسعر اليوم</span>
          </span>
          {conversionsToday(today, amount, currency).map((row) => (
            <span key={row.code} className="money__tip-row">
              <span>{currencyLabel(row.code)}</span>
              <span className="num">{formatAmount(row.amount, row.code)}</span>
            </span>
          ))}
        </span>
      )}
    </span>
  );
}

const shortLabel = (code: string) => CURRENCY_LABELS[code] ?? code;

/** The amount's value at today's rates, under an amount field. */
export function TodayConversion({
  amount,
  currency,
  label,
}: {
  amount: number;
  currency: CurrencyCode;
  label?: string;
}) {
  const today = useTodayRates();
  if (!today || !currency || !Number.isFinite(amount) || amount <= 0) return null;
  if (!hasRate(today, currency)) {
    return (
      <div className="today-conversion today-conversion--none muted">
        لا يوجد سعر صرف لـ{shortLabel(currency)} اليوم، فما في تصريف. حدّده من المالية ← أسعار الصرف.
      </div>
    );
  }
  const rows = conversionsToday(today, amount, currency);
  if (rows.length === 0) return null;
  return (
    <div className="today-conversion" role="group" aria-label="التصريف بسعر اليوم">
      <span className="today-conversion__title">{label ? `${label} ≈` : "≈ بسعر اليوم"}</span>
      {rows.map((row) => (
        <span key={row.code} className="today-conversion__item">
          {currencyFlag(row.code)} <span className="num">{formatAmount(row.amount, row.code)}</span>{" "}
          {shortLabel(row.code)}
        </span>
      ))}
    </div>
  );
}

/** The kit's currency picker, hinted with today's rates when the user may see them. */
export function CurrencySelect(props: Omit<KitCurrencySelectProps, "rates">) {
  return <KitCurrencySelect {...props} rates={useTodayRates()?.rates} />;
}
