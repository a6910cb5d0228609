import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useFeatureMutation } from "../../core/feature";
import { OPTIONS_FRESH_MS, supplierKeys } from "./keys";
import { supplierRepository } from "./repository";
import type { SupplierFields, SupplierFilter, SupplierPatch, SupplierRepository } from "./types";

export const LIST_PAGE_SIZE = 50;

const withRepository =
  <Result>(call: (repository: SupplierRepository) => Promise<Result>) =>
  async () =>
    call(await supplierRepository());

export function useSupplierList(filter: SupplierFilter, page: number) {
  return useQuery({
    queryKey: supplierKeys.list(filter, page),
    queryFn: withRepository((r) => r.list(filter, page, LIST_PAGE_SIZE)),
    placeholderData: keepPreviousData,
  });
}

export function useSupplier(id: string) {
  return useQuery({ queryKey: supplierKeys.one(id), queryFn: withRepository((r) => r.get(id)) });
}

/** The active suppliers to choose from, for the screens that embed a supplier choice. */
export function useSupplierOptions() {
  return useQuery({
    queryKey: supplierKeys.options(),
    queryFn: withRepository((r) => r.options()),
    staleTime: OPTIONS_FRESH_MS,
  });
}

const useSupplierMutation = <Variables, Result>(
  call: (repository: SupplierRepository, variables: Variables) => Promise<Result>,
  success: string,
) =>
  useFeatureMutation({
    run: async (variables: Variables) => call(await supplierRepository(), variables),
    success,
    invalidates: [supplierKeys.all],
    failureMs: 4000,
  });

export const useCreateSupplier = () =>
  useSupplierMutation((r, input: SupplierFields) => r.create(input), "تمت إضافة المورد");

export const useUpdateSupplier = () =>
  useSupplierMutation(
    (r, { id, patch }: { id: string; patch: SupplierPatch }) => r.update(id, patch),
    "تم حفظ التعديلات",
  );

export const useSetSupplierActive = () =>
  useSupplierMutation(
    (r, { id, active }: { id: string; active: boolean }) => (active ? r.activate(id) : r.deactivate(id)),
    "تم تحديث حالة المورد",
  );
