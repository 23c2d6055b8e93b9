// Content blobs: images stored once by the hash of their bytes.
import { invoke } from "../bridge";

export interface ImageBlob {
  bytesBase64: string;
  mime: string;
}

export interface OrphanedBlobsPreview {
  blob_ids: string[];
  count: number;
  total_bytes: number;
}

export const blobCommands = {
  saveImageBlob: (noteId: string, bytesBase64: string, mime: string) =>
    invoke<string>("save_image_blob", { noteId, bytesBase64, mime }),
  getImageBlob: (id: string) => invoke<ImageBlob>("get_image_blob", { id }),
  previewOrphanedBlobs: () => invoke<OrphanedBlobsPreview>("preview_orphaned_blobs"),
  deleteContentBlobs: (blobIds: string[]) => invoke<number>("delete_content_blobs", { blobIds }),
};
