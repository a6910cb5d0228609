import { useSyncExternalStore } from "react";
import { getSession, subscribeSession } from "./session";
import type { Session } from "./types";

/** Re-renders the calling component whenever the session changes. */
export function useSession(): Session | null {
  return useSyncExternalStore(subscribeSession, getSession, getSession);
}
