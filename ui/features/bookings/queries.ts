import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useFeatureMutation } from "../../core/feature";
import type {
  BookingInput,
  BookingStatus,
  CancelBookingInput,
  ServiceTypeInput,
  UpdateBookingInput,
  UpdateServiceTypeInput,
} from "../../shared/bookings";
import { documentKeys, missingDocuments } from "../documents";
import { financeKeys } from "../finance";
import { SERVICE_TYPES_FRESH_MS, bookingKeys } from "./keys";
import { bookingRepository } from "./repository";
import type { BookingFilter, BookingRepository } from "./types";

export const LIST_PAGE_SIZE = 50;
const FAILURE_MS = 4500;

const withRepository =
  <Result>(call: (repository: BookingRepository) => Promise<Result>) =>
  async () =>
    call(await bookingRepository());

export function useBookingList(filter: BookingFilter, page: number) {
  return useQuery({
    queryKey: bookingKeys.list(filter, page),
    queryFn: withRepository((r) => r.list(filter, page, LIST_PAGE_SIZE)),
    placeholderData: keepPreviousData,
  });
}

export function useBooking(id: string) {
  return useQuery({ queryKey: bookingKeys.one(id), queryFn: withRepository((r) => r.get(id)) });
}

export function useServiceTypes() {
  return useQuery({
    queryKey: bookingKeys.serviceTypes(),
    queryFn: withRepository((r) => r.serviceTypes()),
    staleTime: SERVICE_TYPES_FRESH_MS,
  });
}

/**
 * The required documents each traveller lacks, by traveller id. Kept under the documents' keys, so a
 * document added or removed anywhere refreshes it.
 */
export function useMissingByTraveler(travelerIds: readonly string[], requiredDocs: readonly string[]) {
  return useQuery({
    queryKey: [...documentKeys.all, "missing-for-booking", travelerIds, requiredDocs],
    queryFn: async () => {
      const lists = await Promise.all(travelerIds.map((id) => missingDocuments(id, requiredDocs)));
      return new Map(travelerIds.map((id, i) => [id, lists[i]]));
    },
    enabled: travelerIds.length > 0 && requiredDocs.length > 0,
  });
}

const useBookingMutation = <Variables, Result>(
  call: (repository: BookingRepository, variables: Variables) => Promise<Result>,
  success: string,
) =>
  useFeatureMutation({
    run: async (variables: Variables) => call(await bookingRepository(), variables),
    success,
    // Balances and reports depend on bookings.
    invalidates: [bookingKeys.all, financeKeys.all],
    failureMs: FAILURE_MS,
  });

export const useCreateBooking = () =>
  useBookingMutation(
    (r, { input, status }: { input: BookingInput; status: BookingStatus }) => r.create(input, status),
    "تم إنشاء الحجز",
  );

export const useUpdateBooking = () =>
  useBookingMutation(
    (r, { id, patch }: { id: string; patch: UpdateBookingInput }) => r.update(id, patch),
    "تم حفظ التعديلات",
  );

export const useChangeStatus = () =>
  useBookingMutation(
    (r, { id, to }: { id: string; to: BookingStatus }) => r.changeStatus(id, to),
    "تم تحديث مرحلة الحجز",
  );

export const useCancelBooking = () =>
  useBookingMutation(
    (r, { id, input }: { id: string; input: CancelBookingInput }) => r.cancel(id, input),
    "تم إلغاء الحجز",
  );

export const useCreateServiceType = () =>
  useBookingMutation((r, input: ServiceTypeInput) => r.createServiceType(input), "تمت إضافة الخدمة");

export const useUpdateServiceType = () =>
  useBookingMutation(
    (r, { id, patch }: { id: string; patch: UpdateServiceTypeInput }) => r.updateServiceType(id, patch),
    "تم حفظ الخدمة",
  );
