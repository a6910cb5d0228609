import { COUNTRIES } from "../../shared/countries";
import { SUPPLIER_TYPE_LABELS, type SupplierType } from "../../shared/suppliers";
import { Chip, flagOf } from "../../kit";

/** The Arabic label of a type; an unknown type shows as stored. */
export const supplierTypeLabel = (type: string): string => SUPPLIER_TYPE_LABELS[type as SupplierType] ?? type;

export const TypeChip = ({ type }: { type: string }) => <Chip tone="accent">{supplierTypeLabel(type)}</Chip>;

export const InactiveChip = () => <Chip>موقوف</Chip>;

/** Flag and name of a country of the table; a name outside it shows alone. */
export function countryLabel(name: string): string {
  const country = COUNTRIES.find((c) => c.name === name);
  return country ? `${flagOf(country.iso)} ${name}` : name;
}

/** A value or the dash that stands for a missing one. */
export const orDash = (value: string | null | undefined) => (value ? value : "—");
