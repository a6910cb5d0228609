import { localTable } from "../../core/feature";
import type { Booking, ServiceType } from "./types";

export const bookingsTable = localTable<Booking>({
  name: "bookings",
  columns: {
    serviceTypeId: "text",
    supplierId: "text?",
    travelerIds: "json",
    travelDate: "text",
    details: "json",
    saleAmount: "real",
    saleCurrency: "text",
    costAmount: "real?",
    costCurrency: "text?",
    number: "text?",
    status: "text",
    cancelReason: "text?",
    cancelledAt: "text?",
    refundToCustomer: "real?",
    supplierPenalty: "real?",
    createdBy: "text?",
    createdAt: "text",
  },
  serverSet: ["number"],
});

/** Filled only by pulls; read here, never written. */
export const serviceTypesTable = localTable<ServiceType>({
  name: "service_types",
  columns: {
    key: "text?",
    name: "text",
    defaultCurrency: "text",
    requiredDocs: "json",
    isActive: "flag",
    sort: "integer",
  },
});
