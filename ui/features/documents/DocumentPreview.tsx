import { useEffect, useState } from "react";
import { documentRepository } from "./repository";
import type { Document } from "./types";

type Shown = { state: "loading" } | { state: "failed" } | { state: "ready"; url: string | null };
const LOADING: Shown = { state: "loading" };

const release = (url: string | null) => {
  if (url?.startsWith("blob:")) URL.revokeObjectURL(url);
};

export function DocumentPreview({ document, name }: { document: Document; name: string }) {
  // Reloads when the document, its upload status or the presence of bytes on this device changes.
  const reload = `${document.id}:${document.uploadStatus}:${document.local != null}`;
  const [loaded, setLoaded] = useState<{ reload: string; shown: Shown } | null>(null);
  const shown = loaded?.reload === reload ? loaded.shown : LOADING;
  const setShown = (next: Shown) => setLoaded({ reload, shown: next });

  useEffect(() => {
    let gone = false;
    let url: string | null = null;
    documentRepository()
      .then((repository) => repository.fileUrl(document))
      .then(
        (address) => {
          if (gone) return release(address);
          url = address;
          setShown({ state: "ready", url: address });
        },
        () => {
          if (!gone) setShown({ state: "failed" });
        },
      );
    return () => {
      gone = true;
      release(url);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only `reload` changes what is shown
  }, [reload]);

  if (shown.state === "loading") return <div className="doc-preview doc-preview--empty" />;
  if (shown.state === "failed") return <div className="doc-preview doc-preview--empty">تعذّر عرض الملف</div>;
  if (!shown.url)
    return (
      <div className="doc-preview doc-preview--empty">
        {document.uploadStatus === "uploaded" ? "المعاينة تحتاج إنترنت" : "لا توجد معاينة على هذا الجهاز"}
      </div>
    );
  if (document.mime === "application/pdf")
    return (
      <div className="doc-preview">
        <a href={shown.url} target="_blank" rel="noopener noreferrer">
          فتح الملف (PDF)
        </a>
      </div>
    );
  return (
    <a className="doc-preview" href={shown.url} target="_blank" rel="noopener noreferrer">
      <img src={shown.url} alt={name} onError={() => setShown({ state: "failed" })} />
    </a>
  );
}
