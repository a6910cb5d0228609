import type { VectorFunctions, VectorSchemas } from "../vectors";
import { DEFAULT_ROLES, PERMISSION_GROUPS, expandPermissions, hasPermission } from "./permissions";
import {
  ChangePasswordInput,
  CreateUserInput,
  LoginInput,
  OfficeSettings,
  RefreshInput,
  ResetPasswordInput,
  RoleInput,
  UpdateOfficeSettingsInput,
  UpdateUserInput,
} from "./schemas";

// Entry points of this module that the shared test vectors call.
export const functions: VectorFunctions = {
  expandPermissions,
  hasPermission,
  defaultRoles: () => DEFAULT_ROLES,
  permissionGroups: () => PERMISSION_GROUPS,
};
export const schemas: VectorSchemas = {
  LoginInput: () => LoginInput,
  RefreshInput: () => RefreshInput,
  ChangePasswordInput: () => ChangePasswordInput,
  CreateUserInput: () => CreateUserInput,
  UpdateUserInput: () => UpdateUserInput,
  ResetPasswordInput: () => ResetPasswordInput,
  RoleInput: () => RoleInput,
  OfficeSettings: () => OfficeSettings,
  UpdateOfficeSettingsInput: () => UpdateOfficeSettingsInput,
};
