import { useState, type FormEvent } from "react";
import { DOCUMENT_KEY_LABELS, ServiceTypeInput } from "../../shared/bookings";
import { Button, Modal, TextInput } from "../../kit";
import { CurrencySelect } from "../finance";
import { documentLabel } from "./display";
import { BookingError } from "./errors";
import { useCreateServiceType, useUpdateServiceType } from "./queries";
import type { ServiceType } from "./types";

interface Form {
  name: string;
  defaultCurrency: string;
  requiredDocs: string[];
}

const formOf = (type: ServiceType | null): Form => ({
  name: type?.name ?? "",
  defaultCurrency: type?.defaultCurrency ?? "USD",
  requiredDocs: type ? [...type.requiredDocs] : ["passport"],
});

/** The known keys in their order, then any other key the type already lists. */
const keysOf = (type: ServiceType | null) => {
  const known = Object.keys(DOCUMENT_KEY_LABELS);
  return [...known, ...(type?.requiredDocs ?? []).filter((key) => !known.includes(key))];
};

/** A new service type (`type` null) or the editing of one; closes once the server accepts. */
export function ServiceTypeDialog({ type, onClose }: { type: ServiceType | null; onClose: () => void }) {
  const create = useCreateServiceType();
  const update = useUpdateServiceType();
  const [form, setForm] = useState<Form>(() => formOf(type));
  const [error, setError] = useState<string | undefined>();
  const saving = create.isPending || update.isPending;

  const toggle = (key: string, on: boolean) =>
    setForm((current) => ({
      ...current,
      // Kept in the order the boxes are shown.
      requiredDocs: keysOf(type).filter((k) => (k === key ? on : current.requiredDocs.includes(k))),
    }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    try {
      const input = BookingError.parseInput(ServiceTypeInput, form);
      if (type) await update.mutateAsync({ id: type.id, patch: input });
      else await create.mutateAsync(input);
      onClose();
    } catch (failure) {
      if (failure instanceof BookingError) setError(failure.fields.name ?? failure.message);
    }
  };

  return (
    <Modal
      open
      onClose={onClose}
      title={type ? `الخدمة: ${type.name}` : "خدمة جديدة"}
      footer={
        <>
          <Button onClick={onClose}>إلغاء</Button>
          <Button variant="primary" type="submit" form="service-type-form" disabled={saving}>
            حفظ
          </Button>
        </>
      }
    >
      <form id="service-type-form" noValidate onSubmit={(event) => void submit(event)}>
        <TextInput
          label="اسم الخدمة"
          autoFocus
          value={form.name}
          error={error}
          onChange={(event) => {
            const { value } = event.currentTarget;
            setForm((current) => ({ ...current, name: value }));
          }}
        />
        <CurrencySelect
          label="العملة الافتراضية"
          value={form.defaultCurrency}
          onChange={(code) => setForm((current) => ({ ...current, defaultCurrency: code }))}
        />
        <fieldset className="booking-docs">
          <legend>الأوراق المطلوبة من كل مسافر</legend>
          {keysOf(type).map((key) => (
            <label key={key} className="booking-docs__check">
              <input
                type="checkbox"
                checked={form.requiredDocs.includes(key)}
                onChange={(event) => toggle(key, event.currentTarget.checked)}
              />
              {documentLabel(key)}
            </label>
          ))}
        </fieldset>
      </form>
    </Modal>
  );
}
