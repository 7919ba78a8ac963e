#pragma once
// The Windows headers the host uses, in the order they need: windows.h first, the shell, DWM and
// GDI+ headers after it. Every Win32 source includes this instead of the system headers themselves.

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <shellscalingapi.h>
#include <dwmapi.h>
#include <gdiplus.h>
// clang-format on
