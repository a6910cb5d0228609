import { useEffect, useState } from "react";
import { notify } from "../core/feature/toasts";
import { Button } from "../kit";
import { UPDATE_CHECK_INTERVAL_MS, checkForUpdate, type UpdateOffer } from "./updates";

/** Above the routed screen: offers a newer version. Mounted, it checks at once and every six hours. */
export function UpdateBanner() {
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const [installing, setInstalling] = useState(false);

  useEffect(() => {
    let mounted = true;
    const run = () =>
      void checkForUpdate().then((found) => {
        // A failed or empty check leaves an offer already shown.
        if (mounted && found) setOffer(found);
      });
    run();
    const timer = setInterval(run, UPDATE_CHECK_INTERVAL_MS);
    return () => {
      mounted = false;
      clearInterval(timer);
    };
  }, []);

  if (!offer) return null;
  const install = async () => {
    setInstalling(true);
    try {
      await offer.install();
    } catch {
      setInstalling(false);
      notify("تعذّر تنزيل التحديث. جرّب لاحقاً", "bad");
    }
  };
  return (
    <div className="update-banner" role="status">
      <span>نسخة جديدة من البرنامج متوفرة ({offer.version}). بياناتك محفوظة ولن تتأثر بالتحديث.</span>
      <Button variant="primary" size="sm" disabled={installing} onClick={() => void install()}>
        {installing ? "جارٍ التحديث…" : "تحديث الآن"}
      </Button>
    </div>
  );
}
