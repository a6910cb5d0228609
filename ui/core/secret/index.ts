import { hostBridge } from "../host";

const storageKey = (key: string) => `tarvo.secret.${key}`;

// A secret written during this page's life stays readable even when the credential store refused it.
const memory = new Map<string, string>();

/** Small secrets: the OS credential store inside the desktop host, local storage in a browser. Never throws. */
export const SecretStore = {
  async get(key: string): Promise<string | null> {
    const bridge = hostBridge();
    if (bridge) {
      try {
        const stored = await bridge.invoke("secret_get", { key });
        if (typeof stored === "string") return stored;
      } catch {
        // Fall back to what this page wrote.
      }
      return memory.get(key) ?? null;
    }
    try {
      return localStorage.getItem(storageKey(key));
    } catch {
      return memory.get(key) ?? null;
    }
  },

  async set(key: string, value: string): Promise<void> {
    memory.set(key, value);
    const bridge = hostBridge();
    if (bridge) {
      await bridge.invoke("secret_set", { key, value }).catch(() => undefined);
      return;
    }
    try {
      localStorage.setItem(storageKey(key), value);
    } catch {
      // The in-memory copy serves this page.
    }
  },

  async delete(key: string): Promise<void> {
    memory.delete(key);
    const bridge = hostBridge();
    if (bridge) {
      await bridge.invoke("secret_delete", { key }).catch(() => undefined);
      return;
    }
    try {
      localStorage.removeItem(storageKey(key));
    } catch {
      // Nothing stored to remove.
    }
  },
};

export type SecretStore = typeof SecretStore;
