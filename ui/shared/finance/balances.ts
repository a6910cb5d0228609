import type { CurrencyCode } from "./currencies";
import { amountInWith, RateTable, roundMoney, type DatedRate, type RateLookup } from "./money";
import type { PartyType, VoucherDirection } from "./vouchers";

export interface BalanceBooking {
  id: string;
  saleCurrency: CurrencyCode;
  saleAmount: number | null;
  costCurrency: CurrencyCode;
  costAmount: number | null;
  supplierId: string | null;
  travelerIds: readonly string[];
  status: string;
  date: string | null;
}

export interface BalanceVoucher {
  id: string;
  direction: VoucherDirection;
  amount: number;
  currency: CurrencyCode;
  rateToBase: number;
  bookingId: string | null;
  partyType: PartyType;
  partyId: string | null;
  partyName: string | null;
  note: string | null;
  date: string;
  number: string | null;
  localNumber: string | null;
}

export interface CustomerBalanceRow {
  bookingId: string;
  travelerId: string | null;
  currency: CurrencyCode;
  sale: number | null;
  paid: number;
  remaining: number | null;
  partyName: string | null;
}

export interface SupplierBalanceRow {
  supplierId: string;
  currency: CurrencyCode;
  cost: number;
  paid: number;
  remaining: number;
  partyName: string | null;
}

export interface StatementLine {
  date: string;
  kind: "booking" | "voucher";
  refId: string;
  number: string | null;
  description: string;
  debit: number;
  credit: number;
  balance: number;
}

export interface StatementCurrency {
  currency: CurrencyCode;
  lines: StatementLine[];
  balance: number;
}

export function isOpenBooking(booking: { status: string }): boolean {
  return booking.status !== "cancelled";
}

const hasText = (value: string | null | undefined): value is string => value != null && value !== "";

// Official number, else the temporary one.
export function voucherNumber(voucher: { number: string | null; localNumber: string | null }): string | null {
  return voucher.number ?? voucher.localNumber ?? null;
}

// Sum of ±amountIn over vouchers, in their order; + for vouchers of direction `plus`.
function signedSum(
  vouchers: readonly BalanceVoucher[],
  plus: VoucherDirection,
  currency: CurrencyCode,
  rateTable: RateLookup,
): number {
  let sum = 0;
  for (const v of vouchers) sum += (v.direction === plus ? 1 : -1) * amountInWith(v, currency, rateTable);
  return sum;
}

function ofParty(vouchers: readonly BalanceVoucher[], bookingId: string, party: PartyType): BalanceVoucher[] {
  return vouchers.filter((v) => v.bookingId === bookingId && v.partyType === party);
}

export function paidByCustomer(
  vouchers: readonly BalanceVoucher[],
  bookingId: string,
  currency: CurrencyCode,
  rates: readonly DatedRate[],
): number {
  const sum = signedSum(ofParty(vouchers, bookingId, "traveler"), "in", currency, new RateTable(rates));
  return roundMoney(sum, currency);
}

export function paidToSupplier(
  vouchers: readonly BalanceVoucher[],
  bookingId: string,
  currency: CurrencyCode,
  rates: readonly DatedRate[],
): number {
  const sum = signedSum(ofParty(vouchers, bookingId, "supplier"), "out", currency, new RateTable(rates));
  return roundMoney(sum, currency);
}

// One voucher's part in what a customer paid, in `currency`.
function customerPayment(v: BalanceVoucher, currency: CurrencyCode, rateTable: RateLookup): number {
  return (v.direction === "in" ? 1 : -1) * amountInWith(v, currency, rateTable);
}

const everyVoucher = () => true;

// An array of twice the length holding `array` and `fill` after it.
function doubled<A extends Int32Array | Float64Array>(array: A, fill: number): A {
  const larger = new (array.constructor as new (length: number) => A)(array.length * 2);
  larger.fill(fill);
  larger.set(array);
  return larger;
}

// A customer's voucher towards a booking, of those the caller counts.
function paysBooking<V extends BalanceVoucher>(
  v: V,
  counts: (voucher: V) => boolean,
): v is V & { bookingId: string } {
  return v.bookingId != null && v.partyType === "traveler" && counts(v);
}

// What customers paid towards each booking id, gathered in one pass over the vouchers for many bookings.
// A booking's slot is the position of the first booking with its id; ids that only vouchers name get the slots
// after the bookings, in the order of their first voucher. Each slot sums its vouchers in voucher order, in the
// currency of its first booking (of its first voucher when no booking holds the id).
// Typed arrays rather than an array or object per booking, and as few of them touched per voucher as possible:
// large offices have tens of thousands of bookings and several vouchers each. Each loop is a method that only
// fills the fields, so that the engine optimises it early and keeps it optimised from one report to the next.
export class CustomerPayments<V extends BalanceVoucher> {
  readonly bookingSlots: Int32Array;
  private readonly slotOfId = new Map<string, number>();
  private readonly currencies: CurrencyCode[];
  // Per slot; they start at one slot per booking and double when vouchers name other ids.
  private sums: Float64Array;
  // The first voucher that names the customer; -1 for none.
  private named: Int32Array;
  // The first voucher of each slot after the bookings'.
  private readonly firstOfUnlisted: number[] = [];
  // Each slot's vouchers in order, built only when a repeated id comes in another currency.
  private chains: { head: Int32Array; next: Int32Array } | null = null;

  constructor(
    bookings: readonly { id: string; saleCurrency: CurrencyCode }[],
    private readonly vouchers: readonly V[],
    private readonly rateTable: RateLookup,
    private readonly counts: (voucher: V) => boolean = everyVoucher,
  ) {
    this.bookingSlots = new Int32Array(bookings.length);
    this.currencies = bookings.map((b) => b.saleCurrency);
    this.sums = new Float64Array(bookings.length + 16);
    this.named = new Int32Array(this.sums.length).fill(-1);
    this.addBookings(bookings);
    this.addVouchers();
  }

  private addBookings(bookings: readonly { id: string; saleCurrency: CurrencyCode }[]): void {
    const { slotOfId, bookingSlots } = this;
    for (let i = 0; i < bookings.length; i++) {
      const slot = slotOfId.get(bookings[i].id);
      if (slot === undefined) slotOfId.set(bookings[i].id, i);
      bookingSlots[i] = slot ?? i;
    }
  }

  private addVouchers(): void {
    const { vouchers, counts, slotOfId, currencies, rateTable } = this;
    let { sums, named } = this;
    for (let i = 0; i < vouchers.length; i++) {
      const v = vouchers[i];
      if (!paysBooking(v, counts)) continue;
      let slot = slotOfId.get(v.bookingId);
      if (slot === undefined) {
        slot = this.addUnlisted(v, i);
        ({ sums, named } = this);
      }
      sums[slot] += customerPayment(v, currencies[slot], rateTable);
      if (hasText(v.partyName) && named[slot] < 0) named[slot] = i;
    }
  }

  private addUnlisted(v: V & { bookingId: string }, at: number): number {
    const slot = this.currencies.length;
    this.slotOfId.set(v.bookingId, slot);
    this.currencies.push(v.currency);
    this.firstOfUnlisted.push(at);
    if (slot === this.sums.length) {
      this.sums = doubled(this.sums, 0);
      this.named = doubled(this.named, -1);
    }
    return slot;
  }

  get slotCount(): number {
    return this.currencies.length;
  }

  // The first voucher of a slot after the bookings'.
  firstVoucher(slot: number): V {
    return this.vouchers[this.firstOfUnlisted[slot - this.bookingSlots.length]];
  }

  // What the customer paid, net of refunds, in `currency`.
  paid(slot: number, currency: CurrencyCode): number {
    if (currency === this.currencies[slot]) return roundMoney(this.sums[slot], currency);
    const { head, next } = this.slotChains();
    let sum = 0;
    for (let at = head[slot]; at >= 0; at = next[at]) {
      sum += customerPayment(this.vouchers[at], currency, this.rateTable);
    }
    return roundMoney(sum, currency);
  }

  // The first name a voucher gives the customer.
  partyName(slot: number): string | null {
    const at = this.named[slot];
    return at < 0 ? null : this.vouchers[at].partyName;
  }

  private slotChains(): { head: Int32Array; next: Int32Array } {
    if (!this.chains) {
      const head = new Int32Array(this.slotCount).fill(-1);
      const next = new Int32Array(this.vouchers.length).fill(-1);
      // Backwards, so that each slot's chain runs in voucher order.
      for (let at = this.vouchers.length - 1; at >= 0; at--) {
        const v = this.vouchers[at];
        if (!paysBooking(v, this.counts)) continue;
        const slot = this.slotOfId.get(v.bookingId)!;
        next[at] = head[slot];
        head[slot] = at;
      }
      this.chains = { head, next };
    }
    return this.chains;
  }
}

export function customerBalances(
  bookings: readonly BalanceBooking[],
  vouchers: readonly BalanceVoucher[],
  rates: readonly DatedRate[],
): CustomerBalanceRow[] {
  const payments = new CustomerPayments(bookings, vouchers, new RateTable(rates));
  const rows: CustomerBalanceRow[] = [];
  for (let i = 0; i < bookings.length; i++) {
    const booking = bookings[i];
    if (!isOpenBooking(booking)) continue;
    const slot = payments.bookingSlots[i];
    const currency = booking.saleCurrency;
    const paid = payments.paid(slot, currency);
    const sale = booking.saleAmount ?? null;
    rows.push({
      bookingId: booking.id,
      travelerId: booking.travelerIds[0] ?? null,
      currency,
      sale,
      paid,
      remaining: sale === null ? null : roundMoney(sale - paid, currency),
      partyName: payments.partyName(slot),
    });
  }
  // Money received for bookings this list does not hold.
  for (let slot = bookings.length; slot < payments.slotCount; slot++) {
    const first = payments.firstVoucher(slot);
    rows.push({
      bookingId: first.bookingId!,
      travelerId: first.partyId ?? null,
      currency: first.currency,
      sale: null,
      paid: payments.paid(slot, first.currency),
      remaining: null,
      partyName: payments.partyName(slot),
    });
  }
  return rows;
}

function bookingsById(bookings: readonly BalanceBooking[]): Map<string, BalanceBooking> {
  const byId = new Map<string, BalanceBooking>();
  for (const b of bookings) if (!byId.has(b.id)) byId.set(b.id, b);
  return byId;
}

// The currency a supplier voucher counts in, or null when it belongs to a cancelled booking.
function supplierVoucherCurrency(v: BalanceVoucher, byId: Map<string, BalanceBooking>): CurrencyCode | null {
  const booking = v.bookingId == null ? undefined : byId.get(v.bookingId);
  if (!booking) return v.currency;
  return isOpenBooking(booking) ? booking.costCurrency : null;
}

export function supplierBalances(
  bookings: readonly BalanceBooking[],
  vouchers: readonly BalanceVoucher[],
  rates: readonly DatedRate[],
): SupplierBalanceRow[] {
  const rateTable = new RateTable(rates);
  const byId = bookingsById(bookings);
  const rows = new Map<
    string,
    { supplierId: string; currency: string; cost: number; paid: number; name: string | null }
  >();
  const row = (supplierId: string, currency: CurrencyCode) => {
    const key = `${supplierId}\u001f${currency}`;
    let found = rows.get(key);
    if (!found) {
      found = { supplierId, currency, cost: 0, paid: 0, name: null };
      rows.set(key, found);
    }
    return found;
  };
  for (const b of bookings) {
    if (b.supplierId == null || !isOpenBooking(b) || b.costAmount == null) continue;
    row(b.supplierId, b.costCurrency).cost += b.costAmount;
  }
  for (const v of vouchers) {
    if (v.partyType !== "supplier" || v.partyId == null) continue;
    const currency = supplierVoucherCurrency(v, byId);
    if (currency === null) continue;
    const target = row(v.partyId, currency);
    target.paid += (v.direction === "out" ? 1 : -1) * amountInWith(v, currency, rateTable);
    if (target.name === null && hasText(v.partyName)) target.name = v.partyName;
  }
  return [...rows.values()].map((r) => ({
    supplierId: r.supplierId,
    currency: r.currency,
    cost: roundMoney(r.cost, r.currency),
    paid: roundMoney(r.paid, r.currency),
    remaining: roundMoney(r.cost - r.paid, r.currency),
    partyName: r.name,
  }));
}

export function supplierStatement(
  supplierId: string,
  bookings: readonly BalanceBooking[],
  vouchers: readonly BalanceVoucher[],
  rates: readonly DatedRate[],
): StatementCurrency[] {
  const rateTable = new RateTable(rates);
  const byId = bookingsById(bookings);
  const groups = new Map<CurrencyCode, StatementLine[]>();
  const add = (currency: CurrencyCode, line: Omit<StatementLine, "balance">) => {
    const lines = groups.get(currency);
    const full = { ...line, balance: 0 };
    if (lines) lines.push(full);
    else groups.set(currency, [full]);
  };
  for (const b of bookings) {
    if (b.supplierId !== supplierId || !isOpenBooking(b) || b.costAmount == null) continue;
    add(b.costCurrency, {
      date: b.date ?? "",
      kind: "booking",
      refId: b.id,
      number: null,
      description: "تكلفة حجز",
      debit: b.costAmount,
      credit: 0,
    });
  }
  for (const v of vouchers) {
    if (v.partyType !== "supplier" || v.partyId !== supplierId) continue;
    const currency = supplierVoucherCurrency(v, byId);
    if (currency === null) continue;
    const amount = roundMoney(amountInWith(v, currency, rateTable), currency);
    const returned = v.direction === "in";
    add(currency, {
      date: v.date,
      kind: "voucher",
      refId: v.id,
      number: voucherNumber(v),
      description: hasText(v.note) ? v.note : returned ? "مرتجع من المورد" : "دفعة للمورد",
      debit: returned ? amount : 0,
      credit: returned ? 0 : amount,
    });
  }
  return [...groups].map(([currency, lines]) => {
    lines.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : kindOrder(a) - kindOrder(b)));
    let balance = 0;
    for (const line of lines) {
      balance = roundMoney(balance + line.debit - line.credit, currency);
      line.balance = balance;
    }
    return { currency, lines, balance };
  });
}

const kindOrder = (line: StatementLine) => (line.kind === "booking" ? 0 : 1);
