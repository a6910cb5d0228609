import { useEffect, useSyncExternalStore } from "react";
import {
  getSyncStatus,
  startSyncLoop,
  subscribeSyncStatus,
  syncNow,
  type LocalSyncStatus,
} from "../core/sync";
import type { HeldRecord } from "../core/sync/held";
import { classNames } from "../kit";
import { useOnline } from "./online";

// Made on first use: a date format loads the locale's calendar and time zone data, which the sign-in screen
// never needs.
let timeFormat: Intl.DateTimeFormat | undefined;
function formatTime(at: string): string {
  timeFormat ??= new Intl.DateTimeFormat("ar-SY-u-nu-latn", { hour: "2-digit", minute: "2-digit" });
  return timeFormat.format(new Date(at));
}

/** Names the record, so that the office can find it on the server and mend it. */
function heldText(held: number, { entity, id }: HeldRecord): string {
  return held > 1
    ? `تعذّر حفظ ${held} سجل من الخادم، أوّلها: ${entity} ${id}`
    : `تعذّر حفظ سجل من الخادم: ${entity} ${id}`;
}

export function syncBarText(status: LocalSyncStatus, online: boolean): string {
  if (!online || status.phase === "offline") return `بدون إنترنت · ${status.pending} تغيير على الجهاز`;
  if (status.phase === "syncing") return "جارٍ الرفع…";
  if (status.phase === "error") {
    if (status.heldRecord) return heldText(status.held, status.heldRecord);
    return status.failed > 0 ? `في خطأ · ${status.failed} تغيير رفضه الخادم` : "في خطأ بالمزامنة";
  }
  if (status.lastSyncAt) return `متزامن · آخر مزامنة ${formatTime(status.lastSyncAt)}`;
  return "متزامن";
}

/** The shell's footer; mounting it runs the sync schedule. */
export function SyncBar() {
  const status = useSyncExternalStore(subscribeSyncStatus, getSyncStatus, getSyncStatus);
  const online = useOnline();
  useEffect(() => startSyncLoop(), []);
  const calm = online && (status.phase === "idle" || status.phase === "syncing");
  return (
    <footer
      className={classNames("syncbar", !calm && "syncbar--pending")}
      title={status.error ?? status.heldRecord?.reason}
    >
      <span className="syncbar__text">{syncBarText(status, online)}</span>
      {online && status.phase !== "syncing" && (
        <button type="button" className="ui-btn ui-btn--sm" onClick={() => void syncNow().catch(() => {})}>
          مزامنة الآن
        </button>
      )}
    </footer>
  );
}
