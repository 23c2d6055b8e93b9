// The optional features the backend announces; both stay off until it has answered.
import { reactive } from "vue";
import { backendApi } from "./backendApi";
import type { AppFeatures } from "./commands/shell";

export const featureFlags = reactive<AppFeatures>({ importExport: false, vaultFileOps: false });

/** Called once while the application sets itself up. */
export async function loadAppFeatures(): Promise<void> {
  try {
    Object.assign(featureFlags, await backendApi.getAppFeatures());
  } catch (error) {
    console.warn("[tessaline] get_app_features unavailable:", error);
  }
}
