#pragma once
// Marks what the platform layer exports from the UI library.
#define KWIN_API __attribute__((visibility("default")))
