import { afterEach, describe, expect, it, vi } from "vitest";
import { SecretStore } from ".";
import type { HostBridge } from "../host";

afterEach(() => {
  delete window.__TARVO__;
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("SecretStore", () => {
  it("keeps a value the credential store refused readable for this page", async () => {
    const invoke = vi.fn(async (command: string) => {
      if (command === "secret_set") throw "value too long";
      return null;
    });
    window.__TARVO__ = { invoke } as HostBridge;
    await SecretStore.set("k", "x".repeat(1300));
    expect(await SecretStore.get("k")).toBe("x".repeat(1300));
    await SecretStore.delete("k");
    expect(await SecretStore.get("k")).toBeNull();
    expect(localStorage.length).toBe(0);
  });

  it("prefers the host's value and survives a failing host", async () => {
    window.__TARVO__ = { invoke: async () => "from-host" } as HostBridge;
    expect(await SecretStore.get("a")).toBe("from-host");
    window.__TARVO__ = { invoke: () => Promise.reject(new Error("no keyring")) } as HostBridge;
    await expect(SecretStore.set("a", "v")).resolves.toBeUndefined();
    expect(await SecretStore.get("a")).toBe("v");
  });

  it("uses local storage in a browser and memory when storage throws", async () => {
    await SecretStore.set("b", "v1");
    expect(localStorage.getItem("tarvo.secret.b")).toBe("v1");
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(await SecretStore.get("b")).toBe("v1");
    expect(await SecretStore.get("never")).toBeNull();
  });
});
