import { Navigate, Outlet, useLocation } from "react-router";
import { isOfflineExpired, useSession } from "../core/session";
import { ForcedPasswordScreen, OfflineExpiredScreen } from "./signin/SessionScreens";

/** The guard of every route but /login; it never checks permissions. */
export function RequireSession({ children }: { children?: React.ReactNode }) {
  const session = useSession();
  const location = useLocation();
  if (!session) {
    const from = location.pathname + location.search + location.hash;
    return <Navigate to="/login" replace state={{ from }} />;
  }
  if (isOfflineExpired(session)) return <OfflineExpiredScreen />;
  if (session.user.mustChangePassword) return <ForcedPasswordScreen />;
  return children ?? <Outlet />;
}
