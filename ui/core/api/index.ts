export { API_BASE, getApiBase, loadApiSettings } from "./config";
export { apiDownload, apiFetch, apiJson, configureAuth, jsonInit, rawFetch, refreshOnce } from "./client";
export type { AuthHooks } from "./client";
export { ApiError, ApiErrorBody, NetworkError, errorMessage, toApiError } from "./errors";
export type { ListPage } from "./errors";
