import { ApiError, apiJson, jsonInit } from "../../core/api";
import { suppliersRoutes } from "../../shared/suppliers";
import { SupplierError } from "./errors";
import { OPTIONS_LIMIT, toSummary, type Supplier, type SupplierPage, type SupplierRepository } from "./types";

type Request = <T>(path: string, init?: RequestInit) => Promise<T>;

/** Writes answer in the repository's error terms. */
async function write<T>(call: Promise<T>): Promise<T> {
  try {
    return await call;
  } catch (error) {
    throw SupplierError.fromServerError(error);
  }
}

export function createServerSupplierRepository(request: Request = apiJson): SupplierRepository {
  const list: SupplierRepository["list"] = (filter, page = 1, pageSize = 50) => {
    const query = new URLSearchParams({ page: String(page), pageSize: String(pageSize) });
    if (filter.type) query.set("type", filter.type);
    const q = filter.q?.trim() ?? "";
    if (q !== "") query.set("q", q);
    if (filter.includeInactive) query.set("includeInactive", "true");
    return request<SupplierPage>(`${suppliersRoutes.base}?${query}`);
  };

  return {
    list,
    async get(id) {
      try {
        return await request<Supplier>(suppliersRoutes.one(id));
      } catch (error) {
        if (error instanceof ApiError && (error.status === 404 || error.status === 400)) return null;
        throw error;
      }
    },
    create: (input) => write(request<Supplier>(suppliersRoutes.base, jsonInit("POST", input))),
    update: (id, patch) => write(request<Supplier>(suppliersRoutes.one(id), jsonInit("PATCH", patch))),
    deactivate: (id) => write(request<Supplier>(suppliersRoutes.deactivate(id), jsonInit("POST"))),
    activate: (id) => write(request<Supplier>(suppliersRoutes.activate(id), jsonInit("POST"))),
    async options() {
      return (await list({}, 1, OPTIONS_LIMIT)).items.map(toSummary);
    },
  };
}
