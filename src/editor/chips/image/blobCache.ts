// The images of the vault's blobs as the page has asked for them: each id is requested once per
// page load, whatever number of blocks or notes show it; a failure stays cached too.
import { backendApi } from "../../../api/backendApi";
import type { ImageBlob } from "../../../api/commands/blobs";

const cache = new Map<string, Promise<ImageBlob>>();

/** The blob's bytes and type, from the one request made for the id. */
export function imageBlob(id: string): Promise<ImageBlob> {
  let entry = cache.get(id);
  if (!entry) {
    entry = backendApi.getImageBlob(id);
    // The failure is the caller's to show; the cached promise must not be an unhandled one.
    entry.catch(() => {});
    cache.set(id, entry);
  }
  return entry;
}
