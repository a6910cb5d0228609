import type {
  Supplier as SharedSupplier,
  SupplierInput,
  SupplierSummary,
  SupplierType,
} from "../../shared/suppliers";

/** A stored supplier as the repositories answer it: an absent optional field is null, as in the table. */
export type Supplier = {
  [K in keyof SharedSupplier]-?: undefined extends SharedSupplier[K]
    ? Exclude<SharedSupplier[K], undefined> | null
    : SharedSupplier[K];
};

export type { SupplierSummary, SupplierType };

export interface SupplierPage {
  items: Supplier[];
  total: number;
  page: number;
}

/** A field of the supplier form. */
export type SupplierField = keyof SupplierInput;

/** What a new supplier is made of, as the form hands it over (validated again by the repository). */
export type SupplierFields = { [K in SupplierField]?: SupplierInput[K] | null };

/** Changed fields only; null (or blank text) clears an optional field. */
export type SupplierPatch = SupplierFields;

export interface SupplierFilter {
  type?: SupplierType;
  q?: string;
  includeInactive?: boolean;
}

export interface SupplierRepository {
  list(filter: SupplierFilter, page?: number, pageSize?: number): Promise<SupplierPage>;
  get(id: string): Promise<Supplier | null>;
  create(input: SupplierFields): Promise<Supplier>;
  update(id: string, patch: SupplierPatch): Promise<Supplier>;
  deactivate(id: string): Promise<Supplier>;
  activate(id: string): Promise<Supplier>;
  /** The active suppliers in list order, one page of the largest size. */
  options(): Promise<SupplierSummary[]>;
}

/** The largest page the server gives: `options()` asks for one of them. */
export const OPTIONS_LIMIT = 200;

export const toSummary = ({ id, name, type, currency }: Supplier): SupplierSummary => ({
  id,
  name,
  type,
  currency,
});
