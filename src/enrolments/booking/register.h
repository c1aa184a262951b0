#pragma once

namespace enrolments {

// Registers by name the booking window "frmBooking" and the attendance-by-date
// window "frmAttendanceMark" (a new one per use; the class view's double clicks
// then open booking windows), the shared quick launch "frmBarcode" (enabling the
// Utilities menu item and the class search window's button), and the approved
// operation "Quick Launch" (QuickLaunch flag, checked by name), which shows it.
void RegisterBookingWindows();

} // namespace enrolments
