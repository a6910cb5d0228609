// The shared data tables as the server reads them, and the rules that only the server calls.
#include <gtest/gtest.h>

#include "domain/auth/permissions.hpp"
#include "domain/bookings/bookings.hpp"
#include "domain/bookings/workflow.hpp"
#include "domain/data/tables.hpp"
#include "domain/documents/documents.hpp"
#include "domain/travelers/dates.hpp"
#include "domain/validation/rules.hpp"

namespace tarvo::domain {
namespace {

// Sizes and positions are asserted exactly, so adding, removing or reordering entries in these
// tables means updating the values here too.
TEST(Tables, ServerSeesTheSharedTables) {
  const auto& countries = data::table("countries");
  ASSERT_EQ(countries.at("countries").size(), 198u);
  EXPECT_EQ(countries["countries"][0]["iso3"], "SYR");
  EXPECT_EQ(countries.at("extraNationalities").size(), 2u);
  EXPECT_EQ(documents::default_document_types().size(), 7u);
  EXPECT_EQ(documents::default_document_types()[0]["description"], "صفحة البيانات");
  EXPECT_TRUE(documents::default_document_types()[2]["description"].is_null());
  // ASSERT ends the test here on a wrong size, so index 2 below exists.
  ASSERT_EQ(bookings::default_service_types().size(), 5u);
  EXPECT_EQ(bookings::default_service_types()[2]["requiredDocs"],
            (nlohmann::json{"passport", "photo", "nid", "visa"}));
  EXPECT_EQ(auth::all_permissions().size(), 33u);
  EXPECT_TRUE(auth::is_permission_key("bookings.service_types.manage"));
  // A wildcard pattern is not itself a permission key.
  EXPECT_FALSE(auth::is_permission_key("bookings.*"));
}

TEST(Workflow, ForwardStepsAndStatuses) {
  EXPECT_EQ(bookings::next_status("draft"), "processing");
  EXPECT_EQ(bookings::next_status("confirmed"), "done");
  // done has no next step, so the result tests as false.
  EXPECT_FALSE(bookings::next_status("done"));
  EXPECT_TRUE(bookings::is_booking_status("cancelled"));
  EXPECT_FALSE(bookings::is_booking_status("open"));
}

// Checks the form and that the day exists in the calendar, not which day it is, so the outcome
// does not hang on the clock.
TEST(Dates, TodayIsALocalCalendarDate) { EXPECT_TRUE(validation::is_iso_date(travelers::today_iso())); }

}  // namespace
}  // namespace tarvo::domain
