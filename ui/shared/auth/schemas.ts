import { z } from "zod";
import { boolean, crossRule, object, optional, text, uuid } from "../validation";

export const PHONE_INVALID = "رقم موبايل غير صحيح";
export const PASSWORD_TOO_SHORT = "كلمة السر 8 أحرف على الأقل";
export const PASSWORD_TOO_LONG = "كلمة السر 128 حرفاً كحد أقصى";
export const PASSWORD_REQUIRED = "اكتب كلمة السر";
export const CURRENT_PASSWORD_REQUIRED = "أدخل كلمة السر الحالية";
export const NEW_PASSWORD_SAME = "كلمة السر الجديدة لازم تختلف عن الحالية";
export const ROLE_REQUIRED = "اختر الدور";
export const ROLE_NAME_REQUIRED = "اكتب اسم الدور";
export const OFFICE_NAME_REQUIRED = "اسم المكتب مطلوب";

/** Error code of a password change whose current password is wrong. */
export const WRONG_PASSWORD = "WRONG_PASSWORD";

export const authRoutes = {
  login: "/auth/login",
  refresh: "/auth/refresh",
  logout: "/auth/logout",
  me: "/auth/me",
  changePassword: "/auth/password",
  users: "/users",
  user: (id: string) => `/users/${id}`,
  resetPassword: (id: string) => `/users/${id}/reset-password`,
  roles: "/roles",
  role: (id: string) => `/roles/${id}`,
  permissions: "/permissions",
  devices: "/devices",
  revokeDevice: (id: string) => `/devices/${id}/revoke`,
  officeSettings: "/settings/office",
} as const;

const PHONE = /^(09\d{8}|\+\d{10,14})$/;

export const Phone = text(PHONE_INVALID).regex(PHONE, PHONE_INVALID);

/** Passwords are taken exactly as typed: never trimmed. */
export const Password = z
  .string({ error: PASSWORD_TOO_SHORT })
  .min(8, PASSWORD_TOO_SHORT)
  .max(128, PASSWORD_TOO_LONG);

const givenPassword = (message: string) => z.string({ error: message }).min(1, message);

export const LoginInput = object({
  phone: Phone,
  password: givenPassword(PASSWORD_REQUIRED),
  deviceId: uuid("معرّف الجهاز غير صحيح"),
  deviceName: text("اسم الجهاز مطلوب").min(1, "اسم الجهاز مطلوب").max(100, "اسم الجهاز 100 حرف كحد أقصى"),
});
export type LoginInput = z.output<typeof LoginInput>;

export const RefreshInput = object({
  refreshToken: z.string({ error: "رمز التجديد غير صحيح" }).min(20, "رمز التجديد غير صحيح"),
});

export const ChangePasswordInput = crossRule(
  object({ currentPassword: givenPassword(CURRENT_PASSWORD_REQUIRED), newPassword: Password }),
  "newPassword",
  NEW_PASSWORD_SAME,
  (value) => typeof value.newPassword === "string" && value.newPassword === value.currentPassword,
);
export type ChangePasswordInput = z.output<typeof ChangePasswordInput>;

const userName = text("اسم الموظف حرفين على الأقل")
  .min(2, "اسم الموظف حرفين على الأقل")
  .max(100, "اسم الموظف 100 حرف كحد أقصى");
const roleId = uuid(ROLE_REQUIRED);

export const CreateUserInput = object({ name: userName, phone: Phone, password: Password, roleId });
export type CreateUserInput = z.output<typeof CreateUserInput>;

export const UpdateUserInput = object({
  name: userName,
  phone: Phone,
  roleId,
  isActive: boolean("حالة الموظف غير صحيحة"),
}).partial();
export type UpdateUserInput = z.output<typeof UpdateUserInput>;

export const ResetPasswordInput = object({ password: Password });

export const RoleInput = object({
  name: text(ROLE_NAME_REQUIRED).min(2, ROLE_NAME_REQUIRED).max(60, "اسم الدور 60 حرفاً كحد أقصى"),
  permissions: z.array(z.string({ error: "صلاحية غير صحيحة" }), { error: "الصلاحيات غير صحيحة" }),
});
export type RoleInput = z.output<typeof RoleInput>;

export const OfficeSettings = object({
  officeName: text(OFFICE_NAME_REQUIRED)
    .min(2, OFFICE_NAME_REQUIRED)
    .max(120, "اسم المكتب 120 حرفاً كحد أقصى"),
  phone: optional(text("هاتف المكتب غير صحيح").max(30, "هاتف المكتب 30 حرفاً كحد أقصى")),
  address: optional(text("العنوان غير صحيح").max(200, "العنوان 200 حرف كحد أقصى")),
  receiptFooter: optional(text("تذييل الإيصالات غير صحيح").max(300, "تذييل الإيصالات 300 حرف كحد أقصى")),
});
export type OfficeSettings = {
  officeName: string;
  phone: string | null;
  address: string | null;
  receiptFooter: string | null;
};

export const UpdateOfficeSettingsInput = OfficeSettings.partial();
export type UpdateOfficeSettingsInput = z.output<typeof UpdateOfficeSettingsInput>;

// Records as the server sends them.

export const TokenPair = z.object({
  accessToken: z.string(),
  refreshToken: z.string(),
  expiresIn: z.number().int(),
});
export type TokenPair = z.output<typeof TokenPair>;

export const Me = z.object({
  id: z.string(),
  name: z.string(),
  phone: z.string(),
  tenantId: z.string(),
  officeName: z.string(),
  roleId: z.string(),
  roleName: z.string(),
  permissions: z.array(z.string()),
  mustChangePassword: z.boolean().optional(),
});
export type Me = z.output<typeof Me>;

export const LoginResponse = TokenPair.extend({ user: Me });
export type LoginResponse = z.output<typeof LoginResponse>;

export interface User {
  id: string;
  name: string;
  phone: string;
  roleId: string;
  roleName: string;
  isActive: boolean;
  createdAt: string;
}

export interface Role {
  id: string;
  name: string;
  isSystem: boolean;
  permissions: string[];
  usersCount: number;
}

export interface Device {
  id: string;
  name: string;
  userId: string;
  userName: string;
  activatedAt: string;
  lastSeenAt: string | null;
  revokedAt: string | null;
}

/** Claims of the access token; the interface treats the token as opaque and never decodes it. */
export interface AccessTokenPayload {
  sub: string;
  tid: string;
  did?: string;
  perms: string[];
}
