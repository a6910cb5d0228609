import { useMutation, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { FeatureError, featureErrorText } from "./errors";
import { notify } from "./toasts";

export interface FeatureMutation<Variables, Result> {
  run: (variables: Variables) => Promise<Result>;
  /** The "ok" toast; none when absent. */
  success?: string;
  /** Cached reads that the write may have changed. */
  invalidates: readonly QueryKey[];
  /** How long the "bad" toast stays, in ms. */
  failureMs: number;
}

/** A failure as a "bad" toast, unless it carries field messages: the form shows those itself. */
export function reportFailure(error: unknown, failureMs: number): void {
  if (error instanceof FeatureError && error.hasFieldErrors) return;
  notify(featureErrorText(error), "bad", failureMs);
}

/** A write of a feature's screens: says how it went and marks the reads it touched as stale. */
export function useFeatureMutation<Variables, Result>({
  run,
  success,
  invalidates,
  failureMs,
}: FeatureMutation<Variables, Result>) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: run,
    onSuccess: () => {
      if (success) notify(success, "ok");
      for (const queryKey of invalidates) void client.invalidateQueries({ queryKey });
    },
    onError: (error) => reportFailure(error, failureMs),
  });
}
