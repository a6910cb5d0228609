import { getSession, useSession } from "../session";
import { hasPermission } from "../../shared/auth";

/** Stands in for the office when nobody is signed in. */
const FALLBACK_TENANT_ID = "00000000-0000-4000-8000-000000000001";

/** The signed-in user's office, the local repositories' `tenant_id`. */
export function currentTenantId(): string {
  return getSession()?.user.tenantId ?? FALLBACK_TENANT_ID;
}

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
