// Toasts: the one way the page shows a failure or a notice outside a dialog.
import { readonly, shallowReactive } from "vue";
import { logToBackend } from "./frontendLog";

export interface ToastAction {
  label: string;
  run: () => void | Promise<void>;
}

export interface Toast {
  id: number;
  context: string;
  message: string;
  kind: "error" | "info";
  action?: ToastAction;
}

const maxToasts = 3;
const toastMs = 8000;
// A notice that offers an action stays long enough to reach for it.
const toastWithActionMs = 16000;

const list = shallowReactive<Toast[]>([]);
let lastId = 0;

/** The toasts on screen, oldest first. */
export const toasts = readonly(list);

function addToast(toast: Omit<Toast, "id">, ms: number): void {
  const id = ++lastId;
  list.push({ id, ...toast });
  if (list.length > maxToasts) list.splice(0, list.length - maxToasts);
  setTimeout(() => dismissToast(id), ms);
}

/** Removes the toast with that id, if it is still there. */
export function dismissToast(id: number): void {
  const index = list.findIndex((toast) => toast.id === id);
  if (index >= 0) list.splice(index, 1);
}

function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  try {
    const json = JSON.stringify(error);
    if (json !== undefined) return json;
  } catch {
    // Cyclic or not serialisable: fall through to its plain text.
  }
  return String(error);
}

/** Shows a failure as an error toast and writes it to the console and the application log. */
export function reportError(context: string, error: unknown): void {
  console.error(`[tessaline] ${context}:`, error);
  const message = failureText(error);
  logToBackend("error", `${context}: ${message}`);
  addToast({ context, message, kind: "error" }, toastMs);
}

/** Shows a notice; it is not logged. */
export function showInfo(context: string, message: string, action?: ToastAction): void {
  addToast({ context, message, kind: "info", action }, action ? toastWithActionMs : toastMs);
}
