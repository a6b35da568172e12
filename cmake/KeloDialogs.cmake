# Dialog templates of a module: its <module>.dialogs.xml is compiled at build
# time into a source that registers the templates as the module's dialog
# resources (and its tables of dialog and control names). The generated
# header is <symbol>_dialogs.h in the target's build folder.
#   kelo_dialog_resources(TARGET SOURCE SYMBOL)
function(kelo_dialog_resources target source symbol)
  get_filename_component(src ${source} ABSOLUTE)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_dialogs)
  set(out_cpp ${out_dir}/${symbol}_dialogs.cpp)
  set(out_h ${out_dir}/${symbol}_dialogs.h)
  add_custom_command(OUTPUT ${out_cpp} ${out_h}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND keloview_dlgc ${src} ${out_cpp} ${out_h} ${symbol}
    DEPENDS ${src} keloview_dlgc
    COMMENT "Compiling dialog templates ${source}")
  target_sources(${target} PRIVATE ${out_cpp})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
