import { useState, type ReactNode } from "react";
import { Link } from "react-router";
import { SuppliersPermissions } from "../../shared/auth";
import { currencyLabel } from "../../shared/finance";
import { Button, Facts, Modal, Panel, buttonClass } from "../../kit";
import { useCan } from "../../core/feature";
import { InactiveChip, TypeChip, countryLabel, supplierTypeLabel } from "./display";
import { useSetSupplierActive } from "./queries";
import { useSupplierOfRoute } from "./supplierOfRoute";
import type { Supplier } from "./types";
import "./suppliers.css";

const INACTIVE_NOTE = "هذا المورد موقوف: ما بيطلع بقوائم الحجز وسندات الدفع، بس حجوزاته القديمة بتضل باسمه.";

const deactivateQuestion = (name: string) =>
  `بدك توقف ${name}؟ ما رح يطلع بالقوائم بعد هلق، بس ما بينحذف: حجوزاته وسنداته القديمة بتضل باسمه، وفيك ترجّعه بأي وقت.`;

function SupplierDetails({ supplier }: { supplier: Supplier }) {
  const can = useCan();
  const setActive = useSetSupplierActive();
  const [confirming, setConfirming] = useState(false);
  const canManage = can(SuppliersPermissions.manage);
  const { id } = supplier;

  return (
    <div className="page">
      <div className="page-head">
        <h2 className="supplier-title">
          {supplier.name} <TypeChip type={supplier.type} />
          {!supplier.isActive && <InactiveChip />}
        </h2>
        <div className="page-head__actions">
          <Link
            className={buttonClass("primary")}
            to={`/finance/balances?supplier=${encodeURIComponent(id)}`}
          >
            كشف الحساب
          </Link>
          {canManage && (
            <Link className={buttonClass()} to={`/suppliers/${id}/edit`}>
              تعديل
            </Link>
          )}
          {canManage && supplier.isActive && (
            <Button variant="danger" onClick={() => setConfirming(true)}>
              إيقاف
            </Button>
          )}
          <Link className={buttonClass()} to="/suppliers">
            رجوع
          </Link>
        </div>
      </div>
      {!supplier.isActive && (
        <div className="supplier-status" role="status">
          <p>{INACTIVE_NOTE}</p>
          {canManage && (
            <Button
              variant="primary"
              disabled={setActive.isPending}
              onClick={() => setActive.mutate({ id, active: true })}
            >
              إعادة التفعيل
            </Button>
          )}
        </div>
      )}
      <Panel title="بيانات المورد">
        <Facts
          items={[
            ["الاسم", supplier.name],
            ["النوع", supplierTypeLabel(supplier.type)],
            [
              "عملة التعامل",
              <>
                {currencyLabel(supplier.currency)} <span className="muted">({supplier.currency})</span>
              </>,
            ],
            ["البلد", supplier.country && countryLabel(supplier.country)],
            ["اسم المسؤول", supplier.contactName],
            ["الهاتف", supplier.phone && <span dir="ltr">{supplier.phone}</span>],
            [
              "البريد الإلكتروني",
              supplier.email && (
                <a href={`mailto:${supplier.email}`} dir="ltr">
                  {supplier.email}
                </a>
              ),
            ],
            ...(supplier.notes
              ? [["ملاحظات", <span className="supplier-notes">{supplier.notes}</span>] as [string, ReactNode]]
              : []),
          ]}
        />
      </Panel>
      <Modal
        open={confirming}
        onClose={() => setConfirming(false)}
        title="إيقاف المورد"
        footer={
          <>
            <Button onClick={() => setConfirming(false)}>إلغاء</Button>
            <Button
              variant="danger"
              disabled={setActive.isPending}
              onClick={() =>
                setActive.mutate({ id, active: false }, { onSuccess: () => setConfirming(false) })
              }
            >
              إيقاف
            </Button>
          </>
        }
      >
        {deactivateQuestion(supplier.name)}
      </Modal>
    </div>
  );
}

export default function SupplierDetailsPage() {
  const found = useSupplierOfRoute();
  if ("placeholder" in found) return found.placeholder;
  return <SupplierDetails key={found.supplier.id} supplier={found.supplier} />;
}
