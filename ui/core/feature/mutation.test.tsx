import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FeatureError } from "./errors";
import { useFeatureMutation } from "./mutation";
import { getToasts } from "./toasts";

const toastTexts = () => getToasts().map((t) => `${t.tone}:${t.message}`);

function renderMutation(run: () => Promise<unknown>) {
  const client = new QueryClient();
  const invalidated = vi.spyOn(client, "invalidateQueries");
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  const { result } = renderHook(
    () =>
      useFeatureMutation({
        run,
        success: "تم الحفظ",
        invalidates: [["notes"], ["finance"]],
        failureMs: 4500,
      }),
    { wrapper },
  );
  return { result, invalidated };
}

describe("useFeatureMutation", () => {
  afterEach(() => vi.useRealTimers());

  it("says it worked and marks every listed key stale", async () => {
    const { result, invalidated } = renderMutation(async () => "ok");
    await act(() => result.current.mutateAsync(undefined));
    expect(toastTexts()).toContain("ok:تم الحفظ");
    expect(invalidated.mock.calls).toEqual([[{ queryKey: ["notes"] }], [{ queryKey: ["finance"] }]]);
  });

  it("shows a failure for the feature's time, but leaves field messages to the form", async () => {
    vi.useFakeTimers();
    const failing = renderMutation(async () => {
      throw new FeatureError("رفض الخادم");
    });
    await act(() => failing.result.current.mutateAsync(undefined).catch(() => undefined));
    expect(toastTexts()).toContain("bad:رفض الخادم");
    act(() => vi.advanceTimersByTime(4499));
    expect(toastTexts()).toContain("bad:رفض الخادم");
    act(() => vi.advanceTimersByTime(1));
    expect(toastTexts()).not.toContain("bad:رفض الخادم");

    const withFields = renderMutation(async () => {
      throw new FeatureError("حقل ناقص", { title: "حقل ناقص" });
    });
    await act(() => withFields.result.current.mutateAsync(undefined).catch(() => undefined));
    expect(toastTexts()).not.toContain("bad:حقل ناقص");
    expect(withFields.invalidated).not.toHaveBeenCalled();
  });
});
