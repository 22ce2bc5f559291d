// Screenshots for tests that drive windows: the whole display as a BMP file in the artifacts folder.
#pragma once
#include <string>

namespace testkit {

// Saves the display as <ORV_ARTIFACTS>/<name>.bmp (the test folder when ORV_ARTIFACTS is unset).
// Returns the path written, or an empty string when there is no display to capture.
std::string Screenshot(const std::string& name);

}  // namespace testkit
