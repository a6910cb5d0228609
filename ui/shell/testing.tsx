import { QueryClientProvider } from "@tanstack/react-query";
import { configure, render } from "@testing-library/react";
import { createMemoryRouter, RouterProvider, type RouteObject } from "react-router";
import { setSession } from "../core/session";
import type { Me } from "../shared/auth";
import { createQueryClient } from "./queryClient";
import { ROUTES } from "./routes";

// Lazy screens are compiled on first use under test, which can take a few seconds on a busy machine.
configure({ asyncUtilTimeout: 5000 });

export const MANAGER_ID = "11111111-1111-4111-8111-111111111111";

export function signedInAs(permissions: string[], user: Partial<Me> = {}) {
  setSession({
    accessToken: "access",
    refreshToken: "refresh-token-of-the-test-session",
    verifiedAt: new Date().toISOString(),
    user: {
      id: MANAGER_ID,
      name: "سامر",
      phone: "0944123456",
      tenantId: "22222222-2222-4222-8222-222222222222",
      officeName: "مكتب النور",
      roleId: "33333333-3333-4333-8333-333333333333",
      roleName: "مدير المكتب",
      permissions,
      ...user,
    },
  });
}

/** Renders the real route table (or the given one) at `path` with a fresh cache. */
export function renderRoutes(path: string, routes: RouteObject[] = ROUTES) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  const client = createQueryClient();
  const defaults = client.getDefaultOptions();
  client.setDefaultOptions({ ...defaults, queries: { ...defaults.queries, retry: false } });
  const view = render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return { ...view, router, client };
}
