import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getToasts } from "../core/feature";
import type { HostBridge, HostCommand } from "../core/host";
import { UpdateBanner } from "./UpdateBanner";
import { UPDATE_CHECK_INTERVAL_MS, checkForUpdate } from "./updates";

const OFFER_TEXT = "نسخة جديدة من البرنامج متوفرة (0.2.0). بياناتك محفوظة ولن تتأثر بالتحديث.";

type Answer = (args: Record<string, unknown>) => Promise<unknown>;

/** A desktop host whose service commands answer as given; every call is recorded. */
function host(answers: Partial<Record<HostCommand, Answer>>) {
  const calls: [HostCommand, Record<string, unknown>][] = [];
  const bridge: HostBridge = {
    invoke: (command, args) => {
      calls.push([command, args]);
      const answer = answers[command];
      return answer ? answer(args) : Promise.reject(new Error(`unexpected ${command}`));
    },
  };
  window.__TARVO__ = bridge;
  return calls;
}

const offered = async () => ({ version: "0.2.0", notes: "", pubDate: "" });
const names = (calls: [HostCommand, unknown][]) => calls.map(([command]) => command);

let warn: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  delete window.__TARVO__;
  warn.mockRestore();
});

describe("checkForUpdate", () => {
  it("never checks in a plain browser", async () => {
    expect(await checkForUpdate()).toBeNull();
    render(<UpdateBanner />);
    await act(async () => {});
    expect(screen.queryByRole("status")).toBeNull();
  });

  it.each([
    ["the host is unreachable", () => Promise.reject("could not download")],
    ["the host answers without a version", async () => ({ notes: "x" })],
  ])("resolves null and logs when %s", async (_, answer) => {
    host({ update_check: answer });
    expect(await checkForUpdate()).toBeNull();
    expect(warn).toHaveBeenCalledWith("update check failed", expect.anything());
  });
});

describe("UpdateBanner", () => {
  it("shows nothing when the running version is the newest", async () => {
    const calls = host({ update_check: async () => null });
    render(<UpdateBanner />);
    await act(async () => {});
    expect(names(calls)).toEqual(["update_check"]);
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("installs the offered version and restarts", async () => {
    let finish = () => {};
    const calls = host({
      update_check: offered,
      update_download_and_install: () => new Promise<null>((resolve) => (finish = () => resolve(null))),
      process_restart: async () => null,
    });
    render(<UpdateBanner />);
    expect(await screen.findByRole("status")).toHaveTextContent(OFFER_TEXT);
    fireEvent.click(screen.getByRole("button", { name: "تحديث الآن" }));
    expect(screen.getByRole("button", { name: "جارٍ التحديث…" })).toBeDisabled();
    await act(async () => finish());
    expect(calls.slice(1)).toEqual([
      ["update_download_and_install", { version: "0.2.0" }],
      ["process_restart", {}],
    ]);
  });

  it("keeps the offer and says so when the installation fails", async () => {
    const calls = host({
      update_check: offered,
      update_download_and_install: () => Promise.reject("the update's signature does not match"),
    });
    render(<UpdateBanner />);
    fireEvent.click(await screen.findByRole("button", { name: "تحديث الآن" }));
    expect(await screen.findByRole("button", { name: "تحديث الآن" })).toBeEnabled();
    expect(screen.getByRole("status")).toHaveTextContent(OFFER_TEXT);
    expect(getToasts().at(-1)).toMatchObject({ message: "تعذّر تنزيل التحديث. جرّب لاحقاً", tone: "bad" });
    expect(names(calls)).not.toContain("process_restart");
  });

  describe("schedule", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it("checks at mount and every six hours while mounted; a failed check keeps the offer", async () => {
      let answer: Answer = async () => null;
      const calls = host({ update_check: (args) => answer(args) });
      const { unmount } = render(<UpdateBanner />);
      await act(() => vi.advanceTimersByTimeAsync(0));
      expect(calls).toHaveLength(1);

      answer = offered;
      await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - 1));
      expect(calls).toHaveLength(1);
      await act(() => vi.advanceTimersByTimeAsync(1));
      expect(calls).toHaveLength(2);
      expect(screen.getByRole("status")).toHaveTextContent(OFFER_TEXT);

      answer = () => Promise.reject("update server unreachable");
      await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS));
      expect(calls).toHaveLength(3);
      expect(screen.getByRole("status")).toHaveTextContent(OFFER_TEXT);

      unmount();
      await act(() => vi.advanceTimersByTimeAsync(2 * UPDATE_CHECK_INTERVAL_MS));
      expect(calls).toHaveLength(3);
    });
  });
});
