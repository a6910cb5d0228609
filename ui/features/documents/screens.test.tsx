import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getToasts } from "../../core/feature";
import { setSession } from "../../core/session";
import { renderRoutes, signedInAs } from "../../shell/testing";
import { setDocumentRepositoryForTests } from "./repository";
import { FakeDocumentServer, TRAVELER, openLocalDocuments, pdf } from "./testing";
import type { DocumentRepository, DocumentType } from "./types";

vi.mock("../../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/sync")>()),
  startSyncLoop: () => () => {},
}));

vi.setConfig({ testTimeout: 20_000 });

const PAGE = `/travelers/${TRAVELER}/documents`;
const toastTexts = () => getToasts().map((t) => `${t.tone}:${t.message}`);
const cardOf = async (name: string) => (await screen.findByRole("heading", { name })).closest("article")!;
const chooseFile = (card: HTMLElement, file: File) =>
  fireEvent.change(card.querySelector('input[type="file"]')!, { target: { files: [file] } });
const pdfFile = (size = 4) => new File([pdf(size).bytes], "scan.PDF");

let server: FakeDocumentServer;
beforeEach(() => {
  server = new FakeDocumentServer();
  // The traveller's name and passport come from the server in the browser mode.
  vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) =>
    String(input).includes("/travelers/")
      ? Response.json({ id: TRAVELER, fullName: "سامي خليل", passportNo: "N7654321", mobile: "0944000000" })
      : server.fetch(input, init),
  );
  signedInAs(["*"]);
});
afterEach(() => {
  setDocumentRepositoryForTests(null);
  setSession(null);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function useLocal(online = { value: true }) {
  const local = await openLocalDocuments({ isOnline: () => online.value });
  setDocumentRepositoryForTests(local.repository);
  return local;
}

describe("traveller documents page", () => {
  it("shows a card per type with its slot status, and keeps a chosen file on the device", async () => {
    const { repository } = await useLocal();
    renderRoutes(`${PAGE}?required=passport,visa`);
    expect(
      await screen.findByRole("heading", { name: /أوراق سامي خليل/ }, { timeout: 15_000 }),
    ).toHaveTextContent("N7654321");
    expect(screen.getByRole("link", { name: "ملف المسافر" })).toHaveAttribute(
      "href",
      `/travelers/${TRAVELER}`,
    );
    const names = screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent);
    expect(names).toEqual([
      "صورة الجواز",
      "صورة شخصية",
      "الهوية الشخصية",
      "مستند التأشيرة",
      "التأشيرة",
      "التذكرة",
      "سداد إنجاز",
    ]);
    const passport = await cardOf("صورة الجواز");
    expect(within(passport).getByText("مطلوب")).toBeInTheDocument();
    expect(passport).toHaveClass("doc-card--required");
    expect(within(await cardOf("صورة شخصية")).getByText("فاضي")).toBeInTheDocument();
    expect(within(passport).getByText("اسحب الملف هنا أو اضغط للاختيار")).toBeInTheDocument();

    fireEvent.change(within(passport).getByLabelText(/تاريخ الانتهاء/), { target: { value: "2031-01-02" } });
    chooseFile(passport, pdfFile(2048));
    expect(await within(passport).findByText("على الجهاز")).toBeInTheDocument();
    expect(within(passport).getByText("2 KB")).toBeInTheDocument();
    expect(within(passport).getByText("استبدال: اسحب ملفاً جديداً أو اضغط")).toBeInTheDocument();
    expect(await within(passport).findByRole("link", { name: "فتح الملف (PDF)" })).toHaveAttribute(
      "href",
      expect.stringMatching(/^blob:/),
    );
    const [stored] = await repository.list(TRAVELER);
    expect(stored).toMatchObject({ typeKey: "passport", expiryDate: "2031-01-02", mime: "application/pdf" });
    expect(toastTexts()).toEqual([]);
  });

  it("refuses a file of another type with its toast and stores nothing", async () => {
    const { repository } = await useLocal();
    renderRoutes(PAGE);
    chooseFile(await cardOf("صورة شخصية"), new File(["x"], "IMG_1.heic", { type: "image/heic" }));
    await waitFor(() => expect(toastTexts()).toContain("bad:الملف لازم يكون صورة (JPG, PNG, WEBP) أو PDF"));
    expect(await repository.list(TRAVELER)).toEqual([]);
  });

  it("shows expiry, failure with its error and retry, and deletes after the confirmation", async () => {
    const { raw, repository } = await useLocal();
    await repository.add({
      travelerId: TRAVELER,
      typeKey: "visa",
      expiryDate: "2020-01-01",
      file: pdf(),
    });
    await raw.execute("UPDATE document_files SET attempts = 5, last_error = 'رفع الملف فشل (500)'");
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    renderRoutes(PAGE);
    const card = await cardOf("التأشيرة");
    expect(await within(card).findByText("فشل الرفع")).toBeInTheDocument();
    expect(within(card).getByText("منتهية")).toBeInTheDocument();
    expect(within(card).getByText("رفع الملف فشل (500)")).toBeInTheDocument();

    fireEvent.click(within(card).getByRole("button", { name: "أعد المحاولة" }));
    expect(await within(card).findByText("على الجهاز")).toBeInTheDocument();
    expect(within(card).queryByRole("button", { name: "أعد المحاولة" })).toBeNull();

    fireEvent.change(within(card).getByLabelText(/تاريخ الانتهاء/), { target: { value: "2032-03-04" } });
    await waitFor(() => expect(toastTexts()).toContain("ok:تم حفظ تاريخ الانتهاء"));
    expect((await repository.list(TRAVELER))[0].expiryDate).toBe("2032-03-04");
    await waitFor(() => expect(within(card).queryByText("منتهية")).toBeNull());

    fireEvent.click(within(card).getByRole("button", { name: "حذف" }));
    expect(confirm).toHaveBeenCalledWith("حذف التأشيرة؟");
    expect(await within(card).findByText("فاضي")).toBeInTheDocument();
    expect(toastTexts()).toContain("ok:تم حذف الورقة");
    expect(await repository.list(TRAVELER)).toEqual([]);
  });

  it("tells where a preview cannot come from, and warns while offline", async () => {
    const online = { value: true };
    const { db, repository } = await useLocal(online);
    const pulled = async (typeKey: string, uploadStatus: string) => {
      const doc = await repository.add({ travelerId: TRAVELER, typeKey, expiryDate: null, file: pdf() });
      await db.execute("UPDATE documents SET upload_status = $1 WHERE id = $2", [uploadStatus, doc.id]);
      await db.execute("DELETE FROM document_files WHERE document_id = $1", [doc.id]);
    };
    await pulled("passport", "pending");
    await pulled("photo", "uploaded");
    online.value = false;
    vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    renderRoutes(PAGE);
    expect(
      await screen.findByText("بدون إنترنت: الملفات بتنحفظ على الجهاز وبترتفع لحالها"),
    ).toBeInTheDocument();
    const passport = await cardOf("صورة الجواز");
    expect(await within(passport).findByText("بانتظار رفعه من جهاز آخر")).toBeInTheDocument();
    expect(await within(passport).findByText("لا توجد معاينة على هذا الجهاز")).toBeInTheDocument();
    const photo = await cardOf("صورة شخصية");
    expect(within(photo).getByText("مرفوع")).toBeInTheDocument();
    expect(await within(photo).findByText("المعاينة تحتاج إنترنت")).toBeInTheDocument();
  });

  it("keeps out a bad address or a user without the permission, and says when the documents cannot be read", async () => {
    renderRoutes("/travelers/not-an-id/documents");
    expect(await screen.findByText("المسافر غير موجود")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "رجوع للقائمة" })).toHaveAttribute("href", "/travelers");

    signedInAs(["travelers.view"]);
    const denied = renderRoutes(PAGE);
    expect(await screen.findByText("لا تملك صلاحية عرض الأوراق")).toBeInTheDocument();
    expect(screen.queryByText("ملف المسافر")).toBeNull();
    denied.unmount();

    signedInAs(["*"]);
    const failing: Partial<DocumentRepository> = {
      types: async () => [],
      list: () => Promise.reject(new Error("disk")),
    };
    setDocumentRepositoryForTests(failing as DocumentRepository);
    renderRoutes(PAGE);
    expect(await screen.findByText("تعذّر تحميل الأوراق")).toBeInTheDocument();
    expect(screen.getByText("حدث خطأ غير متوقع: disk")).toBeInTheDocument();
  });

  it("shows read-only cards to a user who may only view", async () => {
    const { repository } = await useLocal();
    await repository.add({
      travelerId: TRAVELER,
      typeKey: "passport",
      expiryDate: "2031-01-01",
      file: pdf(),
    });
    signedInAs(["documents.view", "travelers.view"]);
    renderRoutes(PAGE);
    const passport = await cardOf("صورة الجواز");
    expect(await within(passport).findByText("على الجهاز")).toBeInTheDocument();
    expect(within(passport).getByLabelText(/تاريخ الانتهاء/)).toBeDisabled();
    expect(passport.querySelector('input[type="file"]')).toBeNull();
    expect(within(passport).queryByRole("button", { name: "حذف" })).toBeNull();
  });
});

const type = (id: string, key: string, name: string, sort: number, fields: Partial<DocumentType> = {}) => ({
  id,
  key,
  name,
  description: null,
  hasExpiry: false,
  isImage: true,
  sort,
  version: 1,
  updatedAt: "2026-01-01T00:00:00.000Z",
  ...fields,
});

describe("document type settings", () => {
  it("lists the office's types in order and moves one up through two updates", async () => {
    server.types = [
      type("t2", "photo", "صورة شخصية", 20),
      type("t1", "passport", "صورة الجواز", 10, { hasExpiry: true, description: "صفحة البيانات" }),
      type("t3", "ticket", "التذكرة", 30, { isImage: false }),
    ];
    const patches: string[] = [];
    const answer = server.fetch;
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      if (init?.method === "PATCH") {
        patches.push(`${String(input).split("/").pop()} ${String(init.body)}`);
        return Response.json(server.types[0]);
      }
      return answer(input, init);
    });
    renderRoutes("/settings/document-types");
    expect(
      await screen.findByText("تظهر بنفس الترتيب في أوراق كل مسافر. الحجوزات تطلبها بالمفتاح."),
    ).toBeInTheDocument();
    const rows = (await screen.findAllByRole("row")).slice(1);
    expect(rows.map((r) => within(r).getAllByRole("cell")[0].textContent)).toEqual([
      "صورة الجواز",
      "صورة شخصية",
      "التذكرة",
    ]);
    expect(within(rows[0]).getByText("له تاريخ انتهاء")).toBeInTheDocument();
    expect(within(rows[2]).getByText("ملف")).toBeInTheDocument();
    expect(within(rows[0]).getByRole("button", { name: "لأعلى" })).toBeDisabled();
    expect(within(rows[2]).getByRole("button", { name: "لأسفل" })).toBeDisabled();
    const head = screen.getByRole("heading", { name: "أنواع الأوراق" }).closest(".page-head") as HTMLElement;
    expect(within(head).getByRole("link", { name: "الإعدادات" })).toHaveAttribute("href", "/settings");

    fireEvent.click(within(rows[1]).getByRole("button", { name: "لأعلى" }));
    await waitFor(() => expect(patches).toEqual(['t2 {"sort":10}', 't1 {"sort":20}']));
    await waitFor(() => expect(toastTexts()).toContain("ok:تم الحفظ"));
  });

  it("checks a new type beside its fields, creates it and closes", async () => {
    renderRoutes("/settings/document-types");
    expect(await screen.findByText("لا توجد أنواع")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "نوع جديد" }));
    const dialog = await screen.findByRole("dialog", { name: "نوع ورقة جديد" });
    const key = within(dialog).getByLabelText("المفتاح");
    expect(key).toHaveAttribute("placeholder", "work_permit");
    expect(within(dialog).getByText("أحرف إنكليزية صغيرة وأرقام و _")).toBeInTheDocument();
    expect(within(dialog).getByLabelText("صورة (تُعرض كصورة وتُصغَّر قبل الحفظ)")).toBeChecked();
    expect(within(dialog).getByLabelText("لها تاريخ انتهاء (مثل الجواز والتأشيرة)")).not.toBeChecked();
    fireEvent.change(key, { target: { value: "Work Permit" } });
    fireEvent.change(within(dialog).getByLabelText("الاسم"), { target: { value: "إ" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "حفظ" }));
    expect(
      await within(dialog).findByText("المفتاح أحرف إنكليزية صغيرة وأرقام و _ (مثل work_permit)"),
    ).toBeInTheDocument();
    expect(within(dialog).getByText("الاسم حرفين على الأقل")).toBeInTheDocument();

    let created: unknown = null;
    const answer = server.fetch;
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      if (init?.method !== "POST") return answer(input, init);
      created = JSON.parse(String(init.body));
      const made = type("t9", "work_permit", "إذن عمل", 40, { hasExpiry: true });
      server.types.push(made);
      return Response.json(made, { status: 201 });
    });
    fireEvent.change(key, { target: { value: "work_permit" } });
    fireEvent.change(within(dialog).getByLabelText("الاسم"), { target: { value: " إذن عمل " } });
    fireEvent.click(within(dialog).getByLabelText("لها تاريخ انتهاء (مثل الجواز والتأشيرة)"));
    fireEvent.click(within(dialog).getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(created).toEqual({
      key: "work_permit",
      name: "إذن عمل",
      description: null,
      hasExpiry: true,
      isImage: true,
    });
    expect(toastTexts()).toContain("ok:تمت إضافة النوع");
    expect(await screen.findByText("إذن عمل")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "تعديل" }));
    const edit = await screen.findByRole("dialog", { name: "تعديل إذن عمل" });
    expect(within(edit).getByLabelText("المفتاح")).toBeDisabled();
    expect(within(edit).getByText("المفتاح لا يتغير: الحجوزات تشير إليه")).toBeInTheDocument();
  });

  it("says when the types cannot be read, and hides the changes from a user who may not make them", async () => {
    signedInAs(["documents.view"]);
    server.unreachable = true;
    renderRoutes("/settings/document-types");
    expect(await screen.findByText("تعذّر تحميل الأنواع", {}, { timeout: 15_000 })).toBeInTheDocument();
    expect(screen.getByText("تعذّر الاتصال بالخادم")).toBeInTheDocument();
    server.unreachable = false;
    server.types = [type("t1", "passport", "صورة الجواز", 10)];
    fireEvent.click(screen.getByRole("button", { name: "إعادة المحاولة" }));
    expect(await screen.findByText("صورة الجواز")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "نوع جديد" })).toBeNull();
    expect(screen.queryByRole("button", { name: "تعديل" })).toBeNull();
  });
});
