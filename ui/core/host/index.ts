// The desktop host injects this bridge into the page; in an ordinary browser it is absent.
export type HostCommand =
  | "db_select"
  | "db_execute"
  | "secret_get"
  | "secret_set"
  | "secret_delete"
  // The shell's update and process services.
  | "update_check"
  | "update_download_and_install"
  | "process_restart";

export interface HostBridge {
  invoke(command: HostCommand, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __TARVO__?: HostBridge;
  }
}

/** The host bridge when the page runs inside the desktop host, otherwise null. Decided per call. */
export function hostBridge(): HostBridge | null {
  if (typeof window === "undefined") return null;
  return window.__TARVO__ ?? null;
}

/** The message of an error object, the text form of any other thrown value. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
