import type { z } from "zod";
import { INVALID_INPUT, firstErrors, type FieldErrors } from "../../shared/validation";
import { ApiError, errorMessage } from "../api/errors";

/** A feature's error class: the base below or a subclass of it. */
export interface FeatureErrorClass<E extends FeatureError = FeatureError> {
  new (message: string, fields?: FieldErrors): E;
  conflictField?: string;
}

/**
 * A refused write of a feature: one message, and the messages that belong beside form fields. Each feature
 * names its own subclass (`class SupplierError extends FeatureError`) so screens can tell whose error it is.
 */
export class FeatureError extends Error {
  override readonly name: string = "FeatureError";
  /** The field that also shows the message of a conflict (status 409), when the feature has one. */
  static conflictField?: string;

  constructor(
    message: string,
    readonly fields: FieldErrors = {},
  ) {
    super(message);
  }

  get hasFieldErrors(): boolean {
    return Object.keys(this.fields).length > 0;
  }

  /**
   * A server refusal of a write as this class: validation details become field messages under the first
   * segment of their path; a conflict's message also goes under `conflictField`. Other failures pass unchanged.
   */
  static fromServerError<E extends FeatureError>(this: FeatureErrorClass<E>, error: unknown): unknown {
    if (!(error instanceof ApiError)) return error;
    const { message, details } = error.body;
    const fields: FieldErrors = {};
    if (error.status === 409 && this.conflictField) fields[this.conflictField] = message;
    for (const detail of details ?? []) fields[detail.path.split(".")[0]] ??= detail.message;
    return new this(message, fields);
  }

  /** `value` as `schema` makes it, or this class's error with the first message of each field. */
  static parseInput<E extends FeatureError, S extends z.ZodType>(
    this: FeatureErrorClass<E>,
    schema: S,
    value: unknown,
  ): z.output<S> {
    const parsed = schema.safeParse(value);
    if (parsed.success) return parsed.data;
    const fields = firstErrors(parsed.error);
    throw new this(Object.values(fields)[0] ?? INVALID_INPUT, fields);
  }
}

/** What a screen tells the user about a failure: a feature's or the server's own message, else the common text. */
export function featureErrorText(error: unknown): string {
  return error instanceof FeatureError ? error.message : errorMessage(error);
}
