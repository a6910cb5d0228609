import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { Button, Chip, DataTable, DateInput, EmptyState, Select, type Column } from "../../kit";
import { useCan } from "../../core/feature";
import { AdminPage, ListStatus } from "./AdminTabs";
import { AUDIT_ENTITY_LABELS, AUDIT_PAGE_SIZE, auditActionLabel } from "../../shared/audit";
import { adminApi, adminKeys, type AuditFilters, type AuditLogEntry } from "./api";
import { AuditDetailLine, auditDetails } from "./auditDetails";
import { formatShortDateTime } from "./format";

export const pageCount = (total: number) => Math.max(1, Math.ceil(total / AUDIT_PAGE_SIZE));

const ENTITY_OPTIONS = Object.entries(AUDIT_ENTITY_LABELS).map(([value, label]) => ({ value, label }));

export default function AuditPage() {
  const can = useCan();
  const [filters, setFilters] = useState<AuditFilters>({ entity: "", from: "", to: "", page: 1 });
  const allowed = can("audit.view");
  const log = useQuery({
    queryKey: adminKeys.audit(filters),
    queryFn: () => adminApi.audit(filters),
    placeholderData: keepPreviousData,
    enabled: allowed,
  });
  const roles = useQuery({ queryKey: adminKeys.roles, queryFn: adminApi.listRoles, enabled: allowed });
  const roleNames = Object.fromEntries((roles.data ?? []).map((role) => [role.id, role.name]));

  if (!allowed) {
    return (
      <AdminPage>
        <EmptyState title="لا تملك صلاحية عرض سجل العمليات" />
      </AdminPage>
    );
  }

  const filter = (change: Partial<AuditFilters>) => setFilters({ ...filters, ...change, page: 1 });
  const total = log.data?.total ?? 0;
  const pages = pageCount(total);

  const columns: Column<AuditLogEntry>[] = [
    { key: "createdAt", header: "الوقت", render: (e) => formatShortDateTime(e.createdAt) },
    { key: "userName", header: "الموظف", render: (e) => <bdi>{e.userName ?? "—"}</bdi> },
    {
      key: "operation",
      header: "العملية",
      render: (e) => {
        const action = auditActionLabel(e.action);
        return (
          <span className="audit-op">
            <Chip tone={action.tone}>{action.label}</Chip> {AUDIT_ENTITY_LABELS[e.entity] ?? e.entity}
          </span>
        );
      },
    },
    {
      key: "details",
      header: "التفاصيل",
      render: (e) => (
        <ul className="audit-lines">
          {auditDetails(e.before, e.after, roleNames).map((detail, index) => (
            <AuditDetailLine key={index} detail={detail} />
          ))}
        </ul>
      ),
    },
  ];

  return (
    <AdminPage>
      <div className="filters">
        <Select
          id="audit-entity"
          label="النوع"
          placeholder="الكل"
          options={ENTITY_OPTIONS}
          value={filters.entity}
          onChange={(e) => filter({ entity: e.target.value })}
        />
        <DateInput
          id="audit-from"
          label="من"
          value={filters.from}
          onChange={(e) => filter({ from: e.target.value })}
        />
        <DateInput
          id="audit-to"
          label="إلى"
          value={filters.to}
          onChange={(e) => filter({ to: e.target.value })}
        />
      </div>
      <DataTable
        columns={columns}
        rows={log.data?.items ?? []}
        rowKey={(e) => e.id}
        empty={
          <ListStatus
            loading={log.isPending}
            failed={log.isError}
            failedText="تعذّر تحميل السجل"
            emptyText="لا توجد عمليات بهذه الفلاتر"
            onRetry={() => void log.refetch()}
          />
        }
      />
      <div className="pager">
        <Button
          size="sm"
          disabled={filters.page <= 1}
          onClick={() => setFilters({ ...filters, page: filters.page - 1 })}
        >
          السابق
        </Button>
        <span>
          صفحة {filters.page} من {pages} · {total} عملية
        </span>
        <Button
          size="sm"
          disabled={filters.page >= pages}
          onClick={() => setFilters({ ...filters, page: filters.page + 1 })}
        >
          التالي
        </Button>
      </div>
    </AdminPage>
  );
}
