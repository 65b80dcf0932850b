// Camera controls: named cameras that scripts drive through seven commands no script defines
// ("cameraControlCreate", "cameraControlDelete", "cameraControlSet", "cameraControlGet",
// "cameraControlDo", "cameraControlTarget" and "cameraControls"), answered by a named-handler
// provider. Each shows its preview in the window of the stack that was the default one when it was
// made. The commands raise no script errors: a missing parameter, a value that does not convert or
// a failing camera fails the statement; an unknown camera, property or action does nothing.
#pragma once

// Registers the provider (start-up).
bool ZRCameraControlRegister();
// Deletes every camera control (engine close, and tests).
void ZRCameraControlDeleteAll();
