import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useSession } from "../../core/session";
import { CreateUserInput, ResetPasswordInput } from "../../shared/auth";
import { firstErrors, type FieldErrors } from "../../shared/validation";
import { Button, Chip, DataTable, Modal, RowActions, Select, TextInput, type Column } from "../../kit";
import { PhoneInput } from "../../kit/CountryInputs";
import { AdminPage, ListStatus } from "./AdminTabs";
import { useAdminMutation } from "./adminMutation";
import { adminApi, adminKeys, type CreateUserBody, type UpdateUserBody, type User } from "./api";

const USER_WRITE_KEYS = [adminKeys.users, adminKeys.roles];

function useUpdateUser() {
  return useAdminMutation(
    ({ id, body }: { id: string; body: UpdateUserBody }) => adminApi.updateUser(id, body),
    USER_WRITE_KEYS,
    "تم الحفظ",
  );
}

export default function UsersPage() {
  const session = useSession();
  const users = useQuery({ queryKey: adminKeys.users, queryFn: adminApi.listUsers });
  const toggle = useUpdateUser();
  const [editing, setEditing] = useState<User | "new" | null>(null);
  const [resetting, setResetting] = useState<User | null>(null);
  const ownId = session?.user.id;

  const columns: Column<User>[] = [
    { key: "name", header: "الاسم", render: (u) => (u.id === ownId ? `${u.name} (أنت)` : u.name) },
    { key: "phone", header: "الموبايل", render: (u) => <span className="mono">{u.phone}</span> },
    { key: "role", header: "الدور", render: (u) => <Chip tone="accent">{u.roleName}</Chip> },
    {
      key: "status",
      header: "الحالة",
      render: (u) => (u.isActive ? <Chip tone="ok">فعّال</Chip> : <Chip tone="bad">موقوف</Chip>),
    },
    {
      key: "actions",
      header: "",
      render: (u) => (
        <RowActions
          label={`إجراءات ${u.name}`}
          actions={[
            { glyph: "edit", label: "تعديل", onClick: () => setEditing(u) },
            { glyph: "key", label: "كلمة السر", onClick: () => setResetting(u) },
            ...(u.id === ownId
              ? []
              : [
                  {
                    glyph: u.isActive ? "pause" : "play",
                    label: u.isActive ? "إيقاف" : "تفعيل",
                    variant: u.isActive ? "danger" : "default",
                    disabled: toggle.isPending,
                    onClick: () => toggle.mutate({ id: u.id, body: { isActive: !u.isActive } }),
                  } as const,
                ]),
          ]}
        />
      ),
    },
  ];

  return (
    <AdminPage
      actions={
        <Button variant="primary" onClick={() => setEditing("new")}>
          موظف جديد
        </Button>
      }
    >
      <DataTable
        columns={columns}
        rows={users.data ?? []}
        rowKey={(u) => u.id}
        empty={
          <ListStatus
            loading={users.isPending}
            failed={users.isError}
            failedText="تعذّر تحميل الموظفين"
            emptyText="لا يوجد موظفون"
            onRetry={() => void users.refetch()}
          />
        }
      />
      <UserDialog user={editing} onClose={() => setEditing(null)} />
      <ResetPasswordDialog user={resetting} onClose={() => setResetting(null)} />
    </AdminPage>
  );
}

interface UserForm {
  name: string;
  phone: string;
  password: string;
  roleId: string;
}

const EMPTY_FORM: UserForm = { name: "", phone: "", password: "", roleId: "" };
const EditUserInput = CreateUserInput.omit({ password: true });

export function validateUserForm(form: UserForm, adding: boolean): FieldErrors {
  const parsed = adding ? CreateUserInput.safeParse(form) : EditUserInput.safeParse(form);
  if (parsed.success) return {};
  const errors = firstErrors(parsed.error);
  if (errors.roleId) errors.roleId = "اختر الدور";
  return errors;
}

function UserDialog({ user, onClose }: { user: User | "new" | null; onClose: () => void }) {
  const adding = user === "new";
  const roles = useQuery({ queryKey: adminKeys.roles, queryFn: adminApi.listRoles, enabled: user !== null });
  const create = useAdminMutation(
    (body: CreateUserBody) => adminApi.createUser(body),
    USER_WRITE_KEYS,
    "تمت إضافة الموظف",
  );
  const update = useUpdateUser();
  const [form, setForm] = useState<UserForm>(EMPTY_FORM);
  const [errors, setErrors] = useState<FieldErrors>({});
  const [openedFor, setOpenedFor] = useState<User | "new" | null>(null);
  // Each opening starts from the row's values, or from nothing when adding.
  if (user !== openedFor) {
    setOpenedFor(user);
    setErrors({});
    setForm(
      user && user !== "new"
        ? { name: user.name, phone: user.phone, password: "", roleId: user.roleId }
        : EMPTY_FORM,
    );
  }
  const saving = create.isPending || update.isPending;
  const set = (field: keyof UserForm) => (value: string) => setForm({ ...form, [field]: value });

  const save = () => {
    const found = validateUserForm(form, adding);
    setErrors(found);
    if (Object.keys(found).length > 0 || user === null) return;
    const done = { onSuccess: onClose };
    if (user === "new") create.mutate(form, done);
    else
      update.mutate({ id: user.id, body: { name: form.name, phone: form.phone, roleId: form.roleId } }, done);
  };

  return (
    <Modal
      open={user !== null}
      onClose={onClose}
      title={adding ? "موظف جديد" : `تعديل ${user?.name ?? ""}`}
      footer={
        <>
          <Button onClick={onClose}>إلغاء</Button>
          <Button variant="primary" disabled={saving} onClick={save}>
            حفظ
          </Button>
        </>
      }
    >
      <form
        className="form-stack"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <TextInput
          id="user-name"
          label="الاسم"
          value={form.name}
          onChange={(e) => set("name")(e.target.value)}
          error={errors.name}
        />
        <PhoneInput
          id="user-phone"
          label="رقم الموبايل"
          placeholder="رقم الموبايل"
          hint="يستخدمه للدخول"
          value={form.phone}
          onChange={set("phone")}
          error={errors.phone}
        />
        {adding && (
          <TextInput
            id="user-password"
            label="كلمة السر"
            type="password"
            dir="ltr"
            autoComplete="new-password"
            hint="8 أحرف على الأقل"
            value={form.password}
            onChange={(e) => set("password")(e.target.value)}
            error={errors.password}
          />
        )}
        <Select
          id="user-role"
          label="الدور"
          placeholder="اختر الدور"
          options={(roles.data ?? []).map((role) => ({ value: role.id, label: role.name }))}
          value={form.roleId}
          onChange={(e) => set("roleId")(e.target.value)}
          error={errors.roleId}
        />
      </form>
    </Modal>
  );
}

function ResetPasswordDialog({ user, onClose }: { user: User | null; onClose: () => void }) {
  const reset = useAdminMutation(
    ({ id, password }: { id: string; password: string }) => adminApi.resetPassword(id, password),
    [],
    "تم تغيير كلمة السر",
  );
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | undefined>();
  const [openedFor, setOpenedFor] = useState<User | null>(null);
  if (user !== openedFor) {
    setOpenedFor(user);
    setPassword("");
    setError(undefined);
  }

  const send = () => {
    const parsed = ResetPasswordInput.safeParse({ password });
    setError(parsed.success ? undefined : firstErrors(parsed.error).password);
    if (parsed.success && user) reset.mutate({ id: user.id, password }, { onSuccess: onClose });
  };

  return (
    <Modal
      open={user !== null}
      onClose={onClose}
      title={`كلمة سر جديدة · ${user?.name ?? ""}`}
      footer={
        <>
          <Button onClick={onClose}>إلغاء</Button>
          <Button variant="primary" disabled={reset.isPending} onClick={send}>
            تغيير
          </Button>
        </>
      }
    >
      <form
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          send();
        }}
      >
        <TextInput
          id="reset-password"
          label="كلمة السر الجديدة"
          type="password"
          dir="ltr"
          autoComplete="new-password"
          hint="سيخرج الموظف من كل الأجهزة"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
          error={error}
        />
      </form>
    </Modal>
  );
}
