import type { HostBridge } from "../core/host";

/** An update the host found and holds; installing it names its version. */
export interface UpdateHandle {
  version: string;
}

function isHandle(value: unknown): value is UpdateHandle {
  return typeof value === "object" && value !== null && typeof (value as UpdateHandle).version === "string";
}

/** The host's update service: null when the running version is the newest. */
export async function check(bridge: HostBridge): Promise<UpdateHandle | null> {
  const answer = await bridge.invoke("update_check", {});
  if (answer === null) return null;
  if (!isHandle(answer)) throw new Error("the host answered the update check with no version");
  return { version: answer.version };
}

/** Downloads the package, verifies its signature and installs it over the program. */
export async function downloadAndInstall(bridge: HostBridge, update: UpdateHandle): Promise<void> {
  await bridge.invoke("update_download_and_install", { version: update.version });
}

/** Ends the program and starts the installed one. */
export async function restart(bridge: HostBridge): Promise<void> {
  await bridge.invoke("process_restart", {});
}
