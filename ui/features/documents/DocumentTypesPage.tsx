import { useState } from "react";
import { Link } from "react-router";
import { featureErrorText, useCan } from "../../core/feature";
import { Button, Chip, DataTable, EmptyState, buttonClass, type Column } from "../../kit";
import { DocumentsPermissions } from "../../shared/documents";
import { DocumentTypeDialog } from "./DocumentTypeDialog";
import { moveSorts } from "./order";
import { useMoveDocumentType, useOfficeDocumentTypes } from "./queries";
import type { DocumentType } from "./types";
import "./documents.css";

const bySortThenName = (a: DocumentType, b: DocumentType) => a.sort - b.sort || a.name.localeCompare(b.name);

export default function DocumentTypesPage() {
  const can = useCan();
  const manage = can(DocumentsPermissions.types_manage);
  const types = useOfficeDocumentTypes();
  const move = useMoveDocumentType();
  // null: closed; { type: null }: a new type.
  const [editing, setEditing] = useState<{ type: DocumentType | null } | null>(null);
  const rows = [...(types.data ?? [])].sort(bySortThenName);

  const columns: Column<DocumentType>[] = [
    { key: "name", header: "الاسم", render: (t) => <strong>{t.name}</strong> },
    {
      key: "key",
      header: "المفتاح",
      render: (t) => (
        <span className="mono doc-types__key" dir="ltr">
          {t.key}
        </span>
      ),
    },
    { key: "description", header: "وصف", render: (t) => t.description ?? "" },
    {
      key: "expiry",
      header: "انتهاء",
      render: (t) => t.hasExpiry && <Chip tone="warn">له تاريخ انتهاء</Chip>,
    },
    { key: "form", header: "الشكل", render: (t) => (t.isImage ? "صورة" : "ملف") },
  ];
  if (manage)
    columns.push({
      key: "actions",
      header: "",
      align: "end",
      render: (t) => {
        const at = rows.indexOf(t);
        return (
          <div className="row-actions">
            <Button
              size="sm"
              aria-label="لأعلى"
              disabled={at === 0 || move.isPending}
              onClick={() => move.mutate(moveSorts(rows, at, -1))}
            >
              ▲
            </Button>
            <Button
              size="sm"
              aria-label="لأسفل"
              disabled={at === rows.length - 1 || move.isPending}
              onClick={() => move.mutate(moveSorts(rows, at, 1))}
            >
              ▼
            </Button>
            <Button size="sm" onClick={() => setEditing({ type: t })}>
              تعديل
            </Button>
          </div>
        );
      },
    });

  return (
    <div className="page">
      <div className="page-head">
        <div>
          <h2>أنواع الأوراق</h2>
          <p className="note">تظهر بنفس الترتيب في أوراق كل مسافر. الحجوزات تطلبها بالمفتاح.</p>
        </div>
        <div className="page-head__actions">
          <Link className={buttonClass()} to="/settings">
            الإعدادات
          </Link>
          {manage && (
            <Button variant="primary" onClick={() => setEditing({ type: null })}>
              نوع جديد
            </Button>
          )}
        </div>
      </div>
      {types.isError ? (
        <EmptyState
          title="تعذّر تحميل الأنواع"
          description={featureErrorText(types.error)}
          action={<Button onClick={() => void types.refetch()}>إعادة المحاولة</Button>}
        />
      ) : (
        <DataTable
          columns={columns}
          rows={rows}
          rowKey={(t) => t.id}
          empty={<EmptyState title={types.isPending ? "جارٍ التحميل…" : "لا توجد أنواع"} />}
        />
      )}
      {editing && <DocumentTypeDialog type={editing.type} onClose={() => setEditing(null)} />}
    </div>
  );
}
