import { useState } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { TravelersPermissions } from "../../shared/auth";
import { DataTable, EmptyState, Pager, buttonClass, type Column } from "../../kit";
import { ReadFailure, useCan } from "../../core/feature";
import { DuplicateChip, ExpiryChip, age } from "./display";
import { LIST_PAGE_SIZE, useTravelerDuplicates, useTravelerSearch } from "./queries";
import { TravelerSearchBox } from "./TravelerSearchBox";
import type { Traveler } from "./types";
import "./travelers.css";

type NumberedTraveler = Traveler & { rowNumber: number };

const COLUMNS: Column<NumberedTraveler>[] = [
  {
    key: "rowNumber",
    header: "الرقم",
    width: "64px",
    render: (t) => <span className="muted">{t.rowNumber}</span>,
  },
  {
    key: "fullName",
    header: "الاسم",
    render: (t) => (
      <>
        {t.fullName} {t.duplicateOf && <DuplicateChip />}
      </>
    ),
  },
  { key: "mobile", header: "الموبايل", render: (t) => <span dir="ltr">{t.mobile}</span> },
  {
    key: "passportNo",
    header: "الجواز",
    render: (t) => (
      <>
        <span dir="ltr">{t.passportNo}</span> <ExpiryChip expiry={t.passportExpiry} />
      </>
    ),
  },
  { key: "age", header: "العمر", width: "80px", align: "end", render: (t) => age(t.birthDate) ?? "" },
];

function DuplicatesBanner() {
  const duplicates = useTravelerDuplicates();
  const list = duplicates.data ?? [];
  if (list.length === 0) return null;
  return (
    <div className="traveler-alert" role="status">
      <strong>سجلات مكررة بانتظار الدمج ({list.length})</strong>
      <p>نفس رقم الجواز انضاف من جهازين بدون إنترنت. افتح السجل وادمجه بالأصلي.</p>
      <ul>
        {list.map((t) => (
          <li key={t.id}>
            <Link to={`/travelers/${t.id}`}>
              {t.fullName} ({t.passportNo})
            </Link>
          </li>
        ))}
      </ul>
    </div>
  );
}

const NewTravelerLink = () => (
  <Link className={buttonClass("primary")} to="/travelers/new">
    مسافر جديد
  </Link>
);

export default function TravelerListPage() {
  const can = useCan();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const q = (params.get("q") ?? "").trim();
  const [page, setPage] = useState(1);
  const result = useTravelerSearch(q, page);
  const canCreate = can(TravelersPermissions.create);

  const search = (next: string) => {
    setPage(1);
    setParams(
      (current) => {
        const updated = new URLSearchParams(current);
        if (next === "") updated.delete("q");
        else updated.set("q", next);
        return updated;
      },
      { replace: true },
    );
  };

  const data = result.data;
  const rows: NumberedTraveler[] = (data?.items ?? []).map((t, i) => ({
    ...t,
    rowNumber: (data!.page - 1) * LIST_PAGE_SIZE + i + 1,
  }));
  const total = data?.total ?? 0;

  let empty;
  if (result.isError && !data) {
    empty = <ReadFailure title="تعذّر تحميل المسافرين" error={result.error} onRetry={result.refetch} />;
  } else if (result.isPending) {
    empty = <EmptyState title="جارٍ التحميل…" />;
  } else if (q !== "") {
    empty = <EmptyState title="ما في نتائج" description={`ما لقينا مسافر يطابق "${q}"`} />;
  } else {
    empty = (
      <EmptyState
        title="لا يوجد مسافرون بعد"
        description="أضف أول مسافر"
        action={canCreate ? <NewTravelerLink /> : undefined}
      />
    );
  }

  return (
    <div className="page">
      <div className="page-head">
        <h2>المسافرون</h2>
        {canCreate && (
          <div className="page-head__actions">
            <NewTravelerLink />
          </div>
        )}
      </div>
      <DuplicatesBanner />
      <TravelerSearchBox initial={q} onSearch={search} />
      {/* The earlier rows stay while the next search or page loads; this line says they are not its answer. */}
      {result.isPlaceholderData && (
        <p className="muted" role="status">
          جارٍ التحميل…
        </p>
      )}
      <DataTable
        columns={COLUMNS}
        rows={rows}
        rowKey={(t) => t.id}
        onRowClick={(t) => navigate(`/travelers/${t.id}`)}
        empty={empty}
      />
      {total > LIST_PAGE_SIZE && (
        <Pager page={page} pageSize={LIST_PAGE_SIZE} total={total} unit="مسافر" onPage={setPage} />
      )}
    </div>
  );
}
