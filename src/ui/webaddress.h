// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QUrl;

// User-interface thread only.

// Opens an address in the user's web browser. Only http and https addresses
// are opened; anything else (a file, a command, a made-up scheme) is not.
// True when the desktop accepted the request.
bool OpenWebAddress(const QUrl &address);
