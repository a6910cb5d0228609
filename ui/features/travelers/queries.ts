import { keepPreviousData, useQuery, type QueryKey } from "@tanstack/react-query";
import { useFeatureMutation } from "../../core/feature";
import type { TravelerFields } from "../../shared/travelers";
import { SUMMARY_FRESH_MS, keysChangedByRemoval, travelerKeys } from "./keys";
import { travelerRepository } from "./repository";
import type { TravelerPatch, TravelerRepository } from "./types";

export const LIST_PAGE_SIZE = 50;
export const PICKER_PAGE_SIZE = 8;

const withRepository =
  <Args extends unknown[], Result>(
    call: (repository: TravelerRepository, ...args: Args) => Promise<Result>,
  ) =>
  async (...args: Args) =>
    call(await travelerRepository(), ...args);

export function useTravelerSearch(q: string, page: number) {
  return useQuery({
    queryKey: travelerKeys.search(q, page),
    queryFn: () => withRepository((r) => r.search(q, page, LIST_PAGE_SIZE))(),
    placeholderData: keepPreviousData,
  });
}

export function useTraveler(id: string) {
  return useQuery({ queryKey: travelerKeys.one(id), queryFn: () => withRepository((r) => r.get(id))() });
}

export function useTravelerSummary(id: string | null | undefined) {
  return useQuery({
    queryKey: travelerKeys.summary(id ?? ""),
    queryFn: async () => (await withRepository((r) => r.summaries([id ?? ""]))())[0] ?? null,
    enabled: !!id,
    staleTime: SUMMARY_FRESH_MS,
  });
}

export function useTravelerDuplicates() {
  return useQuery({ queryKey: travelerKeys.duplicates(), queryFn: withRepository((r) => r.duplicates()) });
}

export function usePickerResults(q: string) {
  return useQuery({
    queryKey: travelerKeys.picker(q),
    queryFn: () => withRepository((r) => r.search(q, 1, PICKER_PAGE_SIZE))(),
    enabled: q.length >= 2,
  });
}

const useTravelerMutation = <Variables, Result>(
  call: (repository: TravelerRepository, variables: Variables) => Promise<Result>,
  success: string,
  invalidates: readonly QueryKey[] = [travelerKeys.all],
) =>
  useFeatureMutation({
    run: async (variables: Variables) => call(await travelerRepository(), variables),
    success,
    invalidates,
    failureMs: 4000,
  });

export const useCreateTraveler = () =>
  useTravelerMutation((r, input: TravelerFields) => r.create(input), "تمت إضافة المسافر");

export const useUpdateTraveler = () =>
  useTravelerMutation(
    (r, { id, patch }: { id: string; patch: TravelerPatch }) => r.update(id, patch),
    "تم حفظ التعديلات",
  );

export const useRemoveTraveler = () =>
  useTravelerMutation((r, id: string) => r.remove(id), "تم حذف المسافر", keysChangedByRemoval);

export const useMergeTraveler = () =>
  useTravelerMutation(
    (r, { id, intoId }: { id: string; intoId: string }) => r.merge(id, intoId),
    "تم دمج السجل المكرر",
    keysChangedByRemoval,
  );
