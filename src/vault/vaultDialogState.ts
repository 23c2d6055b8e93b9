// What the application root keeps for its two vault dialogs: whether each is open, its error and
// busy flags, and for the passphrase dialog the action the typed passphrase is handed to.
import { reactive } from "vue";
import { errorText, isEncryptedError } from "../api/errorMarkers";
import { t } from "../i18n/messages";

export type PassphraseMode = "unlock" | "set";

export interface PassphraseDialogState {
  open: boolean;
  mode: PassphraseMode;
  dbLabel: string;
  error: string | null;
  busy: boolean;
}

export interface NewVaultDialogState {
  open: boolean;
  forced: boolean;
  reason: string | null;
  error: string | null;
  busy: boolean;
}

export function createPassphraseDialog() {
  const state = reactive<PassphraseDialogState>({ open: false, mode: "unlock", dbLabel: "", error: null, busy: false });
  let action: ((passphrase: string) => Promise<void>) | null = null;

  return {
    state,
    /** Shows the dialog; a submitted passphrase goes to `run`, which throws when it fails. */
    ask(mode: PassphraseMode, dbLabel: string, run: (passphrase: string) => Promise<void>): void {
      Object.assign(state, { open: true, mode, dbLabel, error: null, busy: false });
      action = run;
    },
    async submit(passphrase: string): Promise<void> {
      const run = action;
      if (!run || state.busy) return;
      state.busy = true;
      state.error = null;
      try {
        await run(passphrase);
        if (action === run) {
          state.open = false;
          action = null;
        }
      } catch (error) {
        if (action !== run) return;
        if (isEncryptedError(error)) {
          state.error = state.mode === "unlock" ? t("app.passphrase.incorrect") : t("app.passphrase.couldNotSet");
        } else {
          state.error = errorText(error);
        }
      } finally {
        state.busy = false;
      }
    },
    cancel(): void {
      state.open = false;
      action = null;
    },
  };
}

export type PassphraseDialog = ReturnType<typeof createPassphraseDialog>;

export function createNewVaultDialog() {
  const state = reactive<NewVaultDialogState>({ open: false, forced: false, reason: null, error: null, busy: false });
  return {
    state,
    show(forced: boolean, reason: string | null = null): void {
      Object.assign(state, { open: true, forced, reason, error: null, busy: false });
    },
    close(): void {
      state.open = false;
    },
  };
}

export type NewVaultDialog = ReturnType<typeof createNewVaultDialog>;
