#pragma once
// Marks the datum library's exported classes and functions; everything else
// stays hidden (the library is built with -fvisibility=hidden).
#define KELODATUM_API __attribute__((visibility("default")))
