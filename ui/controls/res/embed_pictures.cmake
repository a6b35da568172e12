# Writes OUT: a source that registers the library's pictures as binary
# resources of its module: cursor_<id>.png as type "CURSORPNG" with that id,
# pushpin.png as type "PNG" with id 100.
#   cmake -DRES_DIR=... -DOUT=... -P embed_pictures.cmake
file(GLOB cursors ${RES_DIR}/cursor_*.png)
list(SORT cursors)
set(arrays "")
set(calls "")
function(embed path symbol)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(arrays "${arrays}const unsigned char ${symbol}[] = {${bytes}};\n" PARENT_SCOPE)
endfunction()
foreach(path ${cursors})
  get_filename_component(name ${path} NAME_WE)
  string(REPLACE "cursor_" "" id ${name})
  embed(${path} ${name})
  string(APPEND calls "  Kelo::register_binary_resource(module, ${id}u, \"CURSORPNG\", ${name}, sizeof ${name});\n")
endforeach()
embed(${RES_DIR}/pushpin.png pushpin)
string(APPEND calls "  Kelo::register_binary_resource(module, 100u, \"PNG\", pushpin, sizeof pushpin);\n")
file(WRITE ${OUT}.tmp "// Generated from ui/controls/res by embed_pictures.cmake.\n#include \"kernel/foundation/binary_resource.h\"\n\nnamespace {\n${arrays}}  // namespace\n\nvoid keloview_register_pictures(const void* module) {\n${calls}}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
