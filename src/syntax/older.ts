// The older marker forms, found in notes written before the sigils changed. No reader takes
// them as markers; the maintenance panel converts them to the forms they stand for.
import type { MarkerName } from "./markers";

export const OLDER_MARKERS: Readonly<Record<string, MarkerName>> = {
  "@deadline": "!deadline",
  "@status": "!status",
  "@num": "+num",
  "@sum": "=sum",
};
