import { useEffect, useRef, useState } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { SuppliersPermissions } from "../../shared/auth";
import { currencyLabel } from "../../shared/finance";
import { SUPPLIER_TYPES, type SupplierType } from "../../shared/suppliers";
import { DataTable, EmptyState, Pager, Select, TextInput, buttonClass, type Column } from "../../kit";
import { ReadFailure, useCan } from "../../core/feature";
import { InactiveChip, TypeChip, countryLabel, orDash, supplierTypeLabel } from "./display";
import { LIST_PAGE_SIZE, useSupplierList } from "./queries";
import type { Supplier, SupplierFilter } from "./types";
import "./suppliers.css";

const SEARCH_DEBOUNCE_MS = 250;

const TYPE_OPTIONS = SUPPLIER_TYPES.map((type) => ({ value: type, label: supplierTypeLabel(type) }));

const COLUMNS: Column<Supplier>[] = [
  {
    key: "name",
    header: "الاسم",
    render: (s) => (
      <span className={s.isActive ? "supplier-name" : "supplier-name supplier-name--inactive"}>
        {s.name} {!s.isActive && <InactiveChip />}
      </span>
    ),
  },
  { key: "type", header: "النوع", render: (s) => <TypeChip type={s.type} /> },
  { key: "contactName", header: "المسؤول", render: (s) => orDash(s.contactName) },
  {
    key: "phone",
    header: "الهاتف",
    render: (s) => (
      <span className="supplier-phone" dir="ltr">
        {orDash(s.phone)}
      </span>
    ),
  },
  { key: "country", header: "البلد", render: (s) => (s.country ? countryLabel(s.country) : "—") },
  { key: "currency", header: "العملة", render: (s) => currencyLabel(s.currency) },
];

const NewSupplierLink = () => (
  <Link className={buttonClass("primary")} to="/suppliers/new">
    مورد جديد
  </Link>
);

/** The filter kept in the address, so coming back from a supplier finds the list as it was. */
function filterOf(params: URLSearchParams): SupplierFilter {
  const type = params.get("type");
  return {
    q: (params.get("q") ?? "").trim(),
    type: SUPPLIER_TYPES.includes(type as SupplierType) ? (type as SupplierType) : undefined,
    includeInactive: params.get("inactive") === "1",
  };
}

/** The search text, handed on once typing pauses. */
function useDebounced(text: string, report: (text: string) => void) {
  const latest = useRef(report);
  useEffect(() => {
    latest.current = report;
  });
  useEffect(() => {
    const timer = setTimeout(() => latest.current(text.trim()), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text]);
}

export default function SupplierListPage() {
  const can = useCan();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const filter = filterOf(params);
  const [text, setText] = useState(filter.q ?? "");
  const [page, setPage] = useState(1);
  const result = useSupplierList(filter, page);
  const canManage = can(SuppliersPermissions.manage);

  const setParam = (name: string, value: string) => {
    if ((params.get(name) ?? "") === value) return;
    setPage(1);
    setParams(
      (current) => {
        const updated = new URLSearchParams(current);
        if (value === "") updated.delete(name);
        else updated.set(name, value);
        return updated;
      },
      { replace: true },
    );
  };
  useDebounced(text, (q) => setParam("q", q));

  const data = result.data;
  const total = data?.total ?? 0;

  let empty;
  if (result.isError && !data) {
    empty = <ReadFailure title="تعذّر تحميل الموردين" error={result.error} onRetry={result.refetch} />;
  } else if (result.isPending) {
    empty = <EmptyState title="جارٍ التحميل…" />;
  } else if (filter.q || filter.type) {
    empty = <EmptyState title="ما في نتائج" description="جرّب كلمة تانية أو نوع تاني" />;
  } else {
    empty = (
      <EmptyState
        title="لا يوجد موردون بعد"
        description="أضف شركات الطيران والفنادق والوكلاء اللي بتتعامل معهم"
        action={canManage ? <NewSupplierLink /> : undefined}
      />
    );
  }

  return (
    <div className="page">
      <div className="page-head">
        <h2>الموردون</h2>
        {canManage && (
          <div className="page-head__actions">
            <NewSupplierLink />
          </div>
        )}
      </div>
      <div className="supplier-filters">
        <div className="supplier-filters__search">
          <TextInput
            label="بحث"
            type="search"
            placeholder="الاسم، المسؤول، الهاتف أو البلد"
            autoFocus
            autoComplete="off"
            value={text}
            onChange={(event) => setText(event.currentTarget.value)}
          />
        </div>
        <div className="supplier-filters__type">
          <Select
            label="النوع"
            placeholder="كل الأنواع"
            options={TYPE_OPTIONS}
            value={filter.type ?? ""}
            onChange={(event) => setParam("type", event.currentTarget.value)}
          />
        </div>
        <label className="supplier-filters__check">
          <input
            type="checkbox"
            checked={filter.includeInactive}
            onChange={(event) => setParam("inactive", event.currentTarget.checked ? "1" : "")}
          />
          إظهار الموقوفين
        </label>
      </div>
      {/* The earlier rows stay while the next filter or page loads; this line says they are not its answer. */}
      {result.isPlaceholderData && (
        <p className="muted" role="status">
          جارٍ التحميل…
        </p>
      )}
      <DataTable
        columns={COLUMNS}
        rows={data?.items ?? []}
        rowKey={(s) => s.id}
        onRowClick={(s) => navigate(`/suppliers/${s.id}`)}
        empty={empty}
      />
      {total > LIST_PAGE_SIZE && (
        <Pager page={page} pageSize={LIST_PAGE_SIZE} total={total} unit="مورد" onPage={setPage} />
      )}
    </div>
  );
}
