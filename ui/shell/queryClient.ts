import { QueryClient } from "@tanstack/react-query";
import { ApiError } from "../core/api";

const MAX_RETRIES = 2;

/** Server refusals below 500 are final; network failures and server errors are tried three times in all. */
export function shouldRetryRead(failureCount: number, error: unknown): boolean {
  if (error instanceof ApiError && error.status < 500) return false;
  return failureCount < MAX_RETRIES;
}

export function createQueryClient(): QueryClient {
  // "always": a call without a network fails and says so instead of waiting, paused, for the browser to
  // come back online; local reads in the desktop host never needed the network anyway.
  return new QueryClient({
    defaultOptions: {
      queries: {
        networkMode: "always",
        retry: shouldRetryRead,
        retryDelay: (attempt) => Math.min(500 * 2 ** attempt, 4000),
        staleTime: 0,
        refetchOnWindowFocus: false,
      },
      mutations: { retry: false, networkMode: "always" },
    },
  });
}

/** A sync pull that brought changes makes every screen on display re-read; returns the unsubscriber. */
export function invalidateAllOnRemoteChanges(
  client: QueryClient,
  subscribe: (listener: () => void) => () => void,
): () => void {
  return subscribe(() => void client.invalidateQueries());
}

/** The one read cache of the window. */
export const queryClient = createQueryClient();
