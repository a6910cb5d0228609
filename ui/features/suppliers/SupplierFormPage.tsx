import type { ReactNode } from "react";
import { useNavigate, useParams } from "react-router";
import { SuppliersPermissions } from "../../shared/auth";
import { EmptyState, Panel } from "../../kit";
import { useCan } from "../../core/feature";
import { changedFields } from "./formModel";
import { useCreateSupplier, useUpdateSupplier } from "./queries";
import { useSupplierOfRoute } from "./supplierOfRoute";
import { SupplierForm } from "./SupplierForm";
import type { Supplier } from "./types";

function NewSupplier() {
  const navigate = useNavigate();
  const create = useCreateSupplier();
  return (
    <Page title="مورد جديد">
      <SupplierForm
        supplier={null}
        submitLabel="حفظ المورد"
        saving={create.isPending}
        onSubmit={async (fields) => {
          const created = await create.mutateAsync(fields);
          navigate(`/suppliers/${created.id}`);
        }}
        onCancel={() => navigate("/suppliers")}
      />
    </Page>
  );
}

function EditSupplier({ supplier }: { supplier: Supplier }) {
  const navigate = useNavigate();
  const update = useUpdateSupplier();
  const details = `/suppliers/${supplier.id}`;
  return (
    <Page title={`تعديل: ${supplier.name}`}>
      <SupplierForm
        supplier={supplier}
        submitLabel="حفظ التعديلات"
        saving={update.isPending}
        onSubmit={async (fields) => {
          const patch = changedFields(fields, supplier);
          if (Object.keys(patch).length > 0) await update.mutateAsync({ id: supplier.id, patch });
          navigate(details);
        }}
        onCancel={() => navigate(details)}
      />
    </Page>
  );
}

function EditSupplierOfRoute() {
  const found = useSupplierOfRoute();
  if ("placeholder" in found) return found.placeholder;
  return <EditSupplier key={found.supplier.id} supplier={found.supplier} />;
}

function Page({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="page">
      <div className="page-head">
        <h2>{title}</h2>
      </div>
      <Panel>{children}</Panel>
    </div>
  );
}

/** One screen for `/suppliers/new` and `/suppliers/:id/edit`. */
export default function SupplierFormPage() {
  const can = useCan();
  const editing = useParams().id !== undefined;
  if (!can(SuppliersPermissions.manage)) return <EmptyState title="ما عندك صلاحية إدارة الموردين" />;
  return editing ? <EditSupplierOfRoute /> : <NewSupplier />;
}
