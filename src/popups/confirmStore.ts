// The one pending confirmation of the page. A new request answers the one it replaces with
// "not confirmed", so that no caller waits for ever.
import { readonly, shallowRef } from "vue";

export interface ConfirmOptions {
  destructive?: boolean;
  confirmLabel?: string;
  cancelLabel?: string;
  /** A check box shown with the question, and whether it starts ticked. */
  optionLabel?: string;
  optionDefault?: boolean;
}

export interface PendingConfirm extends ConfirmOptions {
  message: string;
  destructive: boolean;
}

export interface ConfirmAnswer {
  confirmed: boolean;
  option: boolean;
}

const pending = shallowRef<PendingConfirm | null>(null);
const requests = shallowRef(0);
let resolveWaiting: ((answer: ConfirmAnswer) => void) | null = null;

/** The confirmation on screen, or null. */
export const pendingConfirm = readonly(pending);
/** Grows by one with every request: the dialog is built afresh for each. */
export const confirmRequests = readonly(requests);

/** Clears the pending confirmation and answers its caller; a second answer finds no caller. */
export function answerConfirm(confirmed: boolean, option = false): void {
  const resolve = resolveWaiting;
  resolveWaiting = null;
  pending.value = null;
  resolve?.({ confirmed, option });
}

/** Asks and answers the whole answer, check box included. */
export function askConfirmChoice(message: string, options: ConfirmOptions = {}): Promise<ConfirmAnswer> {
  if (resolveWaiting) answerConfirm(false, false);
  return new Promise((resolve) => {
    resolveWaiting = resolve;
    pending.value = { ...options, message, destructive: options.destructive ?? true };
    requests.value += 1;
  });
}

/** Asks and answers whether the user confirmed. */
export async function askConfirm(message: string, options: ConfirmOptions = {}): Promise<boolean> {
  return (await askConfirmChoice(message, options)).confirmed;
}
