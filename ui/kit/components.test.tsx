import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Calendar } from "./Calendar";
import { CurrencySelect, currencyOptions } from "./CurrencySelect";
import { todayDate } from "./calendarRules";
import { DateInput, MonthInput } from "./DateInput";
import { DataTable } from "./DataTable";
import { installDigitNormalization } from "./digits";
import { FileDropZone } from "./FileDropZone";
import { SearchSelect } from "./SearchSelect";

describe("day calendar", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2024, 5, 10));
  });
  afterEach(() => vi.useRealTimers());

  const blanks = (container: HTMLElement) => container.querySelectorAll("[data-blank]").length;

  it("lays out June 2024 from Saturday and March 2024 after six blanks", () => {
    const { container, unmount } = render(<Calendar mode="date" value="2024-06-15" onPick={() => {}} />);
    expect(blanks(container)).toBe(0);
    expect(screen.getByRole("button", { name: "15 حزيران 2024" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "15 حزيران 2024" })).toHaveFocus();
    unmount();
    const march = render(<Calendar mode="date" value="2024-03-02" onPick={() => {}} />);
    expect(blanks(march.container)).toBe(6);
  });

  it("opens an empty calendar on a past max and disables what lies after it", () => {
    render(<Calendar mode="date" value="" max="2000-05-31" onPick={() => {}} />);
    expect(screen.getByRole("combobox", { name: "الشهر" })).toHaveValue("4");
    const years = within(screen.getByRole("combobox", { name: "السنة" })).getAllByRole("option");
    expect(years[0]).toHaveTextContent("2000");
    expect(screen.getByRole("button", { name: "31 أيار 2000" })).toBeEnabled();
    fireEvent.click(screen.getByRole("button", { name: "الشهر التالي" }));
    expect(screen.getByRole("button", { name: "1 حزيران 2000" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "اليوم" })).toBeDisabled();
  });

  it("keeps exactly one day in the tab order", () => {
    const { container } = render(<Calendar mode="date" value="" onPick={() => {}} />);
    const stops = container.querySelectorAll('.ui-cal__day[tabindex="0"]');
    expect(stops).toHaveLength(1);
    expect(stops[0]).toHaveAttribute("data-date", "2024-06-10");
  });

  it("moves with the arrow keys across the month end, right to left", () => {
    render(<Calendar mode="date" value="2024-05-31" onPick={() => {}} />);
    fireEvent.keyDown(screen.getByRole("button", { name: "31 أيار 2024" }), { key: "ArrowLeft" });
    expect(screen.getByRole("combobox", { name: "الشهر" })).toHaveValue("5");
    expect(screen.getByRole("button", { name: "1 حزيران 2024" })).toHaveFocus();
    fireEvent.keyDown(screen.getByRole("button", { name: "1 حزيران 2024" }), { key: "ArrowRight" });
    expect(screen.getByRole("button", { name: "31 أيار 2024" })).toHaveFocus();
    fireEvent.keyDown(screen.getByRole("button", { name: "31 أيار 2024" }), { key: "ArrowUp" });
    expect(screen.getByRole("button", { name: "24 أيار 2024" })).toHaveFocus();
    fireEvent.keyDown(screen.getByRole("button", { name: "24 أيار 2024" }), { key: "PageUp" });
    expect(screen.getByRole("combobox", { name: "الشهر" })).toHaveValue("3");
    expect(screen.getByRole("button", { name: "24 نيسان 2024" })).toHaveFocus();
  });

  it("picks a day, today, or the empty value", () => {
    const onPick = vi.fn();
    render(<Calendar mode="date" value="2024-06-15" onPick={onPick} />);
    fireEvent.click(screen.getByRole("button", { name: "3 حزيران 2024" }));
    fireEvent.click(screen.getByRole("button", { name: "اليوم" }));
    fireEvent.click(screen.getByRole("button", { name: "مسح" }));
    expect(onPick.mock.calls).toEqual([["2024-06-03"], ["2024-06-10"], [""]]);
  });

  it("offers months of a year with limits and no clear button", () => {
    const onPick = vi.fn();
    render(<Calendar mode="month" value="2000-03" max="2000-05-31" onPick={onPick} />);
    expect(screen.getByRole("button", { name: "حزيران" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "آذار" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "السنة التالية" })).toBeDisabled();
    expect(screen.queryByRole("button", { name: "مسح" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "أيار" }));
    expect(onPick).toHaveBeenCalledWith("2000-05");
  });
});

describe("SearchSelect", () => {
  const options = [
    { value: "a", label: "أسامة", hint: "موظف" },
    { value: "b", label: "باسل" },
    { value: "c", label: "مصطفى", keywords: "mustafa" },
  ];

  function Harness({ onSubmit }: { onSubmit: () => void }) {
    const [value, setValue] = useState("b");
    return (
      <form
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        <SearchSelect options={options} value={value} onChange={setValue} display={`v=${value}`} />
      </form>
    );
  }

  it("searches with Arabic folding, picks with Enter and never submits the form", async () => {
    const user = userEvent.setup();
    const onSubmit = vi.fn();
    render(<Harness onSubmit={onSubmit} />);
    const button = screen.getByRole("button", { name: "v=b" });
    await user.click(button);
    expect(button).toHaveAttribute("aria-expanded", "true");
    const search = screen.getByRole("combobox");
    expect(search).toHaveFocus();
    expect(screen.getByRole("option", { name: "باسل" })).toHaveClass("is-active", "is-selected");
    await user.type(search, "اسامه");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["أسامةموظف"]);
    await user.keyboard("{Enter}");
    expect(onSubmit).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "v=a" })).toHaveFocus();
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("moves the active option within the shown list and closes on Escape", async () => {
    const user = userEvent.setup();
    render(<Harness onSubmit={() => {}} />);
    await user.click(screen.getByRole("button", { name: "v=b" }));
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}");
    expect(screen.getByRole("option", { name: "مصطفى" })).toHaveClass("is-active");
    await user.keyboard("{ArrowUp}{ArrowUp}{ArrowUp}");
    expect(screen.getByRole("option", { name: /أسامة/ })).toHaveClass("is-active");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(screen.getByRole("button", { name: "v=b" })).toHaveFocus();
  });

  it("shows the empty text, picks by click and closes on a press outside", async () => {
    const user = userEvent.setup();
    const onBlur = vi.fn();
    render(
      <div>
        <SearchSelect
          options={options}
          value=""
          onChange={() => {}}
          display="x"
          emptyText="لا شيء"
          onBlur={onBlur}
        />
        <p>outside</p>
      </div>,
    );
    await user.click(screen.getByRole("button", { name: "x" }));
    await user.type(screen.getByRole("combobox"), "zzz");
    expect(screen.getByText("لا شيء")).toBeInTheDocument();
    await user.click(screen.getByText("outside"));
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(onBlur).toHaveBeenCalledTimes(1);
  });

  it("closes when the page scrolls, not when a field elsewhere scrolls its own text", async () => {
    const user = userEvent.setup();
    render(
      <div>
        <SearchSelect options={options} value="" onChange={() => {}} display="x" />
        <input aria-label="elsewhere" />
      </div>,
    );
    await user.click(screen.getByRole("button", { name: "x" }));
    fireEvent.scroll(screen.getByLabelText("elsewhere"));
    expect(screen.getByRole("listbox")).toBeInTheDocument();
    fireEvent.scroll(document);
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});

describe("CurrencySelect", () => {
  it("offers the allowed currencies, those with a rate today first, each with its hint", () => {
    const rates = { USD: 1, TRY: 32.5 };
    expect(currencyOptions(["EUR", "TRY", "USD"], rates)).toEqual([
      { value: "USD", label: "🇺🇸 دولار أمريكي (USD)", keywords: "USD", hint: "العملة الأساسية" },
      { value: "TRY", label: "🇹🇷 ليرة تركية (TRY)", keywords: "TRY", hint: "الدولار = 32.5" },
      { value: "EUR", label: "🇪🇺 يورو (EUR)", keywords: "EUR", hint: "بلا سعر اليوم" },
    ]);
    expect(currencyOptions(undefined, null)[0]).not.toHaveProperty("hint");
  });

  it("finds a currency by its code and shows the empty choice's label", async () => {
    const user = userEvent.setup();
    const picked = vi.fn();
    render(<CurrencySelect label="العملة" value="" emptyLabel="الكل" onChange={picked} />);
    expect(screen.getByLabelText("العملة")).toHaveTextContent("الكل");
    await user.click(screen.getByLabelText("العملة"));
    await user.type(screen.getByRole("combobox"), "jod");
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["🇯🇴 دينار أردني (JOD)"]);
    await user.keyboard("{Enter}");
    expect(picked).toHaveBeenCalledWith("JOD");
  });
});

describe("DataTable", () => {
  it("draws no table and no headers without rows", () => {
    const { container } = render(
      <DataTable columns={[{ key: "name", header: "الاسم" }]} rows={[]} rowKey={() => "x"} />,
    );
    expect(container.querySelector("table")).toBeNull();
    expect(screen.getByText("لا توجد بيانات")).toBeInTheDocument();
  });

  it("shows plain fields as text and empty for missing values", () => {
    render(
      <DataTable
        columns={[
          { key: "name", header: "الاسم" },
          { key: "age", header: "العمر", align: "end" },
        ]}
        rows={[{ id: "1", name: "سامر" }]}
        rowKey={(row) => row.id}
      />,
    );
    const cells = screen.getAllByRole("cell");
    expect(cells.map((c) => c.textContent)).toEqual(["سامر", ""]);
    expect(cells[1]).toHaveClass("ui-table__end");
  });
});

describe("FileDropZone", () => {
  const fileOfSize = (bytes: number) => new File([new Uint8Array(bytes)], "scan.jpg", { type: "image/jpeg" });

  it("refuses a file over the limit and accepts one of exactly the limit", () => {
    const onFile = vi.fn();
    const { container } = render(<FileDropZone onFile={onFile} />);
    const zone = container.querySelector("label")!;
    fireEvent.drop(zone, { dataTransfer: { files: [fileOfSize(9 * 1024 * 1024)] } });
    expect(screen.getByRole("alert")).toHaveTextContent("الملف أكبر من 8 ميغا");
    expect(onFile).not.toHaveBeenCalled();
    fireEvent.drop(zone, { dataTransfer: { files: [fileOfSize(8 * 1024 * 1024)] } });
    expect(onFile).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("ignores drops while disabled", () => {
    const onFile = vi.fn();
    const { container } = render(<FileDropZone onFile={onFile} disabled />);
    fireEvent.drop(container.querySelector("label")!, { dataTransfer: { files: [fileOfSize(10)] } });
    expect(onFile).not.toHaveBeenCalled();
  });
});

describe("digit normalisation while typing", () => {
  it("rewrites Arabic-Indic digits inserted into a text field", () => {
    const uninstall = installDigitNormalization();
    try {
      const onChange = vi.fn();
      render(<input aria-label="phone" defaultValue="" onChange={(e) => onChange(e.target.value)} />);
      const field = screen.getByLabelText<HTMLInputElement>("phone");
      field.focus();
      for (const data of ["٠٩", "۴۴", "x٥"]) {
        const event = new InputEvent("beforeinput", {
          data,
          inputType: "insertText",
          bubbles: true,
          cancelable: true,
        });
        field.dispatchEvent(event);
        expect(event.defaultPrevented).toBe(true);
      }
      expect(field.value).toBe("0944x5");
      expect(onChange).toHaveBeenLastCalledWith("0944x5");
    } finally {
      uninstall();
    }
  });
});

describe("DateInput", () => {
  it("shows its placeholder while empty, opens on a click and writes the picked day as typing would", () => {
    const onChange = vi.fn();
    render(<DateInput label="من" onChange={(event) => onChange(event.target.value)} />);
    const field = screen.getByLabelText("من");
    expect(field).toHaveAttribute("placeholder", "اختر التاريخ");
    fireEvent.click(field);
    const popup = screen.getByRole("dialog", { name: "اختيار التاريخ" });
    fireEvent.click(within(popup).getByRole("button", { name: "اليوم" }));
    expect(onChange).toHaveBeenCalledWith(todayDate());
    expect(field).toHaveFocus();
    expect(screen.queryByRole("dialog")).toBeNull();
    const [year, month, day] = todayDate().split("-");
    expect(field).toHaveValue(`${day}/${month}/${year}`);
  });

  function Controlled({ initial, onValue }: { initial: string; onValue: (value: string) => void }) {
    const [value, setValue] = useState(initial);
    return (
      <form aria-label="نموذج">
        <DateInput
          label="تاريخ الميلاد"
          name="birthDate"
          value={value}
          onChange={(event) => {
            setValue(event.currentTarget.value);
            onValue(event.currentTarget.value);
          }}
        />
        <button type="button" onClick={() => setValue("2001-02-03")}>
          من الخارج
        </button>
      </form>
    );
  }

  it("shows the value day first, takes typed text day first and hands on the stored form", async () => {
    const onValue = vi.fn();
    render(<Controlled initial="1978-07-25" onValue={onValue} />);
    const field = screen.getByLabelText("تاريخ الميلاد");
    expect(field).toHaveValue("25/07/1978");
    await userEvent.clear(field);
    expect(onValue).toHaveBeenLastCalledWith("");
    await userEvent.type(field, "0503");
    expect(field).toHaveValue("05/03/");
    expect(onValue).toHaveBeenLastCalledWith("");
    await userEvent.type(field, "1990");
    expect(field).toHaveValue("05/03/1990");
    expect(onValue).toHaveBeenLastCalledWith("1990-03-05");
    const form = screen.getByRole("form", { name: "نموذج" }) as HTMLFormElement;
    expect(new FormData(form).get("birthDate")).toBe("1990-03-05");
    await userEvent.type(field, "{Backspace}");
    expect(field).toHaveValue("05/03/199");
    expect(onValue).toHaveBeenLastCalledWith("");
    fireEvent.click(screen.getByRole("button", { name: "من الخارج" }));
    expect(field).toHaveValue("03/02/2001");
  });

  it("tidies a whole date on leaving and keeps an impossible one as typed", async () => {
    const onValue = vi.fn();
    render(<Controlled initial="" onValue={onValue} />);
    const field = screen.getByLabelText("تاريخ الميلاد");
    await userEvent.type(field, "5-3-1990");
    await userEvent.tab();
    expect(field).toHaveValue("05/03/1990");
    expect(onValue).toHaveBeenLastCalledWith("1990-03-05");
    await userEvent.clear(field);
    await userEvent.type(field, "31/02/1990");
    await userEvent.tab();
    expect(field).toHaveValue("31/02/1990");
    expect(onValue).toHaveBeenLastCalledWith("");
  });

  it("has no calendar button when read-only and opens the month view on F4", () => {
    const { unmount } = render(<DateInput label="من" readOnly />);
    expect(screen.queryByRole("button", { name: "فتح التقويم" })).toBeNull();
    unmount();
    render(<MonthInput label="الشهر" defaultValue="2024-07" />);
    expect(screen.getByLabelText("الشهر")).toHaveValue("07/2024");
    fireEvent.keyDown(screen.getByLabelText("الشهر"), { key: "F4" });
    expect(screen.getByRole("dialog", { name: "اختيار الشهر" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "هذا الشهر" })).toBeEnabled();
  });
});
