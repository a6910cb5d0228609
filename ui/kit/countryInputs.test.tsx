import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { COUNTRIES } from "../shared/countries";
import { CountryInput, NationalityInput, PhoneInput } from "./CountryInputs";
import { splitPhone } from "./phone";

describe("phone numbers over the country table", () => {
  it.each([
    ["+12685551234", { iso: "AG", local: "5551234" }],
    ["+12125550123", { iso: "US", local: "2125550123" }],
    ["+963944123456", { iso: "SY", local: "0944123456" }],
    ["0944123456", { iso: "SY", local: "0944123456" }],
    ["+8881234567", { iso: "SY", local: "+8881234567" }],
  ])("splits %s", (stored, parts) => expect(splitPhone(stored, COUNTRIES)).toEqual(parts));

  function Phone({ initial = "", onChange }: { initial?: string; onChange: (value: string) => void }) {
    const [value, setValue] = useState(initial);
    return (
      <PhoneInput
        label="الموبايل"
        value={value}
        error={value ? "رقم موبايل غير صحيح" : undefined}
        onChange={(next) => {
          setValue(next);
          onChange(next);
        }}
      />
    );
  }

  it("composes the international form for another country and clears to empty", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Phone onChange={onChange} />);
    await user.click(screen.getByRole("button", { name: /\+963/ }));
    await user.type(screen.getByRole("combobox"), "ألمانيا");
    await user.keyboard("{Enter}");
    await user.type(screen.getByLabelText("الموبايل"), "030 1234");
    expect(onChange).toHaveBeenLastCalledWith("+49301234");
    await user.clear(screen.getByLabelText("الموبايل"));
    expect(onChange).toHaveBeenLastCalledWith("");
  });

  it("adds the leading zero for Syria and words the error for Syrian mobiles", async () => {
    const user = userEvent.setup();
    const onChange = vi.fn();
    render(<Phone onChange={onChange} />);
    expect(screen.getByLabelText("الموبايل")).toHaveAttribute("placeholder", "09xxxxxxxx");
    await user.type(screen.getByLabelText("الموبايل"), "944123456");
    expect(onChange).toHaveBeenLastCalledWith("0944123456");
    expect(screen.getByRole("alert")).toHaveTextContent("الرقم السوري 10 أرقام ويبدأ بـ 09");
  });
});

describe("nationality and country pickers", () => {
  const optionTexts = () => [...document.querySelectorAll('[role="option"]')].map((o) => o.textContent);
  const search = (text: string) =>
    fireEvent.change(screen.getByRole("combobox"), { target: { value: text } });

  it("keeps an unknown stored code selectable and finds Syria by code and by name", () => {
    render(<NationalityInput label="الجنسية" value="ABC" onChange={() => {}} />);
    expect(screen.getByRole("button", { name: "الجنسية" })).toHaveTextContent("ABC");
    fireEvent.click(screen.getByRole("button", { name: "الجنسية" }));
    expect(optionTexts().slice(-3)).toEqual(["بدون جنسية (XXA)", "لاجئ (وثيقة سفر) (XXB)", "ABC"]);
    search("syr");
    expect(optionTexts()).toEqual(["🇸🇾 سورية (SYR)"]);
    search("سوريا");
    expect(optionTexts()).toEqual(["🇸🇾 سورية (SYR)"]);
  });

  it("offers none first when optional and prompts while empty", () => {
    render(<CountryInput label="البلد" optional value="" onChange={() => {}} />);
    expect(screen.getByText("اختر البلد")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /^البلد/ }));
    const texts = optionTexts();
    expect(texts[0]).toBe("بدون");
    expect(texts).toHaveLength(COUNTRIES.length + 1);
  });
});
