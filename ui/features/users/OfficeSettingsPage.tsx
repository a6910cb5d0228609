import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { Link } from "react-router";
import { ApiError } from "../../core/api";
import { reloadMe } from "../../core/session";
import { Button, EmptyState, Panel, TextInput } from "../../kit";
import { PhoneInput } from "../../kit/CountryInputs";
import { useCan } from "../../core/feature";
import { notify } from "../../core/feature";
import { OfficeSettings as OfficeSettingsRules } from "../../shared/auth";
import { firstErrors } from "../../shared/validation";
import { adminApi, adminKeys, type OfficeSettings } from "./api";

interface SettingsForm {
  officeName: string;
  phone: string;
  address: string;
  receiptFooter: string;
}

type SettingsErrors = Partial<Record<keyof SettingsForm, string>>;

export function validateSettings(form: SettingsForm): SettingsErrors {
  const parsed = OfficeSettingsRules.safeParse(form);
  return parsed.success ? {} : firstErrors(parsed.error);
}

/** Trimmed values; an optional field left empty is sent as null. */
export function settingsBody(form: SettingsForm): OfficeSettings {
  const optional = (text: string) => text.trim() || null;
  return {
    officeName: form.officeName.trim(),
    phone: optional(form.phone),
    address: optional(form.address),
    receiptFooter: optional(form.receiptFooter),
  };
}

const formOf = (settings: OfficeSettings | undefined): SettingsForm => ({
  officeName: settings?.officeName ?? "",
  phone: settings?.phone ?? "",
  address: settings?.address ?? "",
  receiptFooter: settings?.receiptFooter ?? "",
});

export default function OfficeSettingsPage() {
  const can = useCan();
  const client = useQueryClient();
  const settings = useQuery({ queryKey: adminKeys.officeSettings, queryFn: adminApi.officeSettings });
  const [form, setForm] = useState<SettingsForm>(formOf(undefined));
  const [loadedFrom, setLoadedFrom] = useState<OfficeSettings | undefined>(undefined);
  const [errors, setErrors] = useState<SettingsErrors>({});
  if (settings.data !== loadedFrom) {
    setLoadedFrom(settings.data);
    setForm(formOf(settings.data));
  }
  const save = useMutation({
    mutationFn: adminApi.saveOfficeSettings,
    onSuccess: async (saved) => {
      client.setQueryData(adminKeys.officeSettings, saved);
      await reloadMe();
      notify("تم حفظ الإعدادات", "ok");
    },
    onError: (error) => notify(error instanceof ApiError ? error.message : "تعذّر الحفظ", "bad", 4000),
  });
  // Nothing to edit until the office's own values have arrived.
  const editable = can("auth.settings.manage") && settings.data !== undefined;
  const set = (field: keyof SettingsForm) => (value: string) => setForm({ ...form, [field]: value });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const found = validateSettings(form);
    setErrors(found);
    if (Object.keys(found).length === 0) save.mutate(settingsBody(form));
  };

  return (
    <div className="page">
      <div className="page-head">
        <h2>الإعدادات</h2>
      </div>
      <Panel title="بيانات المكتب">
        {settings.isError && !settings.data ? (
          <EmptyState
            title="تعذّر تحميل الإعدادات"
            action={<Button onClick={() => void settings.refetch()}>إعادة المحاولة</Button>}
          />
        ) : (
          <form className="form-stack settings-form" onSubmit={submit} noValidate>
            <TextInput
              id="office-name"
              label="اسم المكتب"
              value={form.officeName}
              disabled={!editable}
              onChange={(e) => set("officeName")(e.target.value)}
              error={errors.officeName}
            />
            <PhoneInput
              id="office-phone"
              label="هاتف المكتب"
              kind="landline"
              optional
              value={form.phone}
              disabled={!editable}
              onChange={set("phone")}
              error={errors.phone}
            />
            <TextInput
              id="office-address"
              label="العنوان"
              optional
              value={form.address}
              disabled={!editable}
              onChange={(e) => set("address")(e.target.value)}
              error={errors.address}
            />
            <TextInput
              id="office-footer"
              label="تذييل الإيصالات"
              optional
              hint="يظهر أسفل سندات القبض المطبوعة"
              value={form.receiptFooter}
              disabled={!editable}
              onChange={(e) => set("receiptFooter")(e.target.value)}
              error={errors.receiptFooter}
            />
            {editable && (
              <div>
                <Button type="submit" variant="primary" disabled={save.isPending}>
                  حفظ
                </Button>
              </div>
            )}
          </form>
        )}
      </Panel>
      <Panel title="إعدادات أخرى">
        <ul className="link-list">
          <li>
            <Link to="/settings/document-types">أنواع الأوراق المطلوبة</Link>
          </li>
          <li>
            <Link to="/settings/service-types">أنواع الخدمات وأوراق كل خدمة</Link>
          </li>
          <li>
            <Link to="/finance/rates">العملات وأسعار الصرف</Link>
          </li>
          <li>
            <Link to="/users">الموظفون والأدوار والأجهزة</Link>
          </li>
        </ul>
      </Panel>
    </div>
  );
}
