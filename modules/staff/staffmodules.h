#pragma once
// Registers the module windows of the staff and teaching offices with the launcher.
void RegisterStaffModules();
