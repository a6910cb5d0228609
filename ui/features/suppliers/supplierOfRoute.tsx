import type { ReactNode } from "react";
import { Link, useParams } from "react-router";
import { EmptyState } from "../../kit";
import { ReadFailure } from "../../core/feature";
import { useSupplier } from "./queries";
import type { Supplier } from "./types";

/** The supplier of the address, or what stands in its place while it loads, fails or is missing. */
export function useSupplierOfRoute(): { supplier: Supplier } | { placeholder: ReactNode } {
  const { id = "" } = useParams();
  const supplier = useSupplier(id);
  if (supplier.isPending) return { placeholder: <EmptyState title="جارٍ التحميل…" /> };
  if (supplier.isError)
    return {
      placeholder: (
        <ReadFailure title="تعذّر تحميل المورد" error={supplier.error} onRetry={supplier.refetch} />
      ),
    };
  if (!supplier.data)
    return {
      placeholder: <EmptyState title="المورد غير موجود" action={<Link to="/suppliers">رجوع للقائمة</Link>} />,
    };
  return { supplier: supplier.data };
}
