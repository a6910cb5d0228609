const DEVICE_KEY = "tarvo.deviceId";
const DEVICE_LABEL_PREFIX = "تارفو · ";
const UNKNOWN_PLATFORM = "جهاز";

/** A version 4 UUID; `randomUUID` is missing outside secure contexts (plain-http browser mode). */
export function randomUuid(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

let deviceIdForThisPage: string | null = null;

function storedDeviceId(): string | null {
  try {
    const raw = localStorage.getItem(DEVICE_KEY);
    const parsed: unknown = raw === null ? null : JSON.parse(raw);
    return typeof parsed === "string" && parsed !== "" ? parsed : null;
  } catch {
    return null;
  }
}

/** The installation's stable id, made once and kept across sign-outs. */
export function getDeviceId(): string {
  const stored = storedDeviceId();
  if (stored) return stored;
  deviceIdForThisPage ??= randomUuid();
  try {
    localStorage.setItem(DEVICE_KEY, JSON.stringify(deviceIdForThisPage));
  } catch {
    // Without storage the id still holds for this page.
  }
  return deviceIdForThisPage;
}

interface NavigatorWithHints {
  userAgentData?: { platform?: string };
  platform?: string;
}

export function deviceLabel(): string {
  const nav: NavigatorWithHints | undefined = typeof navigator === "undefined" ? undefined : navigator;
  const platform = nav?.userAgentData?.platform || nav?.platform || UNKNOWN_PLATFORM;
  return `${DEVICE_LABEL_PREFIX}${platform}`;
}
