export {
  getSession,
  isOfflineExpired,
  refreshTokens,
  reloadMe,
  restoreSession,
  setSession,
  signIn,
  signOut,
  subscribeSession,
} from "./session";
export { useSession } from "./useSession";
export { deviceLabel, getDeviceId } from "./device";
export { DAY_MS, OFFLINE_LIMIT_DAYS } from "./types";
export type { Session } from "./types";
