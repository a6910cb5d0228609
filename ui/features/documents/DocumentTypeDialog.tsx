import { useState, type FormEvent } from "react";
import { Button, Modal, TextInput } from "../../kit";
import { DocumentTypeInput, UpdateDocumentTypeInput } from "../../shared/documents";
import type { FieldErrors } from "../../shared/validation";
import { DocumentError } from "./errors";
import { useCreateDocumentType, useUpdateDocumentType } from "./queries";
import type { DocumentType } from "./types";

interface Form {
  key: string;
  name: string;
  description: string;
  hasExpiry: boolean;
  isImage: boolean;
}

const formOf = (type: DocumentType | null): Form => ({
  key: type?.key ?? "",
  name: type?.name ?? "",
  description: type?.description ?? "",
  hasExpiry: type?.hasExpiry ?? false,
  isImage: type?.isImage ?? true,
});

/** A new type (`type` null) or the editing of one; closes once the server accepts. */
export function DocumentTypeDialog({ type, onClose }: { type: DocumentType | null; onClose: () => void }) {
  const create = useCreateDocumentType();
  const update = useUpdateDocumentType();
  const [form, setForm] = useState<Form>(() => formOf(type));
  const [errors, setErrors] = useState<FieldErrors>({});
  const saving = create.isPending || update.isPending;
  const set = <K extends keyof Form>(field: K, value: Form[K]) => setForm((f) => ({ ...f, [field]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const { key, ...fields } = form;
    try {
      if (type) {
        const input = DocumentError.parseInput(UpdateDocumentTypeInput, fields);
        await update.mutateAsync({ id: type.id, input });
      } else {
        await create.mutateAsync(DocumentError.parseInput(DocumentTypeInput, { key, ...fields }));
      }
      onClose();
    } catch (error) {
      setErrors(error instanceof DocumentError ? error.fields : {});
    }
  };

  return (
    <Modal
      open
      onClose={onClose}
      title={type ? `تعديل ${type.name}` : "نوع ورقة جديد"}
      footer={
        <>
          <Button onClick={onClose}>إلغاء</Button>
          <Button variant="primary" type="submit" form="document-type-form" disabled={saving}>
            حفظ
          </Button>
        </>
      }
    >
      <form
        id="document-type-form"
        className="doc-type-form"
        onSubmit={(event) => void submit(event)}
        noValidate
      >
        <TextInput
          label="المفتاح"
          dir="ltr"
          placeholder="work_permit"
          value={form.key}
          disabled={type != null}
          hint={type ? "المفتاح لا يتغير: الحجوزات تشير إليه" : "أحرف إنكليزية صغيرة وأرقام و _"}
          error={errors.key}
          onChange={(event) => set("key", event.target.value)}
        />
        <TextInput
          label="الاسم"
          value={form.name}
          error={errors.name}
          onChange={(event) => set("name", event.target.value)}
        />
        <TextInput
          label="وصف"
          optional
          value={form.description}
          error={errors.description}
          onChange={(event) => set("description", event.target.value)}
        />
        <label className="doc-type-form__check">
          <input
            type="checkbox"
            checked={form.hasExpiry}
            onChange={(event) => set("hasExpiry", event.target.checked)}
          />
          لها تاريخ انتهاء (مثل الجواز والتأشيرة)
        </label>
        <label className="doc-type-form__check">
          <input
            type="checkbox"
            checked={form.isImage}
            onChange={(event) => set("isImage", event.target.checked)}
          />
          صورة (تُعرض كصورة وتُصغَّر قبل الحفظ)
        </label>
      </form>
    </Modal>
  );
}
