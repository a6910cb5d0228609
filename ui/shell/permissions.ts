import { getSession, useSession } from "../core/session";
import { hasPermission } from "../shared/auth";

/** Whether the signed-in user may do `key`; false without a session. For code outside rendering. */
export function can(key: string): boolean {
  const session = getSession();
  return session != null && hasPermission(session.user.permissions, key);
}

/** `can` for screens: re-renders when the session changes. */
export function useCan(): (key: string) => boolean {
  const session = useSession();
  return (key) => session != null && hasPermission(session.user.permissions, key);
}
