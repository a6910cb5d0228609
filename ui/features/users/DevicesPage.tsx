import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { getDeviceId } from "../../core/session";
import { Button, Chip, DataTable, Modal, RowActions, type Column } from "../../kit";
import { AdminPage, ListStatus } from "./AdminTabs";
import { useAdminMutation } from "./adminMutation";
import { adminApi, adminKeys, type Device } from "./api";
import { formatDateTime } from "./format";

export default function DevicesPage() {
  const devices = useQuery({ queryKey: adminKeys.devices, queryFn: adminApi.listDevices });
  const revoke = useAdminMutation(
    (id: string) => adminApi.revokeDevice(id),
    [adminKeys.devices],
    "تم إلغاء الجهاز",
  );
  const [confirming, setConfirming] = useState<Device | null>(null);
  const [thisDevice] = useState(getDeviceId);

  const columns: Column<Device>[] = [
    { key: "name", header: "الجهاز" },
    { key: "userName", header: "الموظف" },
    { key: "activatedAt", header: "أول دخول", render: (d) => formatDateTime(d.activatedAt) },
    { key: "lastSeenAt", header: "آخر نشاط", render: (d) => formatDateTime(d.lastSeenAt) },
    {
      key: "status",
      header: "الحالة",
      render: (d) => (d.revokedAt ? <Chip tone="bad">ملغى</Chip> : <Chip tone="ok">فعّال</Chip>),
    },
    {
      key: "actions",
      header: "",
      render: (d) =>
        !d.revokedAt && (
          <RowActions
            label={`إجراءات ${d.name}`}
            actions={[
              { glyph: "ban", label: "إلغاء الجهاز", variant: "danger", onClick: () => setConfirming(d) },
            ]}
          />
        ),
    },
  ];

  return (
    <AdminPage>
      <DataTable
        columns={columns}
        rows={devices.data ?? []}
        rowKey={(d) => d.id}
        empty={
          <ListStatus
            loading={devices.isPending}
            failed={devices.isError}
            failedText="تعذّر تحميل الأجهزة"
            emptyText="لا توجد أجهزة"
            onRetry={() => void devices.refetch()}
          />
        }
      />
      <p className="note">
        معرّف هذا الجهاز: <span className="mono">{thisDevice.slice(0, 8)}</span>
      </p>
      <Modal
        open={confirming !== null}
        onClose={() => setConfirming(null)}
        title="إلغاء الجهاز"
        footer={
          <>
            <Button onClick={() => setConfirming(null)}>تراجع</Button>
            <Button
              variant="danger"
              disabled={revoke.isPending}
              onClick={() =>
                confirming && revoke.mutate(confirming.id, { onSettled: () => setConfirming(null) })
              }
            >
              إلغاء الجهاز
            </Button>
          </>
        }
      >
        {confirming && (
          <p>
            لن يستطيع {confirming.userName} الدخول من «{confirming.name}» بعد الآن، وتنتهي جلسته عليه خلال 15
            دقيقة.
          </p>
        )}
      </Modal>
    </AdminPage>
  );
}
