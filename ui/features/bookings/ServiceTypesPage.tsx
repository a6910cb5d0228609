import { useState } from "react";
import { Link } from "react-router";
import { BookingsPermissions } from "../../shared/bookings";
import { currencyLabel } from "../../shared/finance";
import { ReadFailure, useCan } from "../../core/feature";
import { Button, Chip, DataTable, EmptyState, type Column } from "../../kit";
import { documentLabel } from "./display";
import { useServiceTypes, useUpdateServiceType } from "./queries";
import { ServiceTypeDialog } from "./ServiceTypeDialog";
import type { ServiceType } from "./types";
import "./bookings.css";

export default function ServiceTypesPage() {
  const can = useCan();
  const manage = can(BookingsPermissions.service_types_manage);
  const types = useServiceTypes();
  const update = useUpdateServiceType();
  // null: closed; { type: null }: a new type.
  const [editing, setEditing] = useState<{ type: ServiceType | null } | null>(null);

  const columns: Column<ServiceType>[] = [
    {
      key: "name",
      header: "الخدمة",
      render: (t) => (
        <>
          {t.name} {t.key && <Chip>افتراضية</Chip>}
        </>
      ),
    },
    {
      key: "docs",
      header: "الأوراق المطلوبة",
      render: (t) =>
        t.requiredDocs.length === 0 ? (
          <span className="muted">بدون</span>
        ) : (
          <span className="booking-chips">
            {t.requiredDocs.map((key) => (
              <Chip key={key} tone="accent">
                {documentLabel(key)}
              </Chip>
            ))}
          </span>
        ),
    },
    { key: "currency", header: "العملة", render: (t) => currencyLabel(t.defaultCurrency) },
    {
      key: "state",
      header: "",
      align: "end",
      render: (t) =>
        manage ? (
          <Button
            size="sm"
            variant={t.isActive ? "default" : "primary"}
            disabled={update.isPending}
            onClick={(event) => {
              event.stopPropagation();
              update.mutate({ id: t.id, patch: { isActive: !t.isActive } });
            }}
          >
            {t.isActive ? "إيقاف" : "تفعيل"}
          </Button>
        ) : (
          !t.isActive && <Chip tone="bad">موقوفة</Chip>
        ),
    },
  ];

  return (
    <div className="page">
      <Link to="/settings">→ الإعدادات</Link>
      <div className="page-head">
        <h2>أنواع الخدمات</h2>
        {manage && (
          <div className="page-head__actions">
            <Button variant="primary" onClick={() => setEditing({ type: null })}>
              خدمة جديدة
            </Button>
          </div>
        )}
      </div>
      <p className="note">
        كل خدمة بتحدد الأوراق اللي لازم تكون عند كل مسافر، قبل ما يصير الحجز «قيد التنفيذ».
      </p>
      {types.isError ? (
        <ReadFailure title="تعذّر تحميل الخدمات" error={types.error} onRetry={types.refetch} />
      ) : (
        <DataTable
          columns={columns}
          rows={types.data ?? []}
          rowKey={(t) => t.id}
          onRowClick={manage ? (t) => setEditing({ type: t }) : undefined}
          empty={<EmptyState title={types.isPending ? "جارٍ التحميل…" : "لا توجد خدمات"} />}
        />
      )}
      {editing && <ServiceTypeDialog type={editing.type} onClose={() => setEditing(null)} />}
    </div>
  );
}
