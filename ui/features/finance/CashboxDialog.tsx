import { useState } from "react";
import { Button, Modal, Select, TextInput } from "../../kit";
import { BASE_CURRENCY, CashboxInput, UpdateCashboxInput, type CashboxType } from "../../shared/finance";
import { firstErrors } from "../../shared/validation";
import { financeApi } from "./api";
import { CASHBOX_TYPE_LABELS } from "./display";
import { CurrencySelect } from "./money";
import { useFinanceMutation } from "./queries";
import { currencyStep } from "./rules";
import type { Cashbox } from "./types";

const TYPE_OPTIONS = (["cash", "bank"] as const).map((t) => ({ value: t, label: CASHBOX_TYPE_LABELS[t] }));

/** Makes the cashbox's currency an active office currency, then creates the cashbox. */
async function createCashbox(input: CashboxInput) {
  const step = currencyStep(input.currency, await financeApi.currencies());
  if (step.kind === "activate") await financeApi.updateCurrency(step.code, { isActive: true });
  if (step.kind === "create") await financeApi.createCurrency(step.input);
  return financeApi.createCashbox(input);
}

const firstMessage = (error: import("zod").ZodError) => Object.values(firstErrors(error))[0] ?? "";

/** A new cashbox (`cashbox` null) or the name and type of an existing one. */
export function CashboxDialog({
  open,
  cashbox,
  onClose,
}: {
  open: boolean;
  cashbox: Cashbox | null;
  onClose: () => void;
}) {
  const [name, setName] = useState("");
  const [currency, setCurrency] = useState(BASE_CURRENCY);
  const [type, setType] = useState<CashboxType>("cash");
  const [error, setError] = useState("");
  const [shownFor, setShownFor] = useState<string | null>(null);
  const create = useFinanceMutation("createCashbox", createCashbox);
  const update = useFinanceMutation(
    "updateCashbox",
    ({ id, changes }: { id: string; changes: UpdateCashboxInput }) => financeApi.updateCashbox(id, changes),
  );
  const openedFor = open ? (cashbox?.id ?? "new") : null;
  if (openedFor !== shownFor) {
    setShownFor(openedFor);
    setName(cashbox?.name ?? "");
    setCurrency(cashbox?.currency ?? BASE_CURRENCY);
    setType(cashbox?.type ?? "cash");
    setError("");
  }

  const save = () => {
    if (cashbox) {
      const parsed = UpdateCashboxInput.safeParse({ name, type });
      if (!parsed.success) return setError(firstMessage(parsed.error));
      setError("");
      update.mutate({ id: cashbox.id, changes: parsed.data }, { onSuccess: onClose });
      return;
    }
    const parsed = CashboxInput.safeParse({ id: crypto.randomUUID(), name, currency, type });
    if (!parsed.success) return setError(firstMessage(parsed.error));
    setError("");
    create.mutate(parsed.data, { onSuccess: onClose });
  };

  return (
    <Modal
      open={open}
      onClose={onClose}
      title={cashbox ? `تعديل ${cashbox.name}` : "صندوق جديد"}
      footer={
        <>
          <Button onClick={onClose}>إلغاء</Button>
          <Button variant="primary" disabled={create.isPending || update.isPending} onClick={save}>
            حفظ
          </Button>
        </>
      }
    >
      <form
        className="form-stack"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <TextInput
          label="الاسم"
          value={name}
          error={error}
          onChange={(event) => setName(event.target.value)}
        />
        <CurrencySelect
          label="العملة"
          value={currency}
          onChange={setCurrency}
          disabled={cashbox !== null}
          hint={cashbox ? "عملة الصندوق لا تتغير" : undefined}
        />
        <Select
          label="النوع"
          options={TYPE_OPTIONS}
          value={type}
          onChange={(event) => setType(event.target.value as CashboxType)}
        />
      </form>
    </Modal>
  );
}
