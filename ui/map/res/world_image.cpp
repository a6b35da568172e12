// The overview map's world image (make_world_image.sh beside it), embedded
// in the library and registered as its resource "JPG" 100.
#include "kernel/foundation/binary_resource.h"

#ifndef KELO_WORLD_IMAGE
#error KELO_WORLD_IMAGE must name the JPEG file
#endif

__asm__(".section .rodata.kelo_world_image,\"a\",@progbits\n"
        ".balign 16\n"
        "kelo_world_image_begin:\n"
        ".incbin \"" KELO_WORLD_IMAGE "\"\n"
        "kelo_world_image_end:\n"
        ".previous\n");

extern "C" const unsigned char kelo_world_image_begin[] __asm__("kelo_world_image_begin");
extern "C" const unsigned char kelo_world_image_end[] __asm__("kelo_world_image_end");

void keloview_register_world_image(const void* module) {
  Kelo::register_binary_resource(module, 100u, "JPG", kelo_world_image_begin,
                                 static_cast<std::size_t>(kelo_world_image_end - kelo_world_image_begin));
}
