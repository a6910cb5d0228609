import type { IconName } from "./icons";

export interface NavItem {
  path: string;
  label: string;
  icon: IconName;
  permission: string;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { path: "/", label: "لوحة التحكم", icon: "grid", permission: "reports.dashboard.view" },
  { path: "/travelers", label: "المسافرون", icon: "people", permission: "travelers.view" },
  { path: "/bookings", label: "الحجوزات", icon: "ticket", permission: "bookings.view" },
  { path: "/suppliers", label: "الموردون", icon: "truck", permission: "suppliers.view" },
  { path: "/finance", label: "المالية", icon: "card", permission: "finance.view" },
  { path: "/reports", label: "التقارير", icon: "chart", permission: "reports.view" },
  { path: "/users", label: "المستخدمون", icon: "person", permission: "auth.users.manage" },
  { path: "/settings", label: "الإعدادات", icon: "gear", permission: "auth.settings.manage" },
];

/** The dashboard item is active on `/` only; the others on their path and below it. */
export function isNavActive(itemPath: string, currentPath: string): boolean {
  if (itemPath === "/") return currentPath === "/";
  return currentPath === itemPath || currentPath.startsWith(`${itemPath}/`);
}
