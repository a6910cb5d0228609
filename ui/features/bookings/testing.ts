import { setApiBaseForTests } from "../../core/api/config";
import type { SqlBackend } from "../../core/db";
import { uuid } from "../../core/testing/fixtures";
import { openMigratedDb } from "../../core/testing/sqljs";
import type { BookingInput } from "../../shared/bookings";
import { createLocalBookingRepository, type LocalRepositoryDeps } from "./localRepository";
import { createServerBookingRepository } from "./serverRepository";
import type { Booking, ServiceType } from "./types";

export const TENANT = "22222222-2222-4222-8222-222222222222";
export const API = "http://office.test/api/v1";

export const types = {
  flight: uuid(0x5001),
  visa: uuid(0x5002),
  tour: uuid(0x5003),
};
export const travelers = { sami: uuid(0x7001), rana: uuid(0x7002), omar: uuid(0x7003) };
export const supplierId = uuid(0x3001);

/** A valid new booking; `overrides` change single fields. */
export function bookingInput(overrides: Partial<BookingInput> = {}): BookingInput {
  return {
    serviceTypeId: types.flight,
    supplierId: null,
    travelerIds: [travelers.sami],
    travelDate: "2026-03-01",
    details: {},
    saleAmount: 100,
    saleCurrency: "USD",
    costAmount: 80,
    costCurrency: "USD",
    ...overrides,
  };
}

const serviceType = (id: string, key: string, name: string, requiredDocs: string[], sort: number) =>
  `('${id}', '${TENANT}', '${key}', '${name}', 'USD', '${JSON.stringify(requiredDocs)}', 1, ${sort}, '2026-01-01T00:00:00.000Z')`;

/** The built-in flight, visa and tour types of the test office, as a pull would have stored them. */
export async function seedServiceTypes(raw: SqlBackend) {
  await raw.execute(
    `INSERT INTO service_types (id, tenant_id, key, name, default_currency, required_docs, is_active, sort, updated_at)
     VALUES ${[
       serviceType(types.tour, "tour", "رحلة سياحية", ["passport", "photo", "visa"], 3),
       serviceType(types.flight, "flight", "تذكرة طيران", ["passport"], 1),
       serviceType(types.visa, "visa", "معاملة فيزا", ["passport", "photo", "visa_doc"], 2),
     ].join(", ")}`,
  );
}

let sequence = 0;
const nextId = () => uuid(0xb000 + ++sequence);

/** A local repository over a fresh sql.js database built by the real migrations, with the service types. */
export async function openLocalBookings(deps: Partial<LocalRepositoryDeps> = {}) {
  const { raw, db } = await openMigratedDb();
  await seedServiceTypes(raw);
  const repository = createLocalBookingRepository({
    db: async () => db,
    tenantId: () => TENANT,
    userId: () => null,
    // The office server as `fetch` answers it (a `FakeOfficeServer` in screen tests).
    server: createServerBookingRepository(),
    syncNow: async () => undefined,
    newId: nextId,
    ...deps,
  });
  return { raw, db, repository };
}

interface FakeDocument {
  typeKey: string;
  expiryDate?: string | null;
}

const json = (status: number, body?: unknown) =>
  new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { "content-type": "application/json" },
  });

/**
 * What the booking screens read from the office server in memory: travellers, their documents, a booking's
 * payments, today's rates and the cancel route. Every other path answers 404.
 */
export class FakeOfficeServer {
  readonly names = new Map<string, string>();
  readonly documents = new Map<string, FakeDocument[]>();
  readonly paid = new Map<string, number>();
  rates: { currency: string; rateToBase: number; date: string }[] = [];
  readonly calls: string[] = [];
  /** The bodies of service-type writes, in order. */
  readonly serviceTypeWrites: object[] = [];
  /** What the cancel route answers with. */
  cancelled: ((id: string, body: unknown) => Booking) | null = null;

  constructor() {
    setApiBaseForTests(API);
  }

  traveler(id: string, name: string, documents: FakeDocument[] = []) {
    this.names.set(id, name);
    this.documents.set(id, documents);
  }

  fetch = async (input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> => {
    const method = init.method ?? "GET";
    const url = new URL(String(input));
    const path = url.pathname.replace(/^\/api\/v1/, "");
    this.calls.push(`${method} ${path}`);
    const [, root, id, action] = path.split("/");
    const summary = (travelerId: string) => ({
      id: travelerId,
      fullName: this.names.get(travelerId),
      mobile: "0944000000",
      passportNo: "N1234567",
      passportExpiry: "2099-01-01",
    });
    if (root === "travelers" && id && this.names.has(id)) return json(200, summary(id));
    if (root === "travelers" && !id) {
      const q = url.searchParams.get("q") ?? "";
      const items = [...this.names.keys()].filter((k) => this.names.get(k)!.includes(q)).map(summary);
      return json(200, { items, total: items.length, page: 1 });
    }
    if (root === "documents" && !id) {
      const travelerId = url.searchParams.get("travelerId") ?? "";
      return json(
        200,
        (this.documents.get(travelerId) ?? []).map((d, i) => ({
          id: uuid(0xd000 + i),
          travelerId,
          typeKey: d.typeKey,
          expiryDate: d.expiryDate ?? null,
          uploadStatus: "uploaded",
          deletedAt: null,
          updatedAt: "2026-01-01T00:00:00.000Z",
        })),
      );
    }
    if (root === "balances" && id === "bookings")
      return json(200, { bookingId: action, paid: this.paid.get(action) ?? 0 });
    const supplier = {
      id: supplierId,
      name: "الخطوط السورية",
      type: "airline",
      currency: "USD",
      isActive: true,
    };
    if (root === "suppliers") return json(200, id ? supplier : { items: [supplier], total: 1, page: 1 });
    if (root === "exchange-rates") return json(200, this.rates);
    if (root === "service-types" && method !== "GET") {
      const body = JSON.parse(String(init.body)) as object;
      this.serviceTypeWrites.push(body);
      return json(id ? 200 : 201, { id: id ?? uuid(0x5100), ...body });
    }
    if (root === "bookings" && action === "cancel" && this.cancelled)
      return json(200, this.cancelled(id, JSON.parse(String(init.body))));
    return json(404, { statusCode: 404, code: "NOT_FOUND", message: "غير موجود" });
  };
}

export type { ServiceType };
