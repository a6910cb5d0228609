import type { TravelerFields } from "./schemas";

export interface Traveler extends TravelerFields {
  id: string;
  tenantId: string;
  version: number;
  updatedAt: string;
  deletedAt: string | null;
  duplicateOf: string | null;
}

export interface TravelerPage {
  items: Traveler[];
  total: number;
  page: number;
}

export interface TravelerSummary {
  id: string;
  fullName: string;
  mobile: string;
  passportNo: string;
  passportExpiry: string;
}

export const travelersRoutes = {
  base: "/travelers",
  one: (id: string) => `/travelers/${id}`,
  duplicates: "/travelers/duplicates",
  merge: (id: string) => `/travelers/${id}/merge`,
} as const;

export const TravelerEvents = {
  created: "travelers.created",
  duplicateDetected: "travelers.duplicate_detected",
  merged: "travelers.merged",
} as const;

export { TravelersPermissions } from "../auth/permissions";
