import { FeatureError } from "../../core/feature";

export const PREPARE_FAILED = "تعذّر تجهيز الصورة";
export const uploadFailedText = (status: number) => `رفع الملف فشل (${status})`;

/** A refused documents write or file; a conflict of a document type is about its key. */
export class DocumentError extends FeatureError {
  override readonly name = "DocumentError";
  static override conflictField = "key";
}

/** A chosen file refused before anything is stored, with how long its toast stays. */
export class FileRefusal extends DocumentError {
  constructor(
    message: string,
    readonly toastMs: number,
  ) {
    super(message);
  }
}
