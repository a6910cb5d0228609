import { Button, DateInput, todayDate } from "../../kit";
import { addMonths, monthOf, monthRange, type Period } from "../../shared/reports";

/** The period after the user picks `from` or `to`; the other end follows so the period stays valid. */
export function movePeriod(period: Period, end: "from" | "to", value: string): Period {
  if (value === "") return period;
  if (end === "from") return { from: value, to: value > period.to ? value : period.to };
  return { from: value < period.from ? value : period.from, to: value };
}

/** The quick choices relative to `today`. */
export function quickPeriods(today: string): { label: string; period: Period }[] {
  const thisMonth = monthRange(monthOf(today));
  return [
    { label: "هذا الشهر", period: thisMonth },
    { label: "الشهر الماضي", period: monthRange(monthOf(addMonths(thisMonth.from, -1))) },
    { label: "من أول السنة", period: { from: `${today.slice(0, 4)}-01-01`, to: today } },
  ];
}

export function PeriodPicker({
  from,
  to,
  onChange,
}: {
  from: string;
  to: string;
  onChange: (period: Period) => void;
}) {
  const period = { from, to };
  return (
    <div className="period-picker">
      <DateInput
        label="من"
        value={from}
        max={to}
        onChange={(e) => onChange(movePeriod(period, "from", e.currentTarget.value))}
      />
      <DateInput
        label="إلى"
        value={to}
        min={from}
        onChange={(e) => onChange(movePeriod(period, "to", e.currentTarget.value))}
      />
      <div className="period-picker__quick">
        {quickPeriods(todayDate()).map((q) => (
          <Button key={q.label} size="sm" onClick={() => onChange(q.period)}>
            {q.label}
          </Button>
        ))}
      </div>
    </div>
  );
}
