import { onlineManager, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NetworkError } from "../../core/api";
import { setSession } from "../../core/session";
import { createQueryClient } from "../../shell/queryClient";
import { renderRoutes, signedInAs } from "../../shell/testing";
import { getToasts } from "../../core/feature";
import { setTravelerRepositoryForTests } from "./repository";
import { openLocalRepository, seedTravelers, travelerInput } from "./testing";
import { TravelerPicker } from "./TravelerPicker";
import type { TravelerRepository } from "./types";

vi.mock("../../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/sync")>()),
  startSyncLoop: () => () => {},
}));

// The screens run against a real sql.js database; on a busy machine a whole flow takes a few seconds.
vi.setConfig({ testTimeout: 20_000 });

let local: Awaited<ReturnType<typeof openLocalRepository>>;

async function useLocal(deps: Parameters<typeof openLocalRepository>[0] = {}) {
  local = await openLocalRepository(deps);
  setTravelerRepositoryForTests(local.repository);
  return local.repository;
}

const toastTexts = () => getToasts().map((t) => `${t.tone}:${t.message}`);
const outboxCount = async () =>
  (await local.raw.select<{ n: number }>("SELECT count(*) AS n FROM _outbox"))[0].n;

beforeEach(() => signedInAs(["*"]));
afterEach(() => {
  setTravelerRepositoryForTests(null);
  setSession(null);
  localStorage.clear();
  vi.useRealTimers();
  onlineManager.setOnline(true);
});

describe("traveller list", () => {
  it("numbers rows across pages and pages through 101 travellers", async () => {
    await useLocal();
    await seedTravelers(local.raw, 101, (i) => `مسافر رقم${String(i).padStart(3, "0")}`);
    renderRoutes("/travelers");
    expect(await screen.findByText("صفحة 1 من 3 · 101 مسافر")).toBeInTheDocument();
    const next = screen.getByRole("button", { name: "التالي" });
    expect(screen.getByRole("button", { name: "السابق" })).toBeDisabled();
    fireEvent.click(next);
    await screen.findByText("صفحة 2 من 3 · 101 مسافر");
    fireEvent.click(next);
    await screen.findByText("صفحة 3 من 3 · 101 مسافر");
    await screen.findByText("مسافر رقم100");
    const rows = screen.getAllByRole("row");
    expect(rows).toHaveLength(2);
    expect(within(rows[1]).getByText("101")).toBeInTheDocument();
    expect(next).toBeDisabled();
  });

  it("searches after a pause, keeps q in the address and says when nothing matches", async () => {
    const repository = await useLocal();
    await repository.create(travelerInput());
    const { router } = renderRoutes("/travelers?q=احمد");
    const box = await screen.findByRole("searchbox", { name: "بحث عن مسافر" });
    expect(box).toHaveValue("احمد");
    expect(box).toHaveFocus();
    expect(await screen.findByText("محمد أحمد")).toBeInTheDocument();
    fireEvent.change(box, { target: { value: " سمير " } });
    expect(await screen.findByText("ما في نتائج")).toBeInTheDocument();
    expect(screen.getByText('ما لقينا مسافر يطابق "سمير"')).toBeInTheDocument();
    expect(router.state.location.search).toBe(`?q=${encodeURIComponent("سمير")}`);
    fireEvent.click(screen.getByRole("button", { name: "مسح البحث" }));
    await waitFor(() => expect(router.state.location.search).toBe(""));
    expect(await screen.findByText("محمد أحمد")).toBeInTheDocument();
  });

  it("shows the empty list, the duplicate banner and the chips", async () => {
    const repository = await useLocal();
    renderRoutes("/travelers");
    expect(await screen.findByText("لا يوجد مسافرون بعد")).toBeInTheDocument();
    expect(screen.getByText("أضف أول مسافر")).toBeInTheDocument();

    const master = await repository.create(travelerInput());
    const dup = await repository.create(
      travelerInput({ fullName: "محمد أحمد الثاني", passportNo: "X1234567" }),
    );
    await local.raw.execute(
      "UPDATE travelers SET duplicate_of = $1, passport_no = 'N01234567' WHERE id = $2",
      [master.id, dup.id],
    );
    renderRoutes("/travelers");
    expect(await screen.findByText("سجلات مكررة بانتظار الدمج (1)")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "محمد أحمد الثاني (N01234567)" })).toHaveAttribute(
      "href",
      `/travelers/${dup.id}`,
    );
    expect(screen.getAllByText("مكرر")).toHaveLength(1);
  });

  it("shows the read failure with a retry", async () => {
    const failing = { search: async () => Promise.reject(new Error("boom")), duplicates: async () => [] };
    setTravelerRepositoryForTests(failing as unknown as TravelerRepository);
    renderRoutes("/travelers");
    expect(await screen.findByText("تعذّر تحميل المسافرين")).toBeInTheDocument();
    expect(screen.getByText("حدث خطأ غير متوقع: boom")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "إعادة المحاولة" })).toBeInTheDocument();
  });

  it("says it is loading while a search runs offline, then shows the failure instead of the earlier rows", async () => {
    const repository = await useLocal();
    await repository.create(travelerInput());
    let failSearch: (error: Error) => void = () => {};
    setTravelerRepositoryForTests({
      ...repository,
      search: (q, page, size) =>
        q ? new Promise((_, reject) => (failSearch = reject)) : repository.search(q, page, size),
    });
    renderRoutes("/travelers");
    await screen.findByText("محمد أحمد");
    onlineManager.setOnline(false);
    fireEvent.change(screen.getByRole("searchbox", { name: "بحث عن مسافر" }), { target: { value: "سمير" } });
    expect(await screen.findByText("جارٍ التحميل…")).toBeInTheDocument();
    expect(screen.getByText("محمد أحمد")).toBeInTheDocument();
    act(() => failSearch(new NetworkError(new TypeError("Failed to fetch"))));
    expect(await screen.findByText("تعذّر تحميل المسافرين")).toBeInTheDocument();
    expect(screen.queryByText("محمد أحمد")).toBeNull();
    expect(screen.queryByText("جارٍ التحميل…")).toBeNull();
  });
});

describe("new traveller", () => {
  it("refuses a user without the permission", async () => {
    signedInAs(["travelers.view"]);
    await useLocal();
    renderRoutes("/travelers/new");
    expect(await screen.findByText("ما عندك صلاحية إضافة مسافرين")).toBeInTheDocument();
  });

  it("shows the field messages, then saves and opens the documents page", async () => {
    await useLocal();
    const { router } = renderRoutes("/travelers/new");
    const save = await screen.findByRole("button", { name: "حفظ ومتابعة للأوراق" });
    fireEvent.click(save);
    expect(await screen.findByText("الاسم الكامل كلمتين على الأقل")).toBeInTheDocument();
    expect(screen.getByText("تاريخ الميلاد مطلوب")).toBeInTheDocument();
    expect(screen.getByLabelText("الاسم الكامل")).toHaveFocus();

    const type = (label: string, value: string) =>
      fireEvent.change(screen.getByLabelText(label), { target: { value } });
    type("الاسم الكامل", "  سمير   خليل ");
    type("اسم الأب", "خليل");
    type("اسم الأم", "ليلى");
    type("الموبايل", "0944123456");
    type("تاريخ الميلاد", "01/05/1990");
    type("العنوان", "حلب");
    type("رقم الجواز", "ab123456");
    type("انتهاء الجواز", "01/01/2099");
    expect(screen.getByText(/^العمر: \d+ سنة$/)).toBeInTheDocument();
    fireEvent.click(save);
    await waitFor(() =>
      expect(router.state.location.pathname).toMatch(/^\/travelers\/[0-9a-f-]+\/documents$/),
    );
    expect(toastTexts()).toContain("ok:تمت إضافة المسافر");
    const [stored] = (await local.repository.search()).items;
    expect(stored).toMatchObject({
      fullName: "سمير خليل",
      passportNo: "AB123456",
      nationality: "SYR",
      birthDate: "1990-05-01",
      passportExpiry: "2099-01-01",
    });
  });

  it("puts a passport refusal beside the passport field", async () => {
    const repository = await useLocal();
    await repository.create(travelerInput({ passportNo: "AB123456" }));
    renderRoutes("/travelers/new");
    const type = (label: string, value: string) =>
      fireEvent.change(screen.getByLabelText(label), { target: { value } });
    await screen.findByLabelText("الاسم الكامل");
    type("الاسم الكامل", "سمير خليل");
    type("اسم الأب", "خليل");
    type("اسم الأم", "ليلى");
    type("الموبايل", "0944123456");
    type("تاريخ الميلاد", "1990-05-01");
    type("العنوان", "حلب");
    type("رقم الجواز", "AB123456");
    type("انتهاء الجواز", "2099-01-01");
    fireEvent.click(screen.getByRole("button", { name: "حفظ ومتابعة للأوراق" }));
    expect(await screen.findByText("رقم الجواز مسجّل لمسافر آخر بالمكتب")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByLabelText("رقم الجواز")).toHaveFocus());
    expect(toastTexts().filter((t) => t.startsWith("bad:"))).toEqual([]);
  });
});

describe("traveller details", () => {
  it("shows the record with its strip, edits without writing when nothing changed, and deletes", async () => {
    const repository = await useLocal();
    const traveler = await repository.create(travelerInput({ notes: "يحتاج فيزا" }));
    await local.raw.execute("DELETE FROM _outbox");
    const { router } = renderRoutes(`/travelers/${traveler.id}`);
    expect(await screen.findByRole("heading", { name: /محمد أحمد/ })).toBeInTheDocument();
    expect(screen.getByLabelText("شريط MRZ توضيحي").textContent).toMatch(/^P<SYRAHMD<<MHMD</);
    expect(screen.getByText("يحتاج فيزا")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "حجز جديد" })).toHaveAttribute(
      "href",
      `/bookings/new?traveler=${traveler.id}`,
    );

    fireEvent.click(screen.getByRole("button", { name: "تعديل" }));
    expect(screen.getByRole("heading", { name: "تعديل: محمد أحمد" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "حفظ التعديلات" }));
    expect(await screen.findByRole("button", { name: "تعديل" })).toBeInTheDocument();
    expect(await outboxCount()).toBe(0);

    fireEvent.click(screen.getByRole("button", { name: "تعديل" }));
    fireEvent.change(screen.getByLabelText("الموبايل"), { target: { value: "0999888777" } });
    fireEvent.click(screen.getByRole("button", { name: "حفظ التعديلات" }));
    expect(await screen.findByText("0999888777")).toBeInTheDocument();
    expect(toastTexts()).toContain("ok:تم حفظ التعديلات");
    expect(await outboxCount()).toBe(1);

    fireEvent.click(screen.getByRole("button", { name: "حذف" }));
    const dialog = await screen.findByRole("dialog", { name: "حذف المسافر" });
    expect(
      within(dialog).getByText("بدك تحذف ملف محمد أحمد؟ حجوزاته وسنداته القديمة بتضل محفوظة باسمه."),
    ).toBeInTheDocument();
    const reads = vi.spyOn(repository, "get");
    fireEvent.click(within(dialog).getByRole("button", { name: "حذف" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/travelers"));
    expect(toastTexts()).toContain("ok:تم حذف المسافر");
    expect(reads).not.toHaveBeenCalledWith(traveler.id);
    expect(await repository.summaries([traveler.id])).toHaveLength(1);
  });

  it("edits a traveller whose passport has expired without touching the expiry", async () => {
    const repository = await useLocal();
    const traveler = await repository.create(travelerInput());
    await local.raw.execute("UPDATE travelers SET passport_expiry = '2001-01-01'");
    renderRoutes(`/travelers/${traveler.id}`);
    expect((await screen.findAllByText("الجواز منتهي")).length).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole("button", { name: "تعديل" }));
    fireEvent.change(screen.getByLabelText("العنوان"), { target: { value: "حمص" } });
    fireEvent.click(screen.getByRole("button", { name: "حفظ التعديلات" }));
    expect(await screen.findByText("حمص")).toBeInTheDocument();
  });

  it("says when the traveller is missing", async () => {
    await useLocal();
    renderRoutes("/travelers/00000000-0000-4000-8000-00000000ffff");
    expect(await screen.findByText("المسافر غير موجود")).toBeInTheDocument();
    expect(screen.getByText("ممكن يكون انحذف أو اندمج بسجل تاني")).toBeInTheDocument();
  });

  it("flags a duplicate, names its master and merges it", async () => {
    const merged = vi.fn();
    const repository = await useLocal({
      mergeOnServer: async (id, intoId) => {
        merged(id, intoId);
        return (await local.repository.get(intoId))!;
      },
    });
    const master = await repository.create(travelerInput());
    const dup = await repository.create(travelerInput({ passportNo: "X1234567" }));
    await local.raw.execute("UPDATE travelers SET duplicate_of = $1 WHERE id = $2", [master.id, dup.id]);
    const { router } = renderRoutes(`/travelers/${dup.id}`);
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByText("هذا السجل مكرر")).toBeInTheDocument();
    expect(await within(alert).findByRole("link", { name: "محمد أحمد" })).toHaveAttribute(
      "href",
      `/travelers/${master.id}`,
    );
    fireEvent.click(within(alert).getByRole("button", { name: "دمج بالسجل الأصلي" }));
    const dialog = await screen.findByRole("dialog", { name: "دمج السجل المكرر" });
    const reads = vi.spyOn(repository, "get");
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "دمج" })));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/travelers/${master.id}`));
    await screen.findByRole("heading", { name: /محمد أحمد/ });
    expect(reads).not.toHaveBeenCalledWith(dup.id);
    expect(merged).toHaveBeenCalledWith(dup.id, master.id);
    expect(toastTexts()).toContain("ok:تم دمج السجل المكرر");
  });
});

describe("traveller picker", () => {
  function Harness({ onChange }: { onChange: (id: string) => void }) {
    const [value, setValue] = useState<string | null>(null);
    return (
      <TravelerPicker
        value={value}
        onChange={(id) => {
          onChange(id);
          setValue(id);
        }}
      />
    );
  }

  it("searches from two characters, moves with the arrows, chooses with Enter and changes back", async () => {
    const repository = await useLocal();
    const first = await repository.create(travelerInput({ fullName: "سامر خليل", passportNo: "S1234567" }));
    const second = await repository.create(travelerInput({ fullName: "سامي حداد", passportNo: "S7654321" }));
    const chosen = vi.fn();
    render(
      <QueryClientProvider client={createQueryClient()}>
        <Harness onChange={chosen} />
      </QueryClientProvider>,
    );
    const box = screen.getByRole("combobox");
    expect(box).toHaveAttribute("placeholder", "اكتب حرفين من الاسم أو الموبايل أو الجواز");
    fireEvent.change(box, { target: { value: "س" } });
    expect(screen.queryByRole("listbox")).toBeNull();
    fireEvent.change(box, { target: { value: "سام" } });
    const options = await screen.findAllByRole("option");
    expect(options.map((o) => o.textContent)).toEqual([
      "سامر خليلS1234567 · 0944123456",
      "سامي حدادS7654321 · 0944123456",
    ]);
    fireEvent.keyDown(box, { key: "ArrowDown" });
    fireEvent.keyDown(box, { key: "Enter" });
    expect(chosen).toHaveBeenCalledWith(second.id);
    expect(await screen.findByText("سامي حداد")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "تغيير" }));
    expect(screen.getByRole("combobox")).toHaveFocus();
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "خليل" } });
    fireEvent.click(await screen.findByRole("option"));
    expect(chosen).toHaveBeenLastCalledWith(first.id);
    fireEvent.click(screen.getByRole("button", { name: "تغيير" }));
    fireEvent.click(screen.getByRole("button", { name: "إلغاء" }));
    expect(await screen.findByText("سامر خليل")).toBeInTheDocument();
  });
});
