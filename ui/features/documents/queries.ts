import { useQuery } from "@tanstack/react-query";
import { useFeatureMutation } from "../../core/feature";
import { todayDate } from "../../kit";
import { missingTypes, type UpdateDocumentTypeInput } from "../../shared/documents";
import { TRAVELER_DOCUMENTS_REFRESH_MS, TYPES_FRESH_MS, documentKeys } from "./keys";
import type { SortChange } from "./order";
import { documentRepository } from "./repository";
import { createDocumentTypesApi } from "./serverRepository";
import type { DocumentRepository, NewDocument } from "./types";

const FAILURE_MS = 5000;
const typesApi = createDocumentTypesApi();

export function useDocumentTypes() {
  return useQuery({
    queryKey: documentKeys.types(),
    queryFn: async () => (await documentRepository()).types(),
    staleTime: TYPES_FRESH_MS,
  });
}

export function useOfficeDocumentTypes() {
  return useQuery({ queryKey: documentKeys.officeTypes(), queryFn: typesApi.list });
}

export function useTravelerDocuments(travelerId: string, enabled = true) {
  return useQuery({
    queryKey: documentKeys.traveler(travelerId),
    queryFn: async () => (await documentRepository()).list(travelerId),
    refetchInterval: TRAVELER_DOCUMENTS_REFRESH_MS,
    enabled,
  });
}

/** The required type keys the traveller has no present document for; none when nothing is required. */
export function useMissingDocuments(travelerId: string | null | undefined, requiredKeys: readonly string[]) {
  const wanted = !!travelerId && requiredKeys.length > 0;
  const documents = useTravelerDocuments(travelerId ?? "", wanted);
  return {
    ...documents,
    missing: wanted && documents.data ? missingTypes(documents.data, requiredKeys, todayDate()) : [],
  };
}

/** `useMissingDocuments` for code outside rendering. */
export async function missingDocuments(
  travelerId: string,
  requiredKeys: readonly string[],
): Promise<string[]> {
  if (requiredKeys.length === 0) return [];
  const documents = await (await documentRepository()).list(travelerId);
  return missingTypes(documents, requiredKeys, todayDate());
}

const useDocumentMutation = <Variables, Result>(
  call: (repository: DocumentRepository, variables: Variables) => Promise<Result>,
  success?: string,
) =>
  useFeatureMutation({
    run: async (variables: Variables) => call(await documentRepository(), variables),
    success,
    invalidates: [documentKeys.all],
    failureMs: FAILURE_MS,
  });

export const useAddDocument = () => useDocumentMutation((r, input: NewDocument) => r.add(input));

export const useSetExpiry = () =>
  useDocumentMutation(
    (r, { id, expiryDate }: { id: string; expiryDate: string | null }) => r.setExpiry(id, expiryDate),
    "تم حفظ تاريخ الانتهاء",
  );

export const useRemoveDocument = () => useDocumentMutation((r, id: string) => r.remove(id), "تم حذف الورقة");

export const useRetryUpload = () => useDocumentMutation((r, id: string) => r.retry(id));

export const useCreateDocumentType = () =>
  useFeatureMutation({
    run: typesApi.create,
    success: "تمت إضافة النوع",
    invalidates: [documentKeys.all],
    failureMs: FAILURE_MS,
  });

export const useUpdateDocumentType = () =>
  useFeatureMutation({
    run: ({ id, input }: { id: string; input: UpdateDocumentTypeInput }) => typesApi.update(id, input),
    success: "تم الحفظ",
    invalidates: [documentKeys.all],
    failureMs: FAILURE_MS,
  });

/** A move is two updates of `sort`, one after the other. */
export const useMoveDocumentType = () =>
  useFeatureMutation({
    run: async (changes: readonly SortChange[]) => {
      for (const { id, sort } of changes) await typesApi.update(id, { sort });
    },
    success: "تم الحفظ",
    invalidates: [documentKeys.all],
    failureMs: FAILURE_MS,
  });
