#pragma once
// Marks the UI library's exported classes and functions; everything else
// stays hidden (the library is built with -fvisibility=hidden).
#define KELOVIEW_API __attribute__((visibility("default")))
