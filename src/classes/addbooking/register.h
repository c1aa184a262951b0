#pragma once

namespace classes {

// Makes the add-booking window known by the name "frmAddBooking" (one shared
// window) and registers the approved operations that open it for the approving
// user: "New Booking" (mode 1), "New Catch Up" (mode 2) and "New Wait List"
// (mode 3), each for the ClassID of the request.
void RegisterAddBookingWindow();

} // namespace classes
