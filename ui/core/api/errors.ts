import { z } from "zod";

export const ApiErrorBody = z.object({
  statusCode: z.number().int(),
  code: z.string(),
  message: z.string(),
  details: z.array(z.object({ path: z.string(), message: z.string() })).optional(),
});
export type ApiErrorBody = z.infer<typeof ApiErrorBody>;

export interface ListPage<T> {
  items: T[];
  total: number;
  page: number;
}

export class ApiError extends Error {
  override readonly name = "ApiError";
  constructor(
    readonly status: number,
    readonly body: ApiErrorBody,
  ) {
    super(body.message);
  }
}

export class NetworkError extends Error {
  override readonly name = "NetworkError";
  constructor(cause: unknown) {
    super("Server unreachable", { cause });
  }
}

/** The server's envelope when the reply carries a valid one, otherwise one made up from the status. */
export async function toApiError(reply: Response): Promise<ApiError> {
  const body: unknown = await reply.json().catch(() => null);
  const parsed = ApiErrorBody.safeParse(body);
  const envelope: ApiErrorBody = parsed.success
    ? parsed.data
    : { statusCode: reply.status, code: "ERROR", message: reply.statusText || `HTTP ${reply.status}` };
  return new ApiError(reply.status, envelope);
}

export const NETWORK_ERROR_TEXT = "تعذّر الاتصال بالخادم";
export const UNEXPECTED_ERROR_TEXT = "حدث خطأ غير متوقع";

/** The one Arabic message a user sees for a failure. */
export function errorMessage(error: unknown): string {
  if (error instanceof NetworkError) return NETWORK_ERROR_TEXT;
  if (error instanceof ApiError) return error.message;
  if (error instanceof Error && error.message) return `${UNEXPECTED_ERROR_TEXT}: ${error.message}`;
  return UNEXPECTED_ERROR_TEXT;
}
