import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { createBrowserRouter, RouterProvider } from "react-router";
import { ROUTES } from "./routes";
import { ToastArea } from "./Toasts";
import { Waves } from "./Waves";

export function App({
  client,
  router,
}: {
  client: QueryClient;
  router: ReturnType<typeof createBrowserRouter>;
}) {
  return (
    <QueryClientProvider client={client}>
      <Waves />
      <RouterProvider router={router} />
      <ToastArea />
    </QueryClientProvider>
  );
}

export const createAppRouter = () => createBrowserRouter(ROUTES);
