import { useState } from "react";
import { Button, Modal, TextInput } from "../../kit";
import { ReverseVoucherInput, currencyLabel, formatAmount, voucherNumber } from "../../shared/finance";
import { firstErrors } from "../../shared/validation";
import { financeApi } from "./api";
import { VOUCHER_TYPE_LABELS } from "./display";
import { useFinanceMutation } from "./queries";
import type { Voucher } from "./types";

/** Records the reversal of `voucher` dated today by the server; closed while `voucher` is null. */
export function ReverseVoucherDialog({ voucher, onClose }: { voucher: Voucher | null; onClose: () => void }) {
  const [reason, setReason] = useState("");
  const [error, setError] = useState("");
  const [shownFor, setShownFor] = useState<string | null>(null);
  const reverse = useFinanceMutation("reverse", ({ id, reason }: { id: string; reason: string }) =>
    financeApi.reverse(id, { reason }),
  );
  // Opening it for another voucher starts afresh.
  if ((voucher?.id ?? null) !== shownFor) {
    setShownFor(voucher?.id ?? null);
    setReason("");
    setError("");
  }

  const submit = () => {
    if (!voucher) return;
    const parsed = ReverseVoucherInput.safeParse({ reason });
    if (!parsed.success) {
      setError(firstErrors(parsed.error).reason ?? "");
      return;
    }
    setError("");
    reverse.mutate({ id: voucher.id, reason: parsed.data.reason }, { onSuccess: onClose });
  };

  const amount = voucher
    ? `${formatAmount(voucher.amount, voucher.currency)} ${currencyLabel(voucher.currency)}`
    : "";
  return (
    <Modal
      open={voucher !== null}
      onClose={onClose}
      title="سند عكسي"
      footer={
        <>
          <Button onClick={onClose}>إلغاء</Button>
          <Button variant="danger" disabled={reverse.isPending} onClick={submit}>
            تسجيل السند العكسي
          </Button>
        </>
      }
    >
      {voucher && (
        <form
          className="form-stack"
          onSubmit={(event) => {
            event.preventDefault();
            submit();
          }}
        >
          <p>
            سيُسجَّل سند جديد بعكس السند {voucherNumber(voucher) ?? "—"} ({VOUCHER_TYPE_LABELS[voucher.type]}{" "}
            {amount}) بتاريخ اليوم. السند الأصلي يبقى كما هو.
            {voucher.transferPairId ? " هذا تحويل: سيُعكس طرفاه معاً." : ""}
          </p>
          <TextInput
            label="سبب العكس"
            value={reason}
            error={error}
            autoFocus
            onChange={(event) => setReason(event.target.value)}
          />
        </form>
      )}
    </Modal>
  );
}
