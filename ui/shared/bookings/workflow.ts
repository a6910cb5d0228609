export const BOOKING_STATUSES = [
  "draft",
  "docs_pending",
  "processing",
  "confirmed",
  "done",
  "cancelled",
] as const;
export type BookingStatus = (typeof BOOKING_STATUSES)[number];

export type StatusTone = "neutral" | "warn" | "gold" | "accent" | "ok" | "bad";

export const BOOKING_STATUS_LABELS: Readonly<Record<BookingStatus, { label: string; tone: StatusTone }>> = {
  draft: { label: "مسودة", tone: "neutral" },
  docs_pending: { label: "بانتظار الأوراق", tone: "warn" },
  processing: { label: "قيد التنفيذ", tone: "gold" },
  confirmed: { label: "مؤكد", tone: "accent" },
  done: { label: "مكتمل", tone: "ok" },
  cancelled: { label: "ملغى", tone: "bad" },
};

/** The allowed moves; every other move is refused. */
export const TRANSITIONS: Readonly<Record<BookingStatus, readonly BookingStatus[]>> = {
  draft: ["docs_pending", "processing", "cancelled"],
  docs_pending: ["processing", "cancelled"],
  processing: ["docs_pending", "confirmed", "cancelled"],
  confirmed: ["done", "cancelled"],
  done: [],
  cancelled: [],
};

/** The forward step the details page offers. */
export const NEXT_STATUS: Readonly<Partial<Record<BookingStatus, BookingStatus>>> = {
  draft: "processing",
  docs_pending: "processing",
  processing: "confirmed",
  confirmed: "done",
};

export const OPEN_STATUSES: readonly BookingStatus[] = ["draft", "docs_pending", "processing", "confirmed"];

const transitionsOf = (status: string): readonly string[] =>
  Object.hasOwn(TRANSITIONS, status) ? TRANSITIONS[status as BookingStatus] : [];

export function canTransition(from: string, to: string): boolean {
  return transitionsOf(from).includes(to);
}

export function canEdit(status: string): boolean {
  return status === "draft" || status === "docs_pending" || status === "processing";
}

export function canCancel(status: string): boolean {
  return transitionsOf(status).includes("cancelled");
}

/** New bookings start awaiting documents when any required document is missing, else in progress. */
export function initialStatus(missingCount: number): BookingStatus {
  return missingCount > 0 ? "docs_pending" : "processing";
}

/** Entering processing requires that no traveller lacks a required document. */
export function needsAllDocs(status: string): boolean {
  return status === "processing";
}
