import type {
  Traveler as SharedTraveler,
  TravelerFields,
  TravelerPage as SharedTravelerPage,
  TravelerSummary,
} from "../../shared/travelers";

/** A stored traveller as the repositories answer it: an absent optional field is null, as in the table. */
export type Traveler = {
  [K in keyof SharedTraveler]-?: undefined extends SharedTraveler[K]
    ? Exclude<SharedTraveler[K], undefined> | null
    : SharedTraveler[K];
};

export type { TravelerSummary };

export type TravelerPage = Omit<SharedTravelerPage, "items"> & { items: Traveler[] };

/** A field of the traveller form. */
export type TravelerField = keyof TravelerFields;

/** Changed fields only; null (or blank text) clears an optional field. */
export type TravelerPatch = { [K in keyof TravelerFields]?: TravelerFields[K] | null };

export interface TravelerRepository {
  search(q?: string, page?: number, pageSize?: number): Promise<TravelerPage>;
  get(id: string): Promise<Traveler | null>;
  summaries(ids: readonly string[]): Promise<TravelerSummary[]>;
  create(input: TravelerFields): Promise<Traveler>;
  update(id: string, patch: TravelerPatch): Promise<Traveler>;
  remove(id: string): Promise<void>;
  duplicates(): Promise<Traveler[]>;
  merge(id: string, intoId: string): Promise<Traveler>;
}

export const toSummary = ({
  id,
  fullName,
  mobile,
  passportNo,
  passportExpiry,
}: Traveler): TravelerSummary => ({
  id,
  fullName,
  mobile,
  passportNo,
  passportExpiry,
});
