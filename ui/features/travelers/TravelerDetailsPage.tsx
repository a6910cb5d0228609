import { useState, type ReactNode } from "react";
import { Link, useNavigate, useParams } from "react-router";
import { TravelersPermissions } from "../../shared/auth";
import { Button, EmptyState, Facts, Modal, Panel, buttonClass } from "../../kit";
import { ReadFailure, useCan } from "../../core/feature";
import { DuplicateChip, ExpiryChip, MrzPreview, age, formatDate, nationalityLabel } from "./display";
import { changedFields } from "./formModel";
import {
  useMergeTraveler,
  useRemoveTraveler,
  useTraveler,
  useTravelerSummary,
  useUpdateTraveler,
} from "./queries";
import { TravelerForm } from "./TravelerForm";
import type { Traveler } from "./types";
import "./travelers.css";

const MERGE_NOTE =
  "السجل الأصلي بيحتفظ ببياناته، وبياخد من هالسجل الرقم الوطني (إذا ناقصه) والملاحظات. بعدها هالسجل بينحذف. الدمج بيحتاج اتصال بالخادم.";

function DuplicateAlert({ traveler }: { traveler: Traveler }) {
  const can = useCan();
  const navigate = useNavigate();
  const master = useTravelerSummary(traveler.duplicateOf);
  const merge = useMergeTraveler();
  const [confirming, setConfirming] = useState(false);
  const masterId = traveler.duplicateOf ?? "";
  return (
    <div className="traveler-alert" role="alert">
      <strong>هذا السجل مكرر</strong>
      <p>
        {"نفس رقم الجواز مسجّل لـ "}
        {master.data ? <Link to={`/travelers/${masterId}`}>{master.data.fullName}</Link> : "سجل آخر"}
        {". انضاف من جهازين وهني بدون إنترنت."}
      </p>
      {can(TravelersPermissions.merge) && (
        <div className="traveler-alert__actions">
          <Button variant="primary" onClick={() => setConfirming(true)}>
            دمج بالسجل الأصلي
          </Button>
        </div>
      )}
      <Modal
        open={confirming}
        onClose={() => setConfirming(false)}
        title="دمج السجل المكرر"
        footer={
          <>
            <Button onClick={() => setConfirming(false)}>إلغاء</Button>
            <Button
              variant="primary"
              disabled={merge.isPending}
              onClick={() =>
                merge.mutate(
                  { id: traveler.id, intoId: masterId },
                  {
                    onSuccess: (kept) => {
                      setConfirming(false);
                      navigate(`/travelers/${kept.id}`, { replace: true });
                    },
                  },
                )
              }
            >
              دمج
            </Button>
          </>
        }
      >
        {MERGE_NOTE}
      </Modal>
    </div>
  );
}

function TravelerDetails({ traveler }: { traveler: Traveler }) {
  const can = useCan();
  const navigate = useNavigate();
  const update = useUpdateTraveler();
  const remove = useRemoveTraveler();
  const [editing, setEditing] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const travelerAge = age(traveler.birthDate);

  if (editing) {
    return (
      <div className="page">
        <div className="page-head">
          <h2>تعديل: {traveler.fullName}</h2>
        </div>
        <Panel>
          <TravelerForm
            traveler={traveler}
            submitLabel="حفظ التعديلات"
            saving={update.isPending}
            onSubmit={async (fields) => {
              const patch = changedFields(fields, traveler);
              if (Object.keys(patch).length > 0) await update.mutateAsync({ id: traveler.id, patch });
              setEditing(false);
            }}
            onCancel={() => setEditing(false)}
          />
        </Panel>
      </div>
    );
  }

  return (
    <div className="page">
      <div className="page-head">
        <h2>
          {traveler.fullName} {traveler.duplicateOf && <DuplicateChip />}{" "}
          <ExpiryChip expiry={traveler.passportExpiry} />
        </h2>
        <div className="page-head__actions">
          <Link className={buttonClass("primary")} to={`/travelers/${traveler.id}/documents`}>
            الأوراق
          </Link>
          <Link className={buttonClass()} to={`/bookings/new?traveler=${encodeURIComponent(traveler.id)}`}>
            حجز جديد
          </Link>
          <Link className={buttonClass()} to={`/bookings?traveler=${encodeURIComponent(traveler.id)}`}>
            حجوزاته
          </Link>
          {can(TravelersPermissions.update) && <Button onClick={() => setEditing(true)}>تعديل</Button>}
          {can(TravelersPermissions.delete) && (
            <Button variant="danger" onClick={() => setDeleting(true)}>
              حذف
            </Button>
          )}
        </div>
      </div>
      {traveler.duplicateOf && <DuplicateAlert traveler={traveler} />}
      <div className="traveler-panels">
        <Panel title="البيانات الشخصية">
          <Facts
            items={[
              ["الاسم الكامل", traveler.fullName],
              ["اسم الأب", traveler.fatherName],
              ["اسم الأم", traveler.motherName],
              [
                "تاريخ الميلاد",
                <>
                  {formatDate(traveler.birthDate)}{" "}
                  {travelerAge !== null && <span className="muted">({travelerAge} سنة)</span>}
                </>,
              ],
              ["الموبايل", <span dir="ltr">{traveler.mobile}</span>],
              ["العنوان", traveler.address],
              ["الرقم الوطني", traveler.nationalId],
              ["رقم طلب الزيارة", traveler.visitRequestNo],
              ["رقم الإقامة السعودي", traveler.saudiResidenceNo],
              ["موعد التأشيرة", traveler.visaAppointment && formatDate(traveler.visaAppointment)],
              ...(traveler.notes ? [["ملاحظات", traveler.notes] as [string, ReactNode]] : []),
            ]}
          />
        </Panel>
        <Panel title="الجواز">
          <Facts
            items={[
              ["رقم الجواز", <span dir="ltr">{traveler.passportNo}</span>],
              ["من (تاريخ الإصدار)", traveler.passportIssueDate && formatDate(traveler.passportIssueDate)],
              [
                "إلى (تاريخ الانتهاء)",
                <>
                  {formatDate(traveler.passportExpiry)} <ExpiryChip expiry={traveler.passportExpiry} />
                </>,
              ],
              ["الجنسية", nationalityLabel(traveler.nationality)],
            ]}
          />
          <MrzPreview traveler={traveler} />
        </Panel>
      </div>
      <Modal
        open={deleting}
        onClose={() => setDeleting(false)}
        title="حذف المسافر"
        footer={
          <>
            <Button onClick={() => setDeleting(false)}>إلغاء</Button>
            <Button
              variant="danger"
              disabled={remove.isPending}
              onClick={() => remove.mutate(traveler.id, { onSuccess: () => navigate("/travelers") })}
            >
              حذف
            </Button>
          </>
        }
      >
        {`بدك تحذف ملف ${traveler.fullName}؟ حجوزاته وسنداته القديمة بتضل محفوظة باسمه.`}
      </Modal>
    </div>
  );
}

export default function TravelerDetailsPage() {
  const { id = "" } = useParams();
  const traveler = useTraveler(id);
  if (traveler.isPending) return <EmptyState title="جارٍ التحميل…" />;
  if (traveler.isError)
    return <ReadFailure title="تعذّر تحميل الملف" error={traveler.error} onRetry={traveler.refetch} />;
  if (!traveler.data)
    return (
      <EmptyState
        title="المسافر غير موجود"
        description="ممكن يكون انحذف أو اندمج بسجل تاني"
        action={<Link to="/travelers">رجوع للقائمة</Link>}
      />
    );
  return <TravelerDetails key={traveler.data.id} traveler={traveler.data} />;
}
