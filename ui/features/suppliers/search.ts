import { normalizeArabicName } from "../../shared/travelers";
import type { Supplier, SupplierFilter } from "./types";

/** A supplier with the matching forms of its searched fields, computed once. */
export interface IndexedSupplier {
  supplier: Supplier;
  /** Name, contact and country in matching form, one per line. */
  text: string;
  /** The phone number without spaces and dashes. */
  phone: string;
}

const collator = new Intl.Collator("ar");

const byNameThenId = (a: IndexedSupplier, b: IndexedSupplier) =>
  collator.compare(a.supplier.name, b.supplier.name) ||
  (a.supplier.id < b.supplier.id ? -1 : a.supplier.id > b.supplier.id ? 1 : 0);

/** The suppliers in list order (Arabic collation of the name, then id), ready for matching. */
export function buildSupplierIndex(suppliers: readonly Supplier[]): IndexedSupplier[] {
  return suppliers
    .map((supplier) => ({
      supplier,
      text: [supplier.name, supplier.contactName ?? "", supplier.country ?? ""]
        .map(normalizeArabicName)
        .join("\n"),
      phone: (supplier.phone ?? "").replace(/[ -]/g, ""),
    }))
    .sort(byNameThenId);
}

/** The words of a search text in matching form; none matches everything. */
export function searchWords(q: string | undefined): string[] {
  return normalizeArabicName(q ?? "")
    .split(/\s+/)
    .filter((word) => word !== "");
}

/** Each word must appear in the name, contact or country, or, without its dashes, in the phone number. */
function matches(words: readonly string[], entry: IndexedSupplier): boolean {
  return words.every((word) => entry.text.includes(word) || entry.phone.includes(word.replace(/-/g, "")));
}

/** The suppliers the filter keeps, in list order. */
export function filterSuppliers(index: readonly IndexedSupplier[], filter: SupplierFilter): Supplier[] {
  const words = searchWords(filter.q);
  return index
    .filter(
      (entry) =>
        (entry.supplier.isActive || filter.includeInactive) &&
        (!filter.type || entry.supplier.type === filter.type) &&
        matches(words, entry),
    )
    .map((entry) => entry.supplier);
}
