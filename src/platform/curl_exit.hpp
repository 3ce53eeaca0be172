#pragma once
// The application's exit cuts the transfers that can be given up instead of waiting for their
// time-outs: the process, and with it the data folder's instance lock, would stay behind a silent
// host. A one-way switch for the whole process.
namespace platform {

// From now on every transfer marked to end at exit stops at libcurl's next progress call (at least
// once a second, data or not).
void end_transfers_for_exit();

bool transfers_end_for_exit();

}  // namespace platform
