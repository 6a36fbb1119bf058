#pragma once
// How the system's refusals read in the console's error report.

namespace con {

// The system's refusal (an errno value) as an error number of the report.
int error_number_for_errno(int err);

}  // namespace con
