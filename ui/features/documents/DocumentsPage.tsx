import { Link, useParams, useSearchParams } from "react-router";
import { featureErrorText, useCan } from "../../core/feature";
import { Chip, EmptyState, buttonClass } from "../../kit";
import { DocumentsPermissions, currentDocument } from "../../shared/documents";
import { isUuid } from "../../shared/validation";
import { useOnline } from "../../shell/online";
import { useTravelerSummary } from "../travelers";
import { DocumentCard } from "./DocumentCard";
import { useDocumentTypes, useTravelerDocuments } from "./queries";
import "./documents.css";

/** The `required` address parameter: comma-separated type keys. */
export function requiredKeysOf(parameter: string | null): Set<string> {
  return new Set(
    (parameter ?? "")
      .split(",")
      .map((key) => key.trim())
      .filter(Boolean),
  );
}

function TravelerDocuments({ travelerId }: { travelerId: string }) {
  const [params] = useSearchParams();
  const required = requiredKeysOf(params.get("required"));
  const online = useOnline();
  const traveler = useTravelerSummary(travelerId);
  const types = useDocumentTypes();
  const documents = useTravelerDocuments(travelerId);
  const failure = types.error ?? documents.error;

  return (
    <div className="page">
      <div className="page-head">
        <h2>
          أوراق {traveler.data?.fullName ?? "المسافر"}{" "}
          {traveler.data && (
            <span className="mono doc-page__passport" dir="ltr">
              {traveler.data.passportNo}
            </span>
          )}
        </h2>
        <div className="page-head__actions">
          {!online && <Chip tone="warn">بدون إنترنت: الملفات بتنحفظ على الجهاز وبترتفع لحالها</Chip>}
          <Link className={buttonClass()} to={`/travelers/${travelerId}`}>
            ملف المسافر
          </Link>
        </div>
      </div>
      {failure ? (
        <EmptyState title="تعذّر تحميل الأوراق" description={featureErrorText(failure)} />
      ) : !types.data || !documents.data ? (
        <EmptyState title="جارٍ التحميل…" />
      ) : (
        <div className="doc-grid">
          {types.data.map((type) => (
            <DocumentCard
              key={type.id}
              travelerId={travelerId}
              type={type}
              document={currentDocument(documents.data, type.key)}
              required={required.has(type.key)}
            />
          ))}
        </div>
      )}
    </div>
  );
}

export default function DocumentsPage() {
  const { id = "" } = useParams();
  const can = useCan();
  if (!isUuid(id))
    return <EmptyState title="المسافر غير موجود" action={<Link to="/travelers">رجوع للقائمة</Link>} />;
  if (!can(DocumentsPermissions.view)) return <EmptyState title="لا تملك صلاحية عرض الأوراق" />;
  return <TravelerDocuments key={id} travelerId={id} />;
}
