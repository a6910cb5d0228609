import { useSearchParams } from "react-router";

/** The report's parameters in the URL; a change replaces the history entry and drops empty values. */
export function useUrlParams() {
  const [search, setSearch] = useSearchParams();
  const get = (name: string): string | undefined => search.get(name) || undefined;
  const set = (changes: Record<string, string | undefined>) =>
    setSearch(
      (previous) => {
        const next = new URLSearchParams(previous);
        for (const [name, value] of Object.entries(changes)) {
          if (value) next.set(name, value);
          else next.delete(name);
        }
        return next;
      },
      { replace: true },
    );
  return { get, set };
}
