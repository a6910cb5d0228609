import { ApiError, apiJson, jsonInit } from "../../core/api";
import { travelersRoutes } from "../../shared/travelers";
import { TravelerError } from "./errors";
import { toSummary, type Traveler, type TravelerPage, type TravelerRepository } from "./types";

type Request = <T>(path: string, init?: RequestInit) => Promise<T>;

/** Writes answer in the repository's error terms. */
async function write<T>(call: Promise<T>): Promise<T> {
  try {
    return await call;
  } catch (error) {
    throw TravelerError.fromServerError(error);
  }
}

export function createServerTravelerRepository(request: Request = apiJson): TravelerRepository {
  const get = async (id: string): Promise<Traveler | null> => {
    try {
      return await request<Traveler>(travelersRoutes.one(id));
    } catch (error) {
      if (error instanceof ApiError && (error.status === 404 || error.status === 400)) return null;
      throw error;
    }
  };

  return {
    search(q = "", page = 1, pageSize = 50) {
      const query = new URLSearchParams({ page: String(page), pageSize: String(pageSize) });
      if (q.trim() !== "") query.set("q", q.trim());
      return request<TravelerPage>(`${travelersRoutes.base}?${query}`);
    },
    get,
    async summaries(ids) {
      const found = await Promise.all(ids.map(get));
      return found.flatMap((traveler) => (traveler ? [toSummary(traveler)] : []));
    },
    create: (input) => write(request<Traveler>(travelersRoutes.base, jsonInit("POST", input))),
    update: (id, patch) => write(request<Traveler>(travelersRoutes.one(id), jsonInit("PATCH", patch))),
    remove: (id) => write(request<void>(travelersRoutes.one(id), jsonInit("DELETE"))),
    duplicates: () => request<Traveler[]>(travelersRoutes.duplicates),
    merge: (id, intoId) => write(request<Traveler>(travelersRoutes.merge(id), jsonInit("POST", { intoId }))),
  };
}
