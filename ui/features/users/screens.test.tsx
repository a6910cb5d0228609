import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setSession } from "../../core/session";
import { MANAGER_ID, renderRoutes, signedInAs } from "../../shell/testing";
import { pageCount } from "./AuditPage";
import { settingsBody } from "./OfficeSettingsPage";
import { toggleGroup } from "./RolesPage";

vi.mock("../../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/sync")>()),
  startSyncLoop: () => () => {},
}));

const RECEPTION = "44444444-4444-4444-8444-444444444444";
const MANAGER_ROLE = "33333333-3333-4333-8333-333333333333";
const FINANCE = [
  "finance.view",
  "finance.vouchers.create",
  "finance.vouchers.reverse",
  "finance.cashboxes.manage",
  "finance.rates.manage",
  "finance.closing.create",
  "finance.balances.view",
];

const roles = [
  { id: MANAGER_ROLE, name: "مدير المكتب", isSystem: true, permissions: ["*"], usersCount: 1 },
  { id: RECEPTION, name: "موظف استقبال", isSystem: true, permissions: ["travelers.view"], usersCount: 2 },
  {
    id: "55555555-5555-4555-8555-555555555555",
    name: "مؤقت",
    isSystem: false,
    permissions: [],
    usersCount: 2,
  },
];
const users = [
  {
    id: MANAGER_ID,
    name: "سامر",
    phone: "0944123456",
    roleId: MANAGER_ROLE,
    roleName: "مدير المكتب",
    isActive: true,
    createdAt: "",
  },
  {
    id: "66666666-6666-4666-8666-666666666666",
    name: "ليلى",
    phone: "0933000000",
    roleId: RECEPTION,
    roleName: "موظف استقبال",
    isActive: true,
    createdAt: "",
  },
];

type Call = { method: string; path: string; body: unknown };
let calls: Call[] = [];
/** A route answered with a server failure. */
const DOWN = Symbol("down");

function fakeServer(routes: Record<string, unknown>) {
  calls = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const path = new URL(url).pathname.replace("/api/v1", "");
      const method = init.method ?? "GET";
      calls.push({ method, path, body: init.body ? JSON.parse(String(init.body)) : undefined });
      const answer: unknown = await routes[`${method} ${path}`];
      if (answer === undefined) return new Response(null, { status: 204 });
      if (answer === DOWN) return new Response(null, { status: 503 });
      return new Response(JSON.stringify(answer), {
        status: 200,
        headers: { "content-type": "application/json" },
      });
    }),
  );
}

beforeEach(() => signedInAs(["*"]));
afterEach(() => {
  vi.unstubAllGlobals();
  setSession(null);
  localStorage.clear();
});

describe("staff", () => {
  it("marks the user's own row and offers no suspend button there", async () => {
    fakeServer({ "GET /users": users });
    renderRoutes("/users");
    const own = (await screen.findByText("سامر (أنت)")).closest("tr")!;
    expect(within(own).queryByRole("button", { name: "إيقاف" })).toBeNull();
    const other = screen.getByText("ليلى").closest("tr")!;
    fireEvent.click(within(other).getByRole("button", { name: "إيقاف" }));
    await waitFor(() => expect(calls.at(-2)).toMatchObject({ method: "PATCH", body: { isActive: false } }));
  });

  it("names each compact row action and reaches them all from the keyboard, inline or through the menu", async () => {
    fakeServer({ "GET /users": users, "GET /roles": roles });
    renderRoutes("/users");
    const row = (await screen.findByText("ليلى")).closest("tr")!;
    const inline = within(row).getAllByRole("button").slice(0, 3);
    expect(inline.map((button) => [button.getAttribute("aria-label"), button.title])).toEqual([
      ["تعديل", "تعديل"],
      ["كلمة السر", "كلمة السر"],
      ["إيقاف", "إيقاف"],
    ]);
    inline[0].focus();
    await userEvent.tab();
    expect(inline[1]).toHaveFocus();

    // The narrow table's menu: ArrowDown opens it on its first item, Escape returns to its button.
    const more = within(row).getByRole("button", { name: "إجراءات ليلى" });
    more.focus();
    await userEvent.keyboard("{ArrowDown}");
    const menu = screen.getByRole("menu", { name: "إجراءات ليلى" });
    expect(within(menu).getByRole("menuitem", { name: "تعديل" })).toHaveFocus();
    await userEvent.keyboard("{End}");
    expect(within(menu).getByRole("menuitem", { name: "إيقاف" })).toHaveFocus();
    await userEvent.keyboard("{ArrowDown}");
    expect(within(menu).getByRole("menuitem", { name: "تعديل" })).toHaveFocus();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(more).toHaveFocus();
    await userEvent.keyboard("{Enter}");
    await userEvent.keyboard("{ArrowDown}{Enter}");
    expect(await screen.findByRole("dialog", { name: "كلمة سر جديدة · ليلى" })).toBeInTheDocument();
    await waitFor(() => expect(screen.getByLabelText("كلمة السر الجديدة")).toHaveFocus());
  });
});

describe("every screen", () => {
  it.each([
    ["/users", "GET /users", users, "تعذّر تحميل الموظفين", "لا يوجد موظفون", "ليلى"],
    ["/users/roles", "GET /roles", roles, "تعذّر تحميل الأدوار", "لا توجد أدوار", "مؤقت"],
    ["/users/devices", "GET /devices", [], "تعذّر تحميل الأجهزة", "لا توجد أجهزة", "لا توجد أجهزة"],
    [
      "/users/audit",
      "GET /audit",
      { items: [], total: 0, page: 1 },
      "تعذّر تحميل السجل",
      "لا توجد عمليات بهذه الفلاتر",
      "لا توجد عمليات بهذه الفلاتر",
    ],
  ])(
    "%s shows a failed read as a failure and reads again on retry",
    async (path, route, answer, failed, empty, shown) => {
      const routes: Record<string, unknown> = { "GET /roles": roles, [route]: DOWN };
      fakeServer(routes);
      renderRoutes(path);
      expect(await screen.findByText(failed)).toBeInTheDocument();
      expect(screen.queryByText(empty)).toBeNull();
      routes[route] = answer;
      fireEvent.click(screen.getByRole("button", { name: "إعادة المحاولة" }));
      expect(await screen.findByText(shown)).toBeInTheDocument();
    },
  );

  it("offers no office settings to edit until they are read", async () => {
    let fail = () => {};
    const routes: Record<string, unknown> = {
      "GET /settings/office": new Promise((resolve) => (fail = () => resolve(DOWN))),
    };
    fakeServer(routes);
    renderRoutes("/settings");
    expect(await screen.findByLabelText("اسم المكتب")).toBeDisabled();
    expect(screen.queryByRole("button", { name: "حفظ" })).toBeNull();
    act(fail);
    expect(await screen.findByText("تعذّر تحميل الإعدادات")).toBeInTheDocument();
    expect(screen.queryByLabelText("اسم المكتب")).toBeNull();
    expect(screen.queryByRole("button", { name: "حفظ" })).toBeNull();
    routes["GET /settings/office"] = { officeName: "النور", phone: null, address: null, receiptFooter: null };
    fireEvent.click(screen.getByRole("button", { name: "إعادة المحاولة" }));
    await waitFor(() => expect(screen.getByLabelText("اسم المكتب")).toHaveValue("النور"));
    expect(screen.getByLabelText("اسم المكتب")).toBeEnabled();
    expect(screen.getByRole("button", { name: "حفظ" })).toBeEnabled();
  });

  it("opens the staff and password dialogs with focus on their first field", async () => {
    fakeServer({ "GET /users": users, "GET /roles": roles });
    renderRoutes("/users");
    const row = (await screen.findByText("ليلى")).closest("tr")!;
    const menu = screen.getByText("مدير المكتب · مكتب النور").closest(".user-menu") as HTMLElement;
    const openers: [HTMLElement, string][] = [
      [screen.getByRole("button", { name: "موظف جديد" }), "الاسم"],
      [within(row).getByRole("button", { name: "كلمة السر" }), "كلمة السر الجديدة"],
      [within(menu).getByRole("button", { name: "كلمة السر" }), "كلمة السر الحالية"],
    ];
    for (const [opener, field] of openers) {
      fireEvent.click(opener);
      const dialog = await screen.findByRole("dialog");
      expect(within(dialog).getByLabelText(field)).toHaveFocus();
      fireEvent.click(within(dialog).getByRole("button", { name: "إغلاق" }));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    }
  });
});

describe("roles", () => {
  it("keeps a role with staff from deletion and deletes an empty one without asking", async () => {
    fakeServer({ "GET /roles": roles });
    renderRoutes("/users/roles");
    const temp = (await screen.findByText("مؤقت")).closest("tr")!;
    const remove = within(temp).getByRole("button", { name: "حذف" });
    expect(remove).toBeDisabled();
    expect(remove.parentElement).toHaveAttribute("title", "انقل موظفي هذا الدور أولاً");
    expect(screen.getAllByRole("button", { name: "حذف" })).toHaveLength(1);
  });

  it("opens the manager role read-only", async () => {
    fakeServer({ "GET /roles": roles });
    renderRoutes("/users/roles");
    fireEvent.click(await screen.findByText("كل الصلاحيات"));
    expect(screen.getByText("مدير المكتب عنده كل الصلاحيات، وهذا الدور لا يُعدّل.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "حفظ" })).toBeNull();
  });

  it("ticks a whole group with its all box and saves the selection", async () => {
    const user = userEvent.setup();
    fakeServer({
      "GET /roles": roles,
      "GET /permissions": [
        { module: "travelers", permissions: ["travelers.view", "travelers.create"] },
        { module: "finance", permissions: FINANCE },
      ],
    });
    renderRoutes("/users/roles");
    await user.click(await screen.findByText("موظف استقبال"));
    const financeAll = await screen.findByRole("checkbox", { name: "الكل · المالية" });
    await user.click(financeAll);
    for (const label of [
      "عرض المالية",
      "تسجيل سند",
      "سند عكسي",
      "الصناديق",
      "أسعار الصرف",
      "إقفال الصندوق",
      "الذمم",
    ]) {
      expect(screen.getByRole("checkbox", { name: label })).toBeChecked();
    }
    await user.click(screen.getByRole("checkbox", { name: "الصناديق" }));
    expect(financeAll).not.toBeChecked();
    await user.click(screen.getByRole("button", { name: "حفظ" }));
    await waitFor(() => expect(calls.some((c) => c.method === "PATCH")).toBe(true));
    const sent = calls.find((c) => c.method === "PATCH")!;
    expect(sent.path).toBe(`/roles/${RECEPTION}`);
    expect(sent.body).toEqual({
      name: "موظف استقبال",
      permissions: ["travelers.view", ...FINANCE.filter((key) => key !== "finance.cashboxes.manage")],
    });
  });

  it("refuses a role name shorter than two characters", async () => {
    const user = userEvent.setup();
    fakeServer({ "GET /roles": roles, "GET /permissions": [] });
    renderRoutes("/users/roles");
    await user.click(await screen.findByRole("button", { name: "دور جديد" }));
    await user.type(screen.getByLabelText("اسم الدور"), " ا ");
    await user.click(screen.getByRole("button", { name: "حفظ" }));
    expect(screen.getByText("اكتب اسم الدور")).toBeInTheDocument();
    expect(calls.some((c) => c.method === "POST")).toBe(false);
  });

  it("toggles a group without touching other keys", () => {
    expect(toggleGroup(["*x", "a"], ["a", "b"], true)).toEqual(["*x", "a", "b"]);
    expect(toggleGroup(["*x", "a", "b"], ["a", "b"], false)).toEqual(["*x"]);
  });
});

describe("office settings and audit", () => {
  it("sends blank optional fields as null", () => {
    expect(
      settingsBody({ officeName: " النور ", phone: "", address: "   ", receiptFooter: " شكراً " }),
    ).toEqual({
      officeName: "النور",
      phone: null,
      address: null,
      receiptFooter: "شكراً",
    });
  });

  it("disables the form without the settings permission", async () => {
    act(() => signedInAs(["auth.users.manage"]));
    fakeServer({
      "GET /settings/office": { officeName: "النور", phone: null, address: null, receiptFooter: null },
    });
    renderRoutes("/settings");
    await waitFor(() => expect(screen.getByLabelText("اسم المكتب")).toHaveValue("النور"));
    expect(screen.getByLabelText("اسم المكتب")).toBeDisabled();
    expect(screen.queryByRole("button", { name: "حفظ" })).toBeNull();
  });

  it("counts pages of fifty and stops the pager on the last", async () => {
    expect([0, 50, 51, 120].map(pageCount)).toEqual([1, 1, 2, 3]);
    fakeServer({ "GET /audit": { items: [], total: 120, page: 3 }, "GET /roles": roles });
    renderRoutes("/users/audit");
    await screen.findByText("صفحة 1 من 3 · 120 عملية");
    fireEvent.click(screen.getByRole("button", { name: "التالي" }));
    fireEvent.click(await screen.findByRole("button", { name: "التالي" }));
    await screen.findByText("صفحة 3 من 3 · 120 عملية");
    expect(screen.getByRole("button", { name: "التالي" })).toBeDisabled();
    expect(calls.filter((c) => c.path === "/audit")).toHaveLength(3);
  });

  it("labels a record's fields in Arabic, hides its header and isolates each value", async () => {
    const header = { id: "0f8fad5b-d9cb-469f-a165-70867728950e", tenantId: "t", version: 3, updatedAt: "x" };
    const entry = (action: string, before: unknown, after: unknown) => ({
      id: crypto.randomUUID(),
      userId: MANAGER_ID,
      userName: "سامر",
      entity: "travelers",
      entityId: header.id,
      action,
      before,
      after,
      createdAt: "2024-06-01T09:05:00Z",
    });
    const created = {
      ...header,
      fullName: "محمد أحمد",
      birthDate: "1978-07-25",
      notes: null,
      deletedAt: null,
    };
    fakeServer({
      "GET /roles": roles,
      "GET /audit": {
        items: [
          entry("create", null, created),
          entry("update", { passportNo: "AB123456" }, { passportNo: "N0123456" }),
          entry("delete", created, { ...created, version: 4, deletedAt: "2024-06-02T10:00:00Z" }),
        ],
        total: 3,
        page: 1,
      },
    });
    renderRoutes("/users/audit");
    await screen.findByText("صفحة 1 من 1 · 3 عملية");
    const [create, update, remove] = screen.getAllByRole("list").map((list) =>
      within(list)
        .getAllByRole("listitem")
        .map((line) => [line.textContent, [...line.querySelectorAll("bdi")].map((bdi) => bdi.textContent)]),
    );
    expect(create).toEqual([
      ["الاسم الكامل: محمد أحمد", ["محمد أحمد"]],
      ["تاريخ الميلاد: 25/07/1978", ["25/07/1978"]],
    ]);
    expect(update).toEqual([["رقم الجواز: AB123456 ← N0123456", ["AB123456", "N0123456"]]]);
    expect(remove).toEqual([["الاسم الكامل: محمد أحمد", ["محمد أحمد"]]]);
    expect(document.body.textContent).not.toMatch(/tenantId|version|birthDate|0f8fad5b/);
  });
});
