import { useMutation, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { ApiError } from "../../core/api";
import { notify } from "../../core/feature";

export function adminErrorText(error: unknown): string {
  return error instanceof ApiError ? error.message : "تعذّر الاتصال بالخادم";
}

/** A server write of the administration area: invalidates its keys and says how it went. */
export function useAdminMutation<Variables, Result = unknown>(
  call: (variables: Variables) => Promise<Result>,
  invalidates: readonly QueryKey[],
  successMessage: string,
) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: call,
    onSuccess: async () => {
      await Promise.all(invalidates.map((queryKey) => client.invalidateQueries({ queryKey })));
      notify(successMessage, "ok");
    },
    onError: (error) => notify(adminErrorText(error), "bad", 4000),
  });
}
