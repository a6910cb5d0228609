import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError, NetworkError } from "../../core/api";
import { setSession } from "../../core/session";
import { renderRoutes } from "../testing";
import { ChangePasswordForm, validatePasswordChange } from "./ChangePasswordForm";
import { loginErrorText, returnPathOf } from "./LoginPage";

vi.mock("../../core/sync", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/sync")>()),
  startSyncLoop: () => () => {},
}));

function reply(status: number, body: unknown) {
  return new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
}

afterEach(() => {
  vi.unstubAllGlobals();
  setSession(null);
  localStorage.clear();
});

describe("login", () => {
  it("maps failures to the user's message", () => {
    expect(loginErrorText(new NetworkError(new TypeError()))).toBe(
      "تعذّر الوصول للخادم. تأكد من الاتصال بالإنترنت",
    );
    expect(
      loginErrorText(new ApiError(401, { statusCode: 401, code: "BAD", message: "بيانات الدخول غير صحيحة" })),
    ).toBe("بيانات الدخول غير صحيحة");
    expect(loginErrorText(new Error("x"))).toBe("حدث خطأ غير متوقع");
    expect(returnPathOf({ from: "/bookings/5" })).toBe("/bookings/5");
    expect(returnPathOf({ from: "https://evil.example" })).toBe("/");
    expect(returnPathOf(null)).toBe("/");
  });

  it("checks the fields before sending, then returns to the page asked for", async () => {
    const user = userEvent.setup();
    const fetchMock = vi.fn(async () =>
      reply(200, {
        accessToken: "a",
        refreshToken: "r".repeat(40),
        expiresIn: 900,
        user: {
          id: "11111111-1111-4111-8111-111111111111",
          name: "سامر",
          phone: "0944123456",
          tenantId: "22222222-2222-4222-8222-222222222222",
          officeName: "النور",
          roleId: "33333333-3333-4333-8333-333333333333",
          roleName: "مدير المكتب",
          permissions: ["*"],
        },
      }),
    );
    vi.stubGlobal("fetch", fetchMock);
    const { router } = renderRoutes("/bookings/5");
    await screen.findByRole("heading", { name: "تسجيل الدخول" });
    await user.click(screen.getByRole("button", { name: "دخول" }));
    expect(screen.getByText("رقم موبايل غير صحيح")).toBeInTheDocument();
    expect(screen.getByText("اكتب كلمة السر")).toBeInTheDocument();
    expect(fetchMock).not.toHaveBeenCalled();

    await user.type(screen.getByLabelText("رقم الموبايل"), "0944123456");
    await user.type(screen.getByLabelText("كلمة السر"), "secret");
    await user.click(screen.getByRole("button", { name: "دخول" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/bookings/5"));
    const sent = JSON.parse(String((fetchMock.mock.calls[0] as unknown as [string, RequestInit])[1].body));
    expect(sent).toMatchObject({ phone: "0944123456", password: "secret" });
  });
});

describe("password change", () => {
  it.each([
    [["", "newpassword", "newpassword"], { currentPassword: "أدخل كلمة السر الحالية" }],
    [["old-password", "short", "short"], { newPassword: "كلمة السر 8 أحرف على الأقل" }],
    [
      ["same-password", "same-password", "same-password"],
      { newPassword: "كلمة السر الجديدة لازم تختلف عن الحالية" },
    ],
    [["old-password", "new-password", "other"], { confirm: "كلمتا السر غير متطابقتين" }],
    [["old-password", "new-password", "new-password"], {}],
  ])("%j", ([current, next, confirm], errors) =>
    expect(validatePasswordChange(current, next, confirm)).toEqual(errors),
  );

  it("puts the server's wrong-password message under the current password", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () =>
        reply(400, { statusCode: 400, code: "WRONG_PASSWORD", message: "كلمة السر الحالية غلط" }),
      ),
    );
    const onDone = vi.fn();
    render(<ChangePasswordForm onDone={onDone} />);
    fireEvent.change(screen.getByLabelText("كلمة السر الحالية"), { target: { value: "wrong-one" } });
    fireEvent.change(screen.getByLabelText("كلمة السر الجديدة"), { target: { value: "brand-new-1" } });
    fireEvent.change(screen.getByLabelText("تأكيد كلمة السر الجديدة"), { target: { value: "brand-new-1" } });
    fireEvent.click(screen.getByRole("button", { name: "حفظ كلمة السر" }));
    const message = await screen.findByText("كلمة السر الحالية غلط");
    expect(message).toHaveAttribute("id", "cp-current-err");
    expect(onDone).not.toHaveBeenCalled();
  });
});
