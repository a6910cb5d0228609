import sample from "../data/reports-sample.json";
import type { DatedRate } from "../finance";
import type {
  Names,
  ReportBooking,
  ReportCashbox,
  ReportDocument,
  ReportTraveler,
  ReportVoucher,
} from "./rules";

export interface ReportsSample {
  rates: DatedRate[];
  bookings: ReportBooking[];
  vouchers: ReportVoucher[];
  cashboxes: ReportCashbox[];
  travelers: ReportTraveler[];
  documents: ReportDocument[];
  serviceNames: Record<string, string>;
  userNames: Record<string, string>;
  supplierNames: Record<string, string>;
}

const identity = (id: string) => id;

// The reference data set with every symbolic id ("b1", "c1", "t1", "s1", "u1", "st-flight", "v1", ...) passed
// through idOf.
export function reportsSample(idOf: (id: string) => string = identity): ReportsSample {
  const data = sample as unknown as ReportsSample;
  const id = (value: string | null) => (value === null ? null : idOf(value));
  const names = (table: Names) =>
    Object.fromEntries(Object.entries(table).map(([key, name]) => [idOf(key), name]));
  return {
    rates: data.rates.map((r) => ({ ...r })),
    bookings: data.bookings.map((b) => ({
      ...b,
      id: idOf(b.id),
      serviceTypeId: idOf(b.serviceTypeId),
      supplierId: id(b.supplierId),
      travelerIds: b.travelerIds.map(idOf),
      createdBy: id(b.createdBy),
    })),
    vouchers: data.vouchers.map((v) => ({
      ...v,
      id: idOf(v.id),
      cashboxId: idOf(v.cashboxId),
      bookingId: id(v.bookingId),
      partyId: id(v.partyId),
      reversesId: id(v.reversesId),
      reversedBy: id(v.reversedBy),
    })),
    cashboxes: data.cashboxes.map((c) => ({ ...c, id: idOf(c.id) })),
    travelers: data.travelers.map((t) => ({ ...t, id: idOf(t.id) })),
    documents: data.documents.map((d) => ({ ...d, travelerId: idOf(d.travelerId) })),
    serviceNames: names(data.serviceNames),
    userNames: names(data.userNames),
    supplierNames: names(data.supplierNames),
  };
}
