import { useState } from "react";
import { Link, useNavigate, useSearchParams } from "react-router";
import { BOOKING_STATUSES, BookingsPermissions, routeText } from "../../shared/bookings";
import { ReadFailure, useCan } from "../../core/feature";
import { Button, DataTable, EmptyState, Pager, Select, TextInput, buttonClass, type Column } from "../../kit";
import { MoneyAmount, useBookingPayment } from "../finance";
import { useTravelerSummary } from "../travelers";
import { BookingNumber, PaidBar, StatusChip, statusLabel } from "./display";
import { LIST_PAGE_SIZE, useBookingList, useServiceTypes } from "./queries";
import type { Booking, BookingFilter, BookingStatus } from "./types";
import "./bookings.css";

// "" is every status; the list opens on the open ones. Draft is never offered: no booking starts there.
const ALL = "all";
const STATUS_OPTIONS = [
  { value: "open", label: "المفتوحة" },
  ...BOOKING_STATUSES.filter((s) => s !== "draft").map((s) => ({ value: s, label: statusLabel(s) })),
];

function filterOf(params: URLSearchParams, q: string): BookingFilter {
  const status = params.get("status") ?? "open";
  return {
    status: status === ALL ? undefined : (status as BookingStatus | "open"),
    travelerId: params.get("traveler") ?? undefined,
    q: q.trim() || undefined,
  };
}

function FirstTraveler({ ids }: { ids: readonly string[] }) {
  const first = useTravelerSummary(ids[0]);
  if (ids.length === 0) return "—";
  return (
    <>
      {first.data?.fullName ?? "…"}
      {ids.length > 1 && <span className="muted"> +{ids.length - 1}</span>}
    </>
  );
}

function Paid({ booking }: { booking: Booking }) {
  const payment = useBookingPayment(booking.id);
  // Payments live on the server; without an answer nothing is claimed.
  if (!payment.data) return <span className="muted">—</span>;
  return <PaidBar booking={booking} paid={payment.data.paid} />;
}

const NewBookingLink = ({ travelerId }: { travelerId?: string }) => (
  <Link
    className={buttonClass("primary")}
    to={travelerId ? `/bookings/new?traveler=${encodeURIComponent(travelerId)}` : "/bookings/new"}
  >
    حجز جديد
  </Link>
);

export default function BookingListPage() {
  const can = useCan();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const [q, setQ] = useState("");
  const [page, setPage] = useState(1);
  const filter = filterOf(params, q);
  const result = useBookingList(filter, page);
  const types = useServiceTypes();
  const traveler = useTravelerSummary(filter.travelerId);
  const mayCreate = can(BookingsPermissions.create);

  const setParam = (name: string, value: string | null) => {
    setPage(1);
    setParams(
      (current) => {
        const updated = new URLSearchParams(current);
        if (value === null) updated.delete(name);
        else updated.set(name, value);
        return updated;
      },
      { replace: true },
    );
  };

  const typeName = (id: string) => (types.data ? (types.data.find((t) => t.id === id)?.name ?? "—") : "…");
  const columns: Column<Booking>[] = [
    { key: "number", header: "الرقم", render: (b) => <BookingNumber number={b.number} missing="جديد" /> },
    { key: "travelers", header: "المسافر", render: (b) => <FirstTraveler ids={b.travelerIds} /> },
    {
      key: "service",
      header: "الخدمة",
      render: (b) => {
        const route = routeText(b.details);
        return (
          <>
            {typeName(b.serviceTypeId)}
            {route && <div className="muted booking-route">{route}</div>}
          </>
        );
      },
    },
    { key: "travelDate", header: "تاريخ السفر" },
    {
      key: "sale",
      header: "السعر",
      align: "end",
      render: (b) => <MoneyAmount amount={b.saleAmount} currency={b.saleCurrency} />,
    },
    { key: "paid", header: "المدفوع", render: (b) => <Paid booking={b} /> },
    { key: "status", header: "المرحلة", render: (b) => <StatusChip status={b.status} /> },
  ];

  const data = result.data;
  const total = data?.total ?? 0;
  let empty;
  if (result.isError && !data)
    empty = <ReadFailure title="تعذّر تحميل الحجوزات" error={result.error} onRetry={result.refetch} />;
  else if (result.isPending) empty = <EmptyState title="جارٍ التحميل…" />;
  else
    empty = (
      <EmptyState
        title="لا توجد حجوزات بهالفلاتر"
        action={mayCreate ? <NewBookingLink travelerId={filter.travelerId} /> : undefined}
      />
    );

  return (
    <div className="page">
      <div className="page-head">
        <h2>الحجوزات</h2>
        {mayCreate && (
          <div className="page-head__actions">
            <NewBookingLink travelerId={filter.travelerId} />
          </div>
        )}
      </div>
      <div className="booking-filters">
        <Select
          label="المرحلة"
          options={[{ value: ALL, label: "الكل" }, ...STATUS_OPTIONS]}
          value={params.get("status") ?? "open"}
          onChange={(event) => setParam("status", event.currentTarget.value)}
        />
        <TextInput
          label="بحث"
          type="search"
          placeholder="رقم الحجز، الوجهة، المرجع"
          autoComplete="off"
          value={q}
          onChange={(event) => {
            setQ(event.currentTarget.value);
            setPage(1);
          }}
        />
        {filter.travelerId && (
          <div className="booking-filters__traveler" role="group" aria-label="المسافر">
            <span className="ui-field__label">المسافر</span>
            <span className="ui-chip ui-chip--accent">{traveler.data?.fullName ?? "…"}</span>
            <Button size="sm" onClick={() => setParam("traveler", null)}>
              كل المسافرين
            </Button>
          </div>
        )}
      </div>
      <DataTable
        columns={columns}
        rows={data?.items ?? []}
        rowKey={(b) => b.id}
        onRowClick={(b) => navigate(`/bookings/${b.id}`)}
        empty={empty}
      />
      {total > LIST_PAGE_SIZE && (
        <Pager page={page} pageSize={LIST_PAGE_SIZE} total={total} unit="حجز" onPage={setPage} />
      )}
    </div>
  );
}
