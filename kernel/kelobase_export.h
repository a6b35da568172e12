#pragma once
// Marks the kernel library's exported classes and functions; everything else
// stays hidden (the library is built with -fvisibility=hidden).
#define KELOBASE_API __attribute__((visibility("default")))
