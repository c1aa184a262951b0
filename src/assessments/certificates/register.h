#pragma once

namespace assessments {

// Registers the certificates window by name, which enables "Create Certificates".
void RegisterCertificatesWindow();

} // namespace assessments
