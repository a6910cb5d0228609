import { ApiError, apiJson, jsonInit } from "../../core/api";
import { bookingsRoutes } from "../../shared/bookings";
import { BookingError } from "./errors";
import type { Booking, BookingPage, BookingRepository, ServiceType } from "./types";

type Request = <T>(path: string, init?: RequestInit) => Promise<T>;

/** Refusals answer in the repository's error terms; network failures pass through. */
async function write<T>(call: Promise<T>): Promise<T> {
  try {
    return await call;
  } catch (error) {
    throw BookingError.fromServerError(error);
  }
}

export function createServerBookingRepository(request: Request = apiJson): BookingRepository {
  return {
    list(filter, page = 1, pageSize = 50) {
      const query = new URLSearchParams({ page: String(page), pageSize: String(pageSize) });
      if (filter.status) query.set("status", filter.status);
      if (filter.travelerId) query.set("travelerId", filter.travelerId);
      const q = filter.q?.trim() ?? "";
      if (q !== "") query.set("q", q);
      return write(request<BookingPage>(`${bookingsRoutes.base}?${query}`));
    },
    async get(id) {
      try {
        return await request<Booking>(bookingsRoutes.one(id));
      } catch (error) {
        if (error instanceof ApiError && (error.status === 404 || error.status === 400)) return null;
        throw BookingError.fromServerError(error);
      }
    },
    // The server counts the missing documents itself and sets the first status.
    create: (input) => write(request<Booking>(bookingsRoutes.base, jsonInit("POST", input))),
    update: (id, patch) => write(request<Booking>(bookingsRoutes.one(id), jsonInit("PATCH", patch))),
    changeStatus: (id, to) => write(request<Booking>(bookingsRoutes.status(id), jsonInit("POST", { to }))),
    cancel: (id, input) => write(request<Booking>(bookingsRoutes.cancel(id), jsonInit("POST", input))),
    serviceTypes: () => write(request<ServiceType[]>(bookingsRoutes.serviceTypes)),
    createServiceType: (input) =>
      write(request<ServiceType>(bookingsRoutes.serviceTypes, jsonInit("POST", input))),
    updateServiceType: (id, patch) =>
      write(request<ServiceType>(bookingsRoutes.serviceType(id), jsonInit("PATCH", patch))),
  };
}
