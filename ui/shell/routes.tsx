import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import type { RouteObject } from "react-router";
import { NotFoundPage, ComingSoonPage } from "./pages";
import { RequireSession } from "./RequireSession";
import { RouteError } from "./RouteError";
import { Shell } from "./Shell";
import { LoginPage } from "./signin/LoginPage";

type Screen = LazyExoticComponent<ComponentType>;

// Feature screens load on first visit, so the first screen carries none of their code.
const users = {
  UsersPage: lazy(() => import("../features/users/UsersPage")),
  RolesPage: lazy(() => import("../features/users/RolesPage")),
  DevicesPage: lazy(() => import("../features/users/DevicesPage")),
  AuditPage: lazy(() => import("../features/users/AuditPage")),
  OfficeSettingsPage: lazy(() => import("../features/users/OfficeSettingsPage")),
};

const travelers = {
  TravelerListPage: lazy(() => import("../features/travelers/TravelerListPage")),
  NewTravelerPage: lazy(() => import("../features/travelers/NewTravelerPage")),
  TravelerDetailsPage: lazy(() => import("../features/travelers/TravelerDetailsPage")),
};

const documents = {
  DocumentsPage: lazy(() => import("../features/documents/DocumentsPage")),
  DocumentTypesPage: lazy(() => import("../features/documents/DocumentTypesPage")),
};

const finance = {
  FinancePage: lazy(() => import("../features/finance/FinancePage")),
  CashboxesPage: lazy(() => import("../features/finance/CashboxesPage")),
  RatesPage: lazy(() => import("../features/finance/RatesPage")),
  ClosingPage: lazy(() => import("../features/finance/ClosingPage")),
  BalancesPage: lazy(() => import("../features/finance/BalancesPage")),
};

const bookings = {
  BookingListPage: lazy(() => import("../features/bookings/BookingListPage")),
  BookingFormPage: lazy(() => import("../features/bookings/BookingFormPage")),
  BookingDetailsPage: lazy(() => import("../features/bookings/BookingDetailsPage")),
  ServiceTypesPage: lazy(() => import("../features/bookings/ServiceTypesPage")),
};

const suppliers = {
  SupplierListPage: lazy(() => import("../features/suppliers/SupplierListPage")),
  SupplierFormPage: lazy(() => import("../features/suppliers/SupplierFormPage")),
  SupplierDetailsPage: lazy(() => import("../features/suppliers/SupplierDetailsPage")),
};

const reports = {
  DashboardPage: lazy(() => import("../features/reports/DashboardPage")),
  ProfitReportPage: lazy(() => import("../features/reports/ProfitReportPage")),
  CashReportPage: lazy(() => import("../features/reports/CashReportPage")),
  ReceivablesPage: lazy(() => import("../features/reports/ReceivablesPage")),
  PayablesPage: lazy(() => import("../features/reports/PayablesPage")),
  PnlPage: lazy(() => import("../features/reports/PnlPage")),
};

/** Every guarded path; a title marks a feature not in this build yet. */
export const SCREENS: readonly { path: string; screen: Screen | string }[] = [
  { path: "/", screen: reports.DashboardPage },
  { path: "/travelers", screen: travelers.TravelerListPage },
  { path: "/travelers/new", screen: travelers.NewTravelerPage },
  { path: "/travelers/:id", screen: travelers.TravelerDetailsPage },
  { path: "/travelers/:id/documents", screen: documents.DocumentsPage },
  { path: "/settings/document-types", screen: documents.DocumentTypesPage },
  { path: "/bookings", screen: bookings.BookingListPage },
  { path: "/bookings/new", screen: bookings.BookingFormPage },
  { path: "/bookings/:id", screen: bookings.BookingDetailsPage },
  { path: "/bookings/:id/edit", screen: bookings.BookingFormPage },
  { path: "/settings/service-types", screen: bookings.ServiceTypesPage },
  { path: "/suppliers", screen: suppliers.SupplierListPage },
  { path: "/suppliers/new", screen: suppliers.SupplierFormPage },
  { path: "/suppliers/:id", screen: suppliers.SupplierDetailsPage },
  { path: "/suppliers/:id/edit", screen: suppliers.SupplierFormPage },
  { path: "/finance", screen: finance.FinancePage },
  { path: "/finance/cashboxes", screen: finance.CashboxesPage },
  { path: "/finance/rates", screen: finance.RatesPage },
  { path: "/finance/closing", screen: finance.ClosingPage },
  { path: "/finance/balances", screen: finance.BalancesPage },
  { path: "/reports", screen: reports.ProfitReportPage },
  { path: "/reports/cash", screen: reports.CashReportPage },
  { path: "/reports/receivables", screen: reports.ReceivablesPage },
  { path: "/reports/payables", screen: reports.PayablesPage },
  { path: "/reports/pnl", screen: reports.PnlPage },
  { path: "/users", screen: users.UsersPage },
  { path: "/users/roles", screen: users.RolesPage },
  { path: "/users/devices", screen: users.DevicesPage },
  { path: "/users/audit", screen: users.AuditPage },
  { path: "/settings", screen: users.OfficeSettingsPage },
];

function elementOf(screen: Screen | string) {
  if (typeof screen === "string") return <ComingSoonPage title={screen} />;
  const Page = screen;
  return <Page />;
}

export const ROUTES: RouteObject[] = [
  { path: "/login", element: <LoginPage />, errorElement: <RouteError page /> },
  {
    errorElement: <RouteError page />,
    element: (
      <RequireSession>
        <Shell />
      </RequireSession>
    ),
    children: [
      // A screen's error stays inside the frame, so the navigation still works.
      ...SCREENS.map(({ path, screen }) => ({
        path,
        element: elementOf(screen),
        errorElement: <RouteError />,
      })),
      { path: "*", element: <NotFoundPage /> },
    ],
  },
];
