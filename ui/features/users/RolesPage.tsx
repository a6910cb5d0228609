import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { ALL, PERMISSION_LABELS, PERMISSION_MODULE_LABELS } from "../../shared/auth";
import { Button, Chip, DataTable, Modal, TextInput, type Column } from "../../kit";
import { AdminPage, ListStatus } from "./AdminTabs";
import { useAdminMutation } from "./adminMutation";
import { adminApi, adminKeys, type PermissionGroup, type Role, type RoleBody } from "./api";

export function permissionsSummary(permissions: readonly string[]): string {
  return permissions.includes(ALL) ? "كل الصلاحيات" : `${permissions.length} صلاحية`;
}

export default function RolesPage() {
  const roles = useQuery({ queryKey: adminKeys.roles, queryFn: adminApi.listRoles });
  const remove = useAdminMutation(
    (roleId: string) => adminApi.deleteRole(roleId),
    [adminKeys.roles],
    "تم حذف الدور",
  );
  const [open, setOpen] = useState<Role | "new" | null>(null);

  const columns: Column<Role>[] = [
    {
      key: "name",
      header: "الدور",
      render: (role) => (
        <span className="role-name">
          {role.name} {role.isSystem && <Chip>افتراضي</Chip>}
        </span>
      ),
    },
    { key: "permissions", header: "الصلاحيات", render: (role) => permissionsSummary(role.permissions) },
    { key: "usersCount", header: "الموظفون", align: "end" },
    {
      key: "actions",
      header: "",
      render: (role) =>
        !role.isSystem && (
          // The wrapper keeps a press on the button, even a disabled one, from opening the row,
          // and carries the tooltip, which a disabled button cannot show.
          <span
            className="row-actions"
            title={role.usersCount > 0 ? "انقل موظفي هذا الدور أولاً" : undefined}
            onClick={(event) => event.stopPropagation()}
          >
            <Button
              size="sm"
              variant="danger"
              disabled={remove.isPending || role.usersCount > 0}
              onClick={() => remove.mutate(role.id)}
            >
              حذف
            </Button>
          </span>
        ),
    },
  ];

  return (
    <AdminPage
      actions={
        <Button variant="primary" onClick={() => setOpen("new")}>
          دور جديد
        </Button>
      }
    >
      <DataTable
        columns={columns}
        rows={roles.data ?? []}
        rowKey={(role) => role.id}
        onRowClick={setOpen}
        empty={
          <ListStatus
            loading={roles.isPending}
            failed={roles.isError}
            failedText="تعذّر تحميل الأدوار"
            emptyText="لا توجد أدوار"
            onRetry={() => void roles.refetch()}
          />
        }
      />
      <RoleDialog role={open} onClose={() => setOpen(null)} />
    </AdminPage>
  );
}

/** Ticks or clears a whole group; keys outside the group stay as they were. */
export function toggleGroup(selection: readonly string[], group: readonly string[], on: boolean): string[] {
  const rest = selection.filter((key) => !group.includes(key));
  return on ? [...rest, ...group] : rest;
}

function RoleDialog({ role, onClose }: { role: Role | "new" | null; onClose: () => void }) {
  const adding = role === "new";
  const existing = role !== null && role !== "new" ? role : null;
  const readOnly = existing?.permissions.includes(ALL) ?? false;
  const catalogue = useQuery({
    queryKey: adminKeys.permissions,
    queryFn: adminApi.permissions,
    staleTime: Infinity,
    enabled: role !== null && !readOnly,
  });
  const save = useAdminMutation(
    ({ id, body }: { id: string | null; body: RoleBody }) =>
      id ? adminApi.updateRole(id, body) : adminApi.createRole(body),
    [adminKeys.roles],
    adding ? "تمت إضافة الدور" : "تم حفظ الدور",
  );
  const [name, setName] = useState("");
  const [selection, setSelection] = useState<string[]>([]);
  const [nameError, setNameError] = useState<string | undefined>();
  const [openedFor, setOpenedFor] = useState<Role | "new" | null>(null);
  if (role !== openedFor) {
    setOpenedFor(role);
    setName(existing?.name ?? "");
    setSelection(existing ? [...existing.permissions] : []);
    setNameError(undefined);
  }

  const submit = () => {
    const trimmed = name.trim();
    if (trimmed.length < 2) {
      setNameError("اكتب اسم الدور");
      return;
    }
    setNameError(undefined);
    save.mutate(
      { id: existing?.id ?? null, body: { name: trimmed, permissions: selection } },
      { onSuccess: onClose },
    );
  };

  const title = adding ? "دور جديد" : `الدور: ${existing?.name ?? ""}`;
  if (readOnly) {
    return (
      <Modal open onClose={onClose} title={title} footer={<Button onClick={onClose}>إغلاق</Button>}>
        <p>مدير المكتب عنده كل الصلاحيات، وهذا الدور لا يُعدّل.</p>
      </Modal>
    );
  }
  return (
    <Modal
      open={role !== null}
      onClose={onClose}
      title={title}
      footer={
        <>
          <Button onClick={onClose}>إلغاء</Button>
          <Button variant="primary" disabled={save.isPending} onClick={submit}>
            حفظ
          </Button>
        </>
      }
    >
      <div className="form-stack">
        <TextInput
          id="role-name"
          label="اسم الدور"
          value={name}
          onChange={(e) => setName(e.target.value)}
          error={nameError}
        />
        {catalogue.isPending && <p className="muted">جارٍ التحميل…</p>}
        {(catalogue.data ?? []).map((group) => (
          <PermissionGroupBox
            key={group.module}
            group={group}
            selection={selection}
            onChange={setSelection}
          />
        ))}
        <p className="note">التغيير يصل للموظفين خلال 15 دقيقة كحد أقصى.</p>
      </div>
    </Modal>
  );
}

function PermissionGroupBox({
  group,
  selection,
  onChange,
}: {
  group: PermissionGroup;
  selection: string[];
  onChange: (next: string[]) => void;
}) {
  const label = PERMISSION_MODULE_LABELS[group.module] ?? group.module;
  const allOn = group.permissions.length > 0 && group.permissions.every((key) => selection.includes(key));
  return (
    <fieldset className="perm-group">
      <legend className="perm-group__head">
        <span className="perm-group__title">{label}</span>
        <label className="perm-check perm-check--all">
          <input
            type="checkbox"
            checked={allOn}
            aria-label={`الكل · ${label}`}
            onChange={(e) => onChange(toggleGroup(selection, group.permissions, e.target.checked))}
          />
          الكل
        </label>
      </legend>
      <div className="perm-group__keys">
        {group.permissions.map((key) => (
          <label key={key} className="perm-check">
            <input
              type="checkbox"
              checked={selection.includes(key)}
              onChange={(e) =>
                onChange(
                  e.target.checked ? [...selection, key] : selection.filter((selected) => selected !== key),
                )
              }
            />
            {PERMISSION_LABELS[key] ?? key}
          </label>
        ))}
      </div>
    </fieldset>
  );
}
