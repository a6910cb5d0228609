import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NetworkError } from "../../core/api";
import { getToasts } from "../../core/feature";
import { setSession } from "../../core/session";
import { renderRoutes, signedInAs } from "../../shell/testing";
import { setSupplierRepositoryForTests } from "./repository";
import { openLocalRepository, seedSuppliers, supplierInput } from "./testing";
import type { SupplierRepository } from "./types";

vi.mock("../../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/sync")>()),
  startSyncLoop: () => () => {},
}));

// The screens run against a real sql.js database; on a busy machine a whole flow takes a few seconds.
vi.setConfig({ testTimeout: 20_000 });

const MANAGER = ["suppliers.view", "suppliers.manage"];

let local: Awaited<ReturnType<typeof openLocalRepository>>;

async function useLocal() {
  local = await openLocalRepository();
  setSupplierRepositoryForTests(local.repository);
  return local.repository;
}

const toastTexts = () => getToasts().map((t) => `${t.tone}:${t.message}`);
const outboxCount = async () =>
  (await local.raw.select<{ n: number }>("SELECT count(*) AS n FROM _outbox"))[0].n;
const type = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });

beforeEach(() => signedInAs(MANAGER));
afterEach(() => {
  setSupplierRepositoryForTests(null);
  setSession(null);
});

describe("supplier list", () => {
  it("invites a manager to add the first supplier, and only a manager", async () => {
    await useLocal();
    const { unmount } = renderRoutes("/suppliers");
    expect(await screen.findByText("لا يوجد موردون بعد")).toBeInTheDocument();
    expect(screen.getByText("أضف شركات الطيران والفنادق والوكلاء اللي بتتعامل معهم")).toBeInTheDocument();
    expect(screen.getAllByRole("link", { name: "مورد جديد" })).toHaveLength(2);
    expect(screen.getByLabelText("بحث")).toHaveFocus();
    unmount();

    signedInAs(["suppliers.view"]);
    renderRoutes("/suppliers");
    expect(await screen.findByText("لا يوجد موردون بعد")).toBeInTheDocument();
    expect(screen.queryByRole("link", { name: "مورد جديد" })).toBeNull();
  });

  it("filters by text, type and status, back to page 1 each time, and opens a row", async () => {
    const repository = await useLocal();
    await seedSuppliers(local.raw, 60, (i) => `فندق ${String(i).padStart(2, "0")}`);
    const agent = await repository.create(
      supplierInput({ name: "الأمل للسياحة", contactName: "سامر", country: "تركيا", currency: "EUR" }),
    );
    const stopped = await repository.create(supplierInput({ name: "بيت الضيافة", phone: "011-555-1234" }));
    await repository.deactivate(stopped.id);
    const { router } = renderRoutes("/suppliers");

    expect(await screen.findByText("صفحة 1 من 2 · 61 مورد")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "التالي" }));
    expect(await screen.findByText("صفحة 2 من 2 · 61 مورد")).toBeInTheDocument();

    fireEvent.change(screen.getByLabelText("النوع"), { target: { value: "agent" } });
    const row = (await screen.findByText("الأمل للسياحة")).closest("tr")!;
    expect(within(row).getByText("وكيل")).toHaveClass("ui-chip--accent");
    expect(within(row).getByText("🇹🇷 تركيا")).toBeInTheDocument();
    expect(within(row).getByText("🇪🇺 يورو")).toBeInTheDocument();
    expect(screen.queryByText(/صفحة/)).toBeNull();

    fireEvent.change(screen.getByLabelText("بحث"), { target: { value: "1234" } });
    expect(await screen.findByText("ما في نتائج")).toBeInTheDocument();
    expect(screen.getByText("جرّب كلمة تانية أو نوع تاني")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("النوع"), { target: { value: "" } });
    fireEvent.click(screen.getByLabelText("إظهار الموقوفين"));
    const stoppedRow = (await screen.findByText("بيت الضيافة")).closest("tr")!;
    expect(within(stoppedRow).getByText("موقوف")).toHaveClass("ui-chip--neutral");
    expect(router.state.location.search).toBe("?q=1234&inactive=1");

    fireEvent.change(screen.getByLabelText("بحث"), { target: { value: "امل" } });
    fireEvent.click(await screen.findByText("الأمل للسياحة"));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/suppliers/${agent.id}`));
  });

  it("shows a failed read with a retry, never the empty list", async () => {
    let fail = true;
    const repository = await useLocal();
    setSupplierRepositoryForTests({
      ...repository,
      list: async (...args) => (fail ? Promise.reject(new NetworkError(null)) : repository.list(...args)),
    });
    renderRoutes("/suppliers");
    expect(await screen.findByText("تعذّر تحميل الموردين")).toBeInTheDocument();
    expect(screen.getByText("تعذّر الاتصال بالخادم")).toBeInTheDocument();
    expect(screen.queryByText("لا يوجد موردون بعد")).toBeNull();
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "إعادة المحاولة" }));
    expect(await screen.findByText("لا يوجد موردون بعد")).toBeInTheDocument();
  });
});

describe("new supplier", () => {
  it("refuses a user who may not manage suppliers", async () => {
    signedInAs(["suppliers.view"]);
    await useLocal();
    renderRoutes("/suppliers/new");
    expect(await screen.findByText("ما عندك صلاحية إدارة الموردين")).toBeInTheDocument();
    expect(screen.queryByRole("heading")).toBeNull();
  });

  it("asks for a phone or an e-mail under both, clears both at once, saves and opens the details", async () => {
    await useLocal();
    const { router } = renderRoutes("/suppliers/new");
    expect(await screen.findByRole("heading", { name: "مورد جديد" })).toBeInTheDocument();
    expect(screen.getByLabelText("اسم المورد")).toHaveFocus();
    fireEvent.click(screen.getByRole("button", { name: "حفظ المورد" }));
    expect(await screen.findByText("اسم المورد حرفين على الأقل")).toBeInTheDocument();
    expect(screen.getByText("اختر نوع المورد")).toBeInTheDocument();
    expect(screen.getAllByText("أدخل الهاتف أو البريد الإلكتروني")).toHaveLength(2);
    expect(screen.getByLabelText("اسم المورد")).toHaveFocus();

    type("البريد الإلكتروني", "Info@Amal.SY");
    expect(screen.queryByText("أدخل الهاتف أو البريد الإلكتروني")).toBeNull();
    type("البريد الإلكتروني", "");
    expect(screen.getAllByText("أدخل الهاتف أو البريد الإلكتروني")).toHaveLength(2);
    type("الهاتف", "011 223 3445");
    expect(screen.queryByText("أدخل الهاتف أو البريد الإلكتروني")).toBeNull();

    type("اسم المورد", "  الأمل للسياحة ");
    type("النوع", "agent");
    fireEvent.click(screen.getByRole("button", { name: "حفظ المورد" }));
    await waitFor(() => expect(router.state.location.pathname).toMatch(/^\/suppliers\/[0-9a-f-]+$/));
    expect(toastTexts()).toContain("ok:تمت إضافة المورد");
    expect(await screen.findByRole("heading", { name: /الأمل للسياحة/ })).toBeInTheDocument();
    const [stored] = (await local.repository.list({})).items;
    expect(stored).toMatchObject({
      name: "الأمل للسياحة",
      phone: "0112233445",
      currency: "USD",
      email: null,
    });
  });

  it("puts a refused name beside the name field, without a bad toast", async () => {
    const repository = await useLocal();
    await repository.create(supplierInput({ name: "شركه الامل" }));
    const { router } = renderRoutes("/suppliers/new");
    await screen.findByLabelText("اسم المورد");
    type("اسم المورد", "شركة الأمل");
    type("النوع", "airline");
    type("البريد الإلكتروني", "a@b.co");
    fireEvent.click(screen.getByRole("button", { name: "حفظ المورد" }));
    expect(await screen.findByText("يوجد مورد بنفس الاسم")).toBeInTheDocument();
    await waitFor(() => expect(screen.getByLabelText("اسم المورد")).toHaveFocus());
    expect(toastTexts().filter((t) => t.startsWith("bad:"))).toEqual([]);
    expect(router.state.location.pathname).toBe("/suppliers/new");
    type("اسم المورد", "شركة الأمل الجديدة");
    expect(screen.queryByText("يوجد مورد بنفس الاسم")).toBeNull();
  });
});

describe("supplier details and edit", () => {
  it("shows the record, its statement link, and deactivates and reactivates it", async () => {
    const repository = await useLocal();
    const supplier = await repository.create(
      supplierInput({
        name: "فندق الشام",
        type: "hotel",
        email: "info@sham.sy",
        country: "الأردن",
        currency: "JOD",
        notes: "دفع شهري",
      }),
    );
    renderRoutes(`/suppliers/${supplier.id}`);
    const heading = await screen.findByRole("heading", { name: /فندق الشام/ });
    expect(within(heading).getByText("فندق")).toHaveClass("ui-chip--accent");
    expect(screen.getByRole("link", { name: "كشف الحساب" })).toHaveAttribute(
      "href",
      `/finance/balances?supplier=${supplier.id}`,
    );
    expect(screen.getByRole("link", { name: "تعديل" })).toHaveAttribute(
      "href",
      `/suppliers/${supplier.id}/edit`,
    );
    expect(screen.getByRole("link", { name: "info@sham.sy" })).toHaveAttribute("href", "mailto:info@sham.sy");
    expect(screen.getByText("🇯🇴 الأردن")).toBeInTheDocument();
    expect(screen.getByText("(JOD)")).toHaveClass("muted");
    expect(screen.getByText("دفع شهري")).toBeInTheDocument();
    expect(screen.getByText("—")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "إيقاف" }));
    const dialog = await screen.findByRole("dialog", { name: "إيقاف المورد" });
    expect(
      within(dialog).getByText(
        "بدك توقف فندق الشام؟ ما رح يطلع بالقوائم بعد هلق، بس ما بينحذف: حجوزاته وسنداته القديمة بتضل باسمه، وفيك ترجّعه بأي وقت.",
      ),
    ).toBeInTheDocument();
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "إيقاف" })));
    expect(
      await screen.findByText(
        "هذا المورد موقوف: ما بيطلع بقوائم الحجز وسندات الدفع، بس حجوزاته القديمة بتضل باسمه.",
      ),
    ).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(within(heading).getByText("موقوف")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "إيقاف" })).toBeNull();
    expect(toastTexts()).toContain("ok:تم تحديث حالة المورد");
    expect(await repository.options()).toEqual([]);

    fireEvent.click(screen.getByRole("button", { name: "إعادة التفعيل" }));
    expect(await screen.findByRole("button", { name: "إيقاف" })).toBeInTheDocument();
    expect((await repository.get(supplier.id))?.isActive).toBe(true);
  });

  it("raises a bad toast when a status change fails for want of the server", async () => {
    const repository = await useLocal();
    const supplier = await repository.create(supplierInput());
    await repository.deactivate(supplier.id);
    setSupplierRepositoryForTests({
      ...repository,
      activate: () => Promise.reject(new NetworkError(null)),
    } satisfies SupplierRepository);
    renderRoutes(`/suppliers/${supplier.id}`);
    fireEvent.click(await screen.findByRole("button", { name: "إعادة التفعيل" }));
    await waitFor(() => expect(toastTexts()).toContain("bad:تعذّر الاتصال بالخادم"));
  });

  it("says when the supplier is missing, on its page and on its edit page", async () => {
    await useLocal();
    for (const path of ["/suppliers/00000000-0000-4000-8000-00000000ffff", "/suppliers/missing/edit"]) {
      const { unmount } = renderRoutes(path);
      expect(await screen.findByText("المورد غير موجود")).toBeInTheDocument();
      expect(screen.getByRole("link", { name: "رجوع للقائمة" })).toHaveAttribute("href", "/suppliers");
      unmount();
    }
  });

  it("edits: nothing written when nothing changed, only the change otherwise, cancel goes back", async () => {
    const repository = await useLocal();
    const supplier = await repository.create(supplierInput({ email: "a@b.co" }));
    await local.raw.execute("DELETE FROM _outbox");
    const { router } = renderRoutes(`/suppliers/${supplier.id}/edit`);
    expect(await screen.findByRole("heading", { name: "تعديل: شركة الأمل" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "حفظ التعديلات" }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/suppliers/${supplier.id}`));
    expect(await outboxCount()).toBe(0);

    await act(() => router.navigate(`/suppliers/${supplier.id}/edit`));
    type("الهاتف", "");
    type("البريد الإلكتروني", "");
    fireEvent.click(await screen.findByRole("button", { name: "حفظ التعديلات" }));
    expect(await screen.findAllByText("أدخل الهاتف أو البريد الإلكتروني")).toHaveLength(2);
    type("البريد الإلكتروني", "sales@amal.sy");
    fireEvent.click(screen.getByRole("button", { name: "حفظ التعديلات" }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/suppliers/${supplier.id}`));
    expect(toastTexts()).toContain("ok:تم حفظ التعديلات");
    expect(await repository.get(supplier.id)).toMatchObject({ phone: null, email: "sales@amal.sy" });
    expect(await outboxCount()).toBe(1);

    await act(() => router.navigate(`/suppliers/${supplier.id}/edit`));
    fireEvent.click(await screen.findByRole("button", { name: "إلغاء" }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/suppliers/${supplier.id}`));
  });
});
