import { hostBridge } from "../core/host";

export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;

/** A newer version the program can install; `install` ends in a restart into it. */
export interface UpdateOffer {
  version: string;
  install: () => Promise<void>;
}

/** Never rejects: a failed check is only logged. A plain browser has no update service and never checks. */
export async function checkForUpdate(): Promise<UpdateOffer | null> {
  const bridge = hostBridge();
  if (!bridge) return null;
  try {
    const client = await import("./updateClient");
    const update = await client.check(bridge);
    if (!update) return null;
    return {
      version: update.version,
      install: async () => {
        await client.downloadAndInstall(bridge, update);
        await client.restart(bridge);
      },
    };
  } catch (error) {
    console.warn("update check failed", error);
    return null;
  }
}
