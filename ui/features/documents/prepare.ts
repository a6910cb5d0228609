import {
  ALLOWED_MIME,
  FILE_TOO_LARGE,
  FILE_TYPE_INVALID,
  IMAGE_MAX_WIDTH,
  IMAGE_QUALITY,
  MAX_FILE_BYTES,
  type DocumentMime,
} from "../../shared/documents";
import { FileRefusal, PREPARE_FAILED } from "./errors";
import type { PreparedFile } from "./types";

/** Raw files the drop zone takes; the stored limit applies to the prepared result. */
export const DROP_ZONE_MAX_MB = 30;
export const DROP_ZONE_ACCEPT = "image/jpeg,image/png,image/webp,application/pdf,.jpg,.jpeg,.png,.webp,.pdf";

const BY_EXTENSION: Readonly<Record<string, DocumentMime>> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
  pdf: "application/pdf",
};

/** The declared type when it is allowed, else the one the name's extension gives, else null. */
export function mimeOf(name: string, declared: string): DocumentMime | null {
  if ((ALLOWED_MIME as readonly string[]).includes(declared)) return declared as DocumentMime;
  const extension = /\.([^./\\]+)$/.exec(name)?.[1]?.toLowerCase() ?? "";
  return BY_EXTENSION[extension] ?? null;
}

/** An image wider than the limit scaled to it, the height in proportion; a narrower one as it is. */
export function scaledSize(width: number, height: number): { width: number; height: number } {
  if (width <= IMAGE_MAX_WIDTH) return { width, height };
  return { width: IMAGE_MAX_WIDTH, height: Math.max(1, Math.round((height * IMAGE_MAX_WIDTH) / width)) };
}

/** Decodes an image, scales it, lays it on white and encodes it as JPEG (the web view's canvas). */
export async function shrinkImage(image: Blob): Promise<Blob> {
  const bitmap = await createImageBitmap(image);
  try {
    const { width, height } = scaledSize(bitmap.width, bitmap.height);
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("no 2d canvas");
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, width, height);
    context.drawImage(bitmap, 0, 0, width, height);
    return await new Promise<Blob>((resolve, reject) =>
      canvas.toBlob(
        (blob) => (blob ? resolve(blob) : reject(new Error("JPEG encoding failed"))),
        "image/jpeg",
        IMAGE_QUALITY,
      ),
    );
  } finally {
    bitmap.close();
  }
}

/** A chosen file as it will be stored, or a refusal with its toast; nothing is stored here. */
export async function prepareFile(file: File, shrink = shrinkImage): Promise<PreparedFile> {
  const mime = mimeOf(file.name, file.type);
  if (!mime) throw new FileRefusal(FILE_TYPE_INVALID, 4000);
  let prepared: PreparedFile;
  if (mime === "application/pdf") {
    prepared = { bytes: new Uint8Array(await file.arrayBuffer()), mime };
  } else {
    try {
      prepared = { bytes: new Uint8Array(await (await shrink(file)).arrayBuffer()), mime: "image/jpeg" };
    } catch {
      throw new FileRefusal(PREPARE_FAILED, 5000);
    }
  }
  if (prepared.bytes.byteLength > MAX_FILE_BYTES) throw new FileRefusal(FILE_TOO_LARGE, 4000);
  return prepared;
}
