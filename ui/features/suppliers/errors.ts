import { FeatureError } from "../../core/feature";

export const NAME_TAKEN = "يوجد مورد بنفس الاسم";
export const SUPPLIER_NOT_FOUND = "المورد غير موجود";

/** A refused supplier write; a conflict is always about the name. */
export class SupplierError extends FeatureError {
  override readonly name = "SupplierError";
  static override conflictField = "name";
}

export const nameTaken = () => new SupplierError(NAME_TAKEN, { name: NAME_TAKEN });
