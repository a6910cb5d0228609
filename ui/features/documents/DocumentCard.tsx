import { useState } from "react";
import { notify, useCan } from "../../core/feature";
import { Button, Chip, DateInput, FileDropZone, classNames, todayDate } from "../../kit";
import { DOCUMENT_SLOT_LABELS, DocumentsPermissions, documentSlotStatus } from "../../shared/documents";
import { DocumentPreview } from "./DocumentPreview";
import { FileRefusal } from "./errors";
import { formatSize } from "./format";
import { DROP_ZONE_ACCEPT, DROP_ZONE_MAX_MB, prepareFile } from "./prepare";
import { useAddDocument, useRemoveDocument, useRetryUpload, useSetExpiry } from "./queries";
import type { Document, DocumentType } from "./types";

export interface DocumentCardProps {
  travelerId: string;
  type: DocumentType;
  /** The slot's current document. */
  document: Document | null;
  required: boolean;
}

export function DocumentCard({ travelerId, type, document, required }: DocumentCardProps) {
  const can = useCan();
  const add = useAddDocument();
  const setExpiry = useSetExpiry();
  const remove = useRemoveDocument();
  const retry = useRetryUpload();
  const [preparing, setPreparing] = useState(false);
  // On an empty slot the date waits for the next file.
  const [pendingExpiry, setPendingExpiry] = useState("");
  const status = documentSlotStatus(document, required);
  const { label, tone } = DOCUMENT_SLOT_LABELS[status];
  const expired = !!document?.expiryDate && document.expiryDate < todayDate();
  const expiry = document ? (document.expiryDate ?? "") : pendingExpiry;
  const busy = preparing || add.isPending;

  const take = async (file: File) => {
    setPreparing(true);
    try {
      const prepared = await prepareFile(file);
      await add.mutateAsync({
        travelerId,
        typeKey: type.key,
        expiryDate: type.hasExpiry && expiry ? expiry : null,
        file: prepared,
      });
      setPendingExpiry("");
    } catch (error) {
      // A failed save was already reported by the mutation.
      if (error instanceof FileRefusal) notify(error.message, "bad", error.toastMs);
    } finally {
      setPreparing(false);
    }
  };

  const changeExpiry = (value: string) => {
    if (!document) return setPendingExpiry(value);
    if (value !== (document.expiryDate ?? ""))
      setExpiry.mutate({ id: document.id, expiryDate: value || null });
  };

  return (
    <article className={classNames("doc-card", status === "required" && "doc-card--required")}>
      <header className="doc-card__head">
        <div>
          <h3 className="doc-card__name">{type.name}</h3>
          {type.description && <div className="doc-card__desc">{type.description}</div>}
        </div>
        <div className="doc-card__chips">
          <Chip tone={tone}>{label}</Chip>
          {expired && <Chip tone="bad">منتهية</Chip>}
        </div>
      </header>
      {document && (
        <>
          <DocumentPreview document={document} name={type.name} />
          <div className="doc-card__meta">
            <span dir="ltr">{formatSize(document.size)}</span> ·{" "}
            <span>{document.updatedAt.slice(0, 10)}</span>
          </div>
          {status === "failed" && document.local?.lastError && (
            <div className="doc-card__error">{document.local.lastError}</div>
          )}
        </>
      )}
      {type.hasExpiry && (
        <DateInput
          key={document ? `${document.id}:${document.expiryDate ?? ""}` : "empty"}
          label="تاريخ الانتهاء"
          optional={!document}
          defaultValue={expiry}
          disabled={!can(DocumentsPermissions.upload)}
          onChange={(event) => changeExpiry(event.target.value)}
        />
      )}
      {can(DocumentsPermissions.upload) && (
        <FileDropZone
          onFile={(file) => void take(file)}
          accept={DROP_ZONE_ACCEPT}
          maxSizeMb={DROP_ZONE_MAX_MB}
          disabled={busy}
          label={busy ? "جارٍ الحفظ…" : document ? "استبدال: اسحب ملفاً جديداً أو اضغط" : undefined}
        />
      )}
      {document && (
        <div className="doc-card__actions">
          {status === "failed" && document.local && (
            <Button size="sm" disabled={retry.isPending} onClick={() => retry.mutate(document.id)}>
              أعد المحاولة
            </Button>
          )}
          {can(DocumentsPermissions.delete) && (
            <Button
              size="sm"
              variant="danger"
              disabled={remove.isPending}
              onClick={() => {
                if (window.confirm(`حذف ${type.name}؟`)) remove.mutate(document.id);
              }}
            >
              حذف
            </Button>
          )}
        </div>
      )}
    </article>
  );
}
