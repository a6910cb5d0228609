const DATE_TIME = new Intl.DateTimeFormat("ar-SY-u-nu-latn", { dateStyle: "medium", timeStyle: "short" });
const SHORT_DATE_TIME = new Intl.DateTimeFormat("ar-SY-u-nu-latn", {
  dateStyle: "short",
  timeStyle: "short",
});

function format(formatter: Intl.DateTimeFormat, value: string | null | undefined): string {
  if (!value) return "—";
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? "—" : formatter.format(date);
}

/** Medium date and short time, Arabic words with Latin digits. */
export const formatDateTime = (value: string | null | undefined) => format(DATE_TIME, value);
export const formatShortDateTime = (value: string | null | undefined) => format(SHORT_DATE_TIME, value);
