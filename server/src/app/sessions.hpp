#pragma once
// Sessions: one sign-in on one device, named by the access tokens and refresh tokens it issues. A session
// ends on sign-out, on a new sign-in on the device, when a refresh token is reused, and when the office
// suspends the user, resets the password or revokes the device; every signed-in request checks that it still
// stands.
#include <string>

#include "app/router.hpp"
#include "store/db.hpp"

namespace tarvo::app {

// Each ends the sessions in scope: their refresh tokens go, and their access tokens stop answering.
void endSession(store::Connection& conn, const std::string& sessionId);
void endDeviceSession(store::Connection& conn, const std::string& deviceId);
// Every session of the user, except the one on `keepDeviceId` when given.
void endUserSessions(store::Connection& conn, const std::string& userId,
                     const std::string& keepDeviceId = {});

// The router's check of every signed-in request, one indexed read: the user is active, the device is not
// revoked, the token's session is the device's current one (401 otherwise), and a forced password change is
// done (403 on every route but the user record and the change itself). The caller's permissions become those
// of the current role, so role changes apply at once.
Router::Guard sessionGuard(store::Database& db);

}  // namespace tarvo::app
