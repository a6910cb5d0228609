import { Button, EmptyState } from "../../kit";
import { featureErrorText } from "./errors";

/** A read that failed: what could not be loaded, why, and a retry (never an empty list in its place). */
export function ReadFailure({
  title,
  error,
  onRetry,
}: {
  title: string;
  error: unknown;
  onRetry: () => unknown;
}) {
  return (
    <EmptyState
      title={title}
      description={featureErrorText(error)}
      action={<Button onClick={() => void onRetry()}>إعادة المحاولة</Button>}
    />
  );
}
