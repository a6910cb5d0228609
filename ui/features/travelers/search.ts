import { normalizeArabicName } from "../../shared/travelers";

/** The fields a search looks at. */
export interface SearchCandidate {
  id: string;
  fullName: string;
  mobile: string;
  passportNo: string;
}

/** A candidate with the matching forms of its fields, computed once. */
export interface IndexedCandidate {
  id: string;
  fullName: string;
  name: string;
  mobile: string;
  passport: string;
}

/** The words of a search text in matching form; none matches everything. */
export function searchWords(q: string): string[] {
  return normalizeArabicName(q)
    .split(/\s+/)
    .filter((word) => word !== "");
}

const collator = new Intl.Collator("ar");

const byNameThenId = (a: IndexedCandidate, b: IndexedCandidate) =>
  collator.compare(a.fullName, b.fullName) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

/** The candidates in list order (Arabic collation of the name, then id), ready for matching. */
export function buildSearchIndex(candidates: readonly SearchCandidate[]): IndexedCandidate[] {
  return candidates
    .map((c) => ({
      id: c.id,
      fullName: c.fullName,
      name: normalizeArabicName(c.fullName),
      mobile: c.mobile,
      passport: c.passportNo.toLowerCase(),
    }))
    .sort(byNameThenId);
}

/** Each word must appear in the name, the mobile or the passport number, in any order. */
function matches(words: readonly string[], c: IndexedCandidate): boolean {
  return words.every((word) => c.name.includes(word) || c.mobile.includes(word) || c.passport.includes(word));
}

/** The ids of one page of matches of `q`, in list order, and the number of all matches. */
export function searchIndex(
  index: readonly IndexedCandidate[],
  q: string,
  page: number,
  pageSize: number,
): { ids: string[]; total: number } {
  const words = searchWords(q);
  const found = words.length === 0 ? index : index.filter((c) => matches(words, c));
  const start = (page - 1) * pageSize;
  return { ids: found.slice(start, start + pageSize).map((c) => c.id), total: found.length };
}
