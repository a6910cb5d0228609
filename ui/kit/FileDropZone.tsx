import { useState, type DragEvent, type ReactNode } from "react";
import { classNames } from "./Button";

export interface FileDropZoneProps {
  onFile: (file: File) => void;
  accept?: string;
  maxSizeMb?: number;
  label?: ReactNode;
  children?: ReactNode;
  disabled?: boolean;
}

export function FileDropZone({
  onFile,
  accept,
  maxSizeMb = 8,
  label = "اسحب الملف هنا أو اضغط للاختيار",
  children,
  disabled,
}: FileDropZoneProps) {
  const [dragging, setDragging] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const take = (file: File | undefined) => {
    if (!file) return;
    if (file.size > maxSizeMb * 1024 * 1024) {
      setError(`الملف أكبر من ${maxSizeMb} ميغا`);
      return;
    }
    setError(null);
    onFile(file);
  };

  const onDrop = (event: DragEvent<HTMLLabelElement>) => {
    event.preventDefault();
    setDragging(false);
    if (!disabled) take(event.dataTransfer.files[0]);
  };

  return (
    <label
      className={classNames(
        "ui-drop",
        dragging && "ui-drop--over",
        error != null && "ui-drop--error",
        disabled && "ui-drop--disabled",
      )}
      onDragOver={(event) => {
        event.preventDefault();
        if (!disabled) setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={onDrop}
    >
      <input
        type="file"
        className="ui-visually-hidden"
        accept={accept}
        disabled={disabled}
        onChange={(event) => {
          take(event.target.files?.[0]);
          // Reset so that choosing the same file again fires again.
          event.target.value = "";
        }}
      />
      <span className="ui-drop__label">{children ?? label}</span>
      {error != null && (
        <span className="ui-drop__error" role="alert">
          {error}
        </span>
      )}
    </label>
  );
}
