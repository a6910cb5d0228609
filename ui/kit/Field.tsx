import { useId, type InputHTMLAttributes, type ReactNode, type SelectHTMLAttributes } from "react";
import { classNames } from "./Button";

export interface FieldProps {
  id?: string;
  label?: ReactNode;
  optional?: boolean;
  hint?: ReactNode;
  error?: ReactNode;
}

/** The id every labelled control uses; generated when the caller gives none. */
export function useFieldId(id?: string): string {
  const generated = useId();
  return id ?? `f${generated.replace(/:/g, "")}`;
}

export const errorIdOf = (id: string) => `${id}-err`;

/** aria attributes that tie a control to its error line. */
export function invalidProps(id: string, error: ReactNode) {
  return error ? { "aria-invalid": true as const, "aria-describedby": errorIdOf(id) } : {};
}

export function Field({
  id,
  label,
  optional,
  hint,
  error,
  children,
}: FieldProps & { id: string; children: ReactNode }) {
  return (
    <div className={classNames("ui-field", error ? "ui-field--error" : false)}>
      {label != null && (
        <label className="ui-field__label" htmlFor={id}>
          {label}
          {optional && <span className="ui-field__optional"> (اختياري)</span>}
        </label>
      )}
      {children}
      {error ? (
        <div className="ui-field__error" role="alert" id={errorIdOf(id)}>
          {error}
        </div>
      ) : hint ? (
        <div className="ui-field__hint">{hint}</div>
      ) : (
        <div className="ui-field__error" aria-hidden="true" />
      )}
    </div>
  );
}

export type TextInputProps = FieldProps & InputHTMLAttributes<HTMLInputElement>;

export function TextInput({ id, label, optional, hint, error, className, ...input }: TextInputProps) {
  const fieldId = useFieldId(id);
  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={error}>
      <input
        id={fieldId}
        className={classNames("ui-input", className)}
        {...invalidProps(fieldId, error)}
        {...input}
      />
    </Field>
  );
}

export interface SelectOption {
  value: string;
  label: string;
}

export type SelectProps = FieldProps &
  SelectHTMLAttributes<HTMLSelectElement> & { options: readonly SelectOption[]; placeholder?: string };

export function Select({
  id,
  label,
  optional,
  hint,
  error,
  options,
  placeholder,
  className,
  ...select
}: SelectProps) {
  const fieldId = useFieldId(id);
  return (
    <Field id={fieldId} label={label} optional={optional} hint={hint} error={error}>
      <select
        id={fieldId}
        className={classNames("ui-select", className)}
        {...invalidProps(fieldId, error)}
        {...select}
      >
        {placeholder != null && <option value="">{placeholder}</option>}
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </Field>
  );
}
