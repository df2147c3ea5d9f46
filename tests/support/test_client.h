// The application the tests sign in with. A build given an application of its own signs in as that
// one; any other build has only the placeholder, so the tests give an id at run time in the ini file,
// as a user does.
#pragma once

#include <string>

#include "platform/win32api.h"
#include "tests/support/library_ini_path.h"

namespace testsupport {

constexpr char kTestClientId[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// The client id the sign-ins of this build use: `configuredId` (the build's own, empty for none), else
// the tests' id, written into the library's ini file first.
inline std::string GiveClientIdForSignIns(const std::string& configuredId) {
    if (!configuredId.empty()) return configuredId;
    WritePrivateProfileStringA("Quarnel", "ClientId", kTestClientId, LibraryIniPath().c_str());
    return kTestClientId;
}

}  // namespace testsupport
