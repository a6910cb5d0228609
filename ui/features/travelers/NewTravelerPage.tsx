import { Link, useNavigate } from "react-router";
import { TravelersPermissions } from "../../shared/auth";
import { EmptyState, Panel } from "../../kit";
import { useCan } from "../../core/feature";
import { useCreateTraveler } from "./queries";
import { TravelerForm } from "./TravelerForm";

export default function NewTravelerPage() {
  const can = useCan();
  const navigate = useNavigate();
  const create = useCreateTraveler();
  if (!can(TravelersPermissions.create)) return <EmptyState title="ما عندك صلاحية إضافة مسافرين" />;
  return (
    <div className="page">
      <div className="page-head">
        <h2>مسافر جديد</h2>
        <div className="page-head__actions">
          <Link to="/travelers">رجوع للقائمة</Link>
        </div>
      </div>
      <Panel>
        <TravelerForm
          traveler={null}
          submitLabel="حفظ ومتابعة للأوراق"
          saving={create.isPending}
          onSubmit={async (fields) => {
            const created = await create.mutateAsync(fields);
            navigate(`/travelers/${created.id}/documents`);
          }}
          onCancel={() => navigate("/travelers")}
        />
      </Panel>
    </div>
  );
}
