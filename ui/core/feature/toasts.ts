import { createStore } from "../store";

export type ToastTone = "default" | "ok" | "bad";

export interface Toast {
  id: number;
  message: string;
  tone: ToastTone;
}

const toastStore = createStore<readonly Toast[]>([]);
let lastId = 0;

export const getToasts = toastStore.get;
export const subscribeToasts = toastStore.subscribe;
export const useToasts = toastStore.use;

/** Shows a toast at once and removes it after `duration` ms. */
export function notify(message: string, tone: ToastTone = "default", duration = 2500): void {
  const toast: Toast = { id: ++lastId, message, tone };
  toastStore.set([...toastStore.get(), toast]);
  setTimeout(() => toastStore.set(toastStore.get().filter((t) => t.id !== toast.id)), duration);
}
