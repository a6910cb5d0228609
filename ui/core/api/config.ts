import { fetchWithin } from "./deadline";

const FALLBACK_API_BASE = "http://127.0.0.1:8080/api/v1";
/** Start-up waits for the settings file, which comes from the page's own origin: a short wait. */
const SETTINGS_TIMEOUT_MS = 5_000;

function withoutTrailingSlash(url: string): string {
  return url.replace(/\/+$/, "");
}

function buildDefault(): string {
  const fromBuild: unknown = import.meta.env?.VITE_API_BASE;
  return typeof fromBuild === "string" && fromBuild !== ""
    ? withoutTrailingSlash(fromBuild)
    : FALLBACK_API_BASE;
}

/** The server base URL (path `/api/v1`, no trailing slash). Final once `loadApiSettings` has settled. */
export let API_BASE = buildDefault();

let loading: Promise<void> | null = null;

async function readInstallationSettings(): Promise<void> {
  try {
    const reply = await fetchWithin("/config.json", { cache: "no-store" }, SETTINGS_TIMEOUT_MS);
    if (!reply.ok) return;
    const settings: unknown = await reply.json();
    const apiBase = (settings as { apiBase?: unknown } | null)?.apiBase;
    if (typeof apiBase === "string" && apiBase !== "") API_BASE = withoutTrailingSlash(apiBase);
  } catch {
    // No settings file, an unreadable one or none in time: the build default stands.
  }
}

/** Reads the installation's `/config.json` once; start-up awaits it before the first request. */
export function loadApiSettings(): Promise<void> {
  loading ??= readInstallationSettings();
  return loading;
}

export function getApiBase(): string {
  return API_BASE;
}

/** Test seam: sets the base and forgets any earlier loading. */
export function setApiBaseForTests(base: string | null): void {
  API_BASE = base ?? buildDefault();
  loading = null;
}
