import { lazy, Suspense, type ComponentProps } from "react";

// The chart library arrives only when a chart is first shown, so no screen waits for it.
const LazyBarChart = lazy(() => import("./BarChart"));

export function Chart(props: ComponentProps<typeof LazyBarChart>) {
  return (
    <Suspense fallback={<div className="bar-chart" aria-hidden="true" />}>
      <LazyBarChart {...props} />
    </Suspense>
  );
}
