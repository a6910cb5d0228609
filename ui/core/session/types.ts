import type { Me } from "../../shared/auth";

export { LoginResponse, Me, TokenPair, authRoutes } from "../../shared/auth";

export interface Session {
  accessToken: string;
  refreshToken: string;
  user: Me;
  /** When the server last confirmed the session (ISO-8601 UTC). */
  verifiedAt: string;
}

export const OFFLINE_LIMIT_DAYS = 7;
export const DAY_MS = 86_400_000;
