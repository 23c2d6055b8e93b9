// The fake backend's image blobs: one is orphaned while no note's text names its id.
import type { FakeCommands, FakeContext } from "./state";

export function blobCommands({ backend, open }: FakeContext): FakeCommands {
  const orphans = () => [...backend.blobs].filter(([id]) => !open().notes.some((n) => n.content.includes(id)));
  return {
    preview_orphaned_blobs: () => {
      const found = orphans();
      return { blob_ids: found.map(([id]) => id), count: found.length, total_bytes: found.reduce((sum, [, bytes]) => sum + bytes, 0) };
    },
    delete_content_blobs: ({ blobIds }) => (blobIds as string[]).filter((id) => backend.blobs.delete(id)).length,
  };
}
