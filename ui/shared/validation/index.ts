import { z } from "zod";

// Building blocks of the shared rule sets. The server holds the same rules in server/src/domain/validation,
// so every helper here keeps to behaviour that is easy to state and to mirror: explicit messages on every
// check, unknown members dropped, optional text that is blank or null counted as absent.

/** Field path (members joined with ".") → the first message for that field. */
export type FieldErrors = Record<string, string>;

/** Message when the input is not an object at all. */
export const INVALID_INPUT = "البيانات المرسلة غير صحيحة";

export function firstErrors(error: z.ZodError): FieldErrors {
  const errors: FieldErrors = {};
  for (const issue of error.issues) {
    const path = issue.path.map(String).join(".");
    if (!(path in errors)) errors[path] = issue.message;
  }
  return errors;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Optional members: null and blank text count as absent. */
export function isAbsent(value: unknown): boolean {
  return value === undefined || value === null || (typeof value === "string" && value.trim() === "");
}

export function optional<T extends z.ZodType>(schema: T) {
  return z.preprocess((value) => (isAbsent(value) ? undefined : value), schema.optional());
}

/** Like `optional`, but an absent value becomes null. */
export function orNull<T extends z.ZodType>(schema: T) {
  return optional(schema).transform((value) => value ?? null);
}

/** Trimmed text; `message` answers a missing or non-text value. */
export function text(message: string) {
  return z.string({ error: message }).trim();
}

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A real calendar date written YYYY-MM-DD. */
export function isIsoDate(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const match = ISO_DATE.exec(value);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

function daysInMonth(year: number, month: number): number {
  if (month === 2) return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
  return [4, 6, 9, 11].includes(month) ? 30 : 31;
}

export function isoDate(message: string) {
  return text(message).refine(isIsoDate, message);
}

const UUID = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID.test(value);
}

export function uuid(message: string) {
  return z.string({ error: message }).refine(isUuid, message);
}

export function boolean(message: string) {
  return z.boolean({ error: message });
}

/** A whole number given as a JSON number, or as digits in query text. */
export function queryInt(message: string, min: number, max: number, fallback: number) {
  return z.preprocess(
    (value) =>
      isAbsent(value)
        ? fallback
        : typeof value === "string" && /^\d{1,9}$/.test(value)
          ? Number(value)
          : value,
    z.number({ error: message }).int(message).min(min, message).max(max, message),
  );
}

/** An object rule set; unknown members are dropped. */
export function object<T extends z.ZodRawShape>(shape: T) {
  return z.object(shape, { error: INVALID_INPUT });
}

/**
 * A rule across members: when `fails` holds for the object, `message` goes on `path`. It runs even when
 * other members failed, so `fails` must check every member it reads.
 */
export function crossRule<S extends z.ZodType>(
  schema: S,
  path: string,
  message: string,
  fails: (value: Record<string, unknown>) => boolean,
): S {
  return schema.refine((value) => !fails(value as Record<string, unknown>), {
    path: [path],
    message,
    when: (payload) => isRecord(payload.value),
  });
}

/** Absent, null or blank text takes `fallback`. */
export function withDefault<T extends z.ZodType>(schema: T, fallback: z.output<T>) {
  return z.preprocess((value) => (isAbsent(value) ? fallback : value), schema);
}
