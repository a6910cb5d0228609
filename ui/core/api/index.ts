export { API_BASE, getApiBase, loadApiSettings } from "./config";
export { apiDownload, apiFetch, apiJson, configureAuth, jsonInit, rawFetch, refreshOnce } from "./client";
export type { ApiInit, AuthHooks } from "./client";
export { REQUEST_TIMEOUT_MS, TRANSFER_TIMEOUT_MS, fetchWithin } from "./deadline";
export { ApiError, ApiErrorBody, NetworkError, errorMessage, toApiError } from "./errors";
export type { ListPage } from "./errors";
