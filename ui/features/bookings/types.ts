import type {
  Booking,
  BookingInput,
  BookingPage,
  BookingStatus,
  CancelBookingInput,
  ServiceType,
  ServiceTypeInput,
  UpdateBookingInput,
  UpdateServiceTypeInput,
} from "../../shared/bookings";

export type { Booking, BookingPage, BookingStatus, ServiceType };

/** The filters the screens use; "open" stands for any status not yet final. */
export interface BookingFilter {
  status?: BookingStatus | "open";
  travelerId?: string;
  supplierId?: string;
  serviceTypeId?: string;
  from?: string;
  to?: string;
  q?: string;
}

export interface BookingRepository {
  list(filter: BookingFilter, page?: number, pageSize?: number): Promise<BookingPage>;
  get(id: string): Promise<Booking | null>;
  create(input: BookingInput, status: BookingStatus): Promise<Booking>;
  update(id: string, patch: UpdateBookingInput): Promise<Booking>;
  changeStatus(id: string, to: BookingStatus): Promise<Booking>;
  /** Always through the server: it records the customer's refund in finance. */
  cancel(id: string, input: CancelBookingInput): Promise<Booking>;
  serviceTypes(): Promise<ServiceType[]>;
  createServiceType(input: ServiceTypeInput): Promise<ServiceType>;
  updateServiceType(id: string, patch: UpdateServiceTypeInput): Promise<ServiceType>;
}
