import { useEffect } from "react";
import { isRouteErrorResponse, useNavigate, useRouteError } from "react-router";
import { Button, EmptyState } from "../kit";
import { NotFoundPage } from "./pages";

// How each engine words a module that could not be fetched: Chromium, Firefox, WebKit, and Vite's preload of
// a screen's style sheet.
const LOAD_FAILURE =
  /dynamically imported module|importing a module script failed|unable to preload css|error loading dynamically/i;

/** A screen whose code could not be fetched: the server is gone, or a new build replaced the files. */
export function isScreenLoadError(error: unknown): boolean {
  return error instanceof Error && LOAD_FAILURE.test(error.message);
}

/**
 * Shown in place of a route that failed to render; the developer's details go to the console only. `page`
 * stands it alone on the window, for routes outside the shell's frame.
 */
export function RouteError({ page = false }: { page?: boolean }) {
  const error = useRouteError();
  const navigate = useNavigate();
  const notFound = isRouteErrorResponse(error) && error.status === 404;
  useEffect(() => {
    if (!notFound) console.error(error);
  }, [error, notFound]);

  if (notFound) return <NotFoundPage />;
  const block = isScreenLoadError(error) ? (
    <EmptyState
      title="تعذّر تحميل هذه الشاشة"
      description="ربما انقطع الاتصال بالخادم أو صدر تحديث جديد. أعد تحميل الصفحة للمتابعة."
      action={
        <Button variant="primary" onClick={() => window.location.reload()}>
          إعادة تحميل الصفحة
        </Button>
      }
    />
  ) : (
    <EmptyState
      title="حدث خطأ غير متوقع"
      description="تعذّر عرض هذه الشاشة. ارجع إلى لوحة التحكم وحاول من جديد."
      action={<Button onClick={() => navigate("/")}>لوحة التحكم</Button>}
    />
  );
  const alert = (
    <div className="route-error" role="alert">
      {block}
    </div>
  );
  return page ? <div className="auth-page">{alert}</div> : alert;
}
