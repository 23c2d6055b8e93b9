// The application shell: features, diagnostics, the front-end log, developer tools and the
// appearance file.
import { invoke } from "../bridge";
import { isCancelled } from "../errorMarkers";

export interface AppFeatures {
  importExport: boolean;
  vaultFileOps: boolean;
}

export interface Diagnostics {
  version: string;
  report: string;
}

export const shellCommands = {
  getAppFeatures: () => invoke<AppFeatures>("get_app_features"),
  isCurrentDatabaseEncrypted: () => invoke<boolean>("is_current_database_encrypted"),
  getDiagnostics: () => invoke<Diagnostics>("get_diagnostics"),
  async logFrontend(level: string, message: string): Promise<void> {
    await invoke("log_frontend", { level, message });
  },
  /** Opening the developer tools is a convenience; a failure is not worth telling anyone. */
  async toggleDevtools(): Promise<void> {
    try {
      await invoke("toggle_devtools");
    } catch {
      // Nothing to show.
    }
  },
  /** Answers true when the file was written, false when the user closed the save dialog. */
  async exportAppearanceSettings(content: string): Promise<boolean> {
    try {
      await invoke("export_appearance_settings", { content });
      return true;
    } catch (error) {
      if (isCancelled(error)) return false;
      throw error;
    }
  },
  /** Answers the file's parsed content, or null when the user closed the open dialog or the file is not JSON. */
  async importAppearanceSettings(): Promise<unknown> {
    let text: string;
    try {
      text = await invoke<string>("import_appearance_settings");
    } catch (error) {
      if (isCancelled(error)) return null;
      throw error;
    }
    try {
      return JSON.parse(text) as unknown;
    } catch {
      return null;
    }
  },
};
