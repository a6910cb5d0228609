import { z } from "zod";

export const authRoutes = {
  login: "/auth/login",
  refresh: "/auth/refresh",
  logout: "/auth/logout",
  me: "/auth/me",
  changePassword: "/auth/password",
} as const;

export const TokenPair = z.object({
  accessToken: z.string(),
  refreshToken: z.string(),
  expiresIn: z.number().int(),
});
export type TokenPair = z.infer<typeof TokenPair>;

export interface Me {
  id: string;
  name: string;
  phone: string;
  tenantId: string;
  officeName: string;
  roleId: string;
  roleName: string;
  permissions: string[];
  mustChangePassword?: boolean;
}

export type LoginResponse = TokenPair & { user: Me };

export interface Session {
  accessToken: string;
  refreshToken: string;
  user: Me;
  /** When the server last confirmed the session (ISO-8601 UTC). */
  verifiedAt: string;
}

export const OFFLINE_LIMIT_DAYS = 7;
export const DAY_MS = 86_400_000;
